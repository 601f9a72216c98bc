#include "camera/CameraModule.h"

#include "camera/CameraServerModule.h"

#include <dlfcn.h>
#include <filesystem>

namespace {

std::string dlText() {
    const char* text = dlerror();
    return text ? text : "unknown error";
}

// A file here named without '/' is what the user meant, but dlopen looks only in the library
// folders for such a name.
std::string currentFolderHint(const std::string& path) {
    std::error_code error;
    if (path.find('/') != std::string::npos || !std::filesystem::is_regular_file(path, error))
        return {};
    return "; a name without '/' is looked for in the system's library folders only: for the "
           "file in the current folder write HALVANE_CAMERA_SERVER=./" +
           path;
}

} // namespace

CameraModule::~CameraModule() {
    delete server_;
    dlclose(handle_);
}

std::unique_ptr<CameraModule> CameraModule::load(const std::string& path) {
    // dlopen would wait for ever on a FIFO; a name without '/' is searched for, not a file here.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (path.find('/') != std::string::npos && std::filesystem::exists(status) &&
        !std::filesystem::is_regular_file(status))
        throw CameraServerModuleError("cannot load " + path + ": it is not a regular file");
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw CameraServerModuleError("cannot load " + path + ": " + dlText() +
                                      currentFolderHint(path));
    auto version = reinterpret_cast<HalvaneCameraServerVersionFunction>(
        dlsym(handle, HALVANE_CAMERA_SERVER_VERSION_SYMBOL));
    auto factory = reinterpret_cast<HalvaneCameraServerFactoryFunction>(
        dlsym(handle, HALVANE_CAMERA_SERVER_FACTORY_SYMBOL));
    auto simulated = reinterpret_cast<HalvaneCameraServerSimulatedFunction>(
        dlsym(handle, HALVANE_CAMERA_SERVER_SIMULATED_SYMBOL));
    auto refuse = [&](const std::string& why) {
        dlclose(handle);
        throw CameraServerModuleError(path + ": " + why);
    };
    if (!version || !factory)
        refuse("not a camera-server module (missing " HALVANE_CAMERA_SERVER_VERSION_SYMBOL
               " or " HALVANE_CAMERA_SERVER_FACTORY_SYMBOL ")");
    const int found = version();
    if (found < HalvaneCameraServerOldestInterfaceVersion ||
        found > HalvaneCameraServerInterfaceVersion)
        refuse("interface version " + std::to_string(found) + ", this program needs version " +
               std::to_string(HalvaneCameraServerOldestInterfaceVersion) + " to " +
               std::to_string(HalvaneCameraServerInterfaceVersion));
    ICameraServer* server = factory();
    if (!server)
        refuse("the module could not create its camera server");
    return std::unique_ptr<CameraModule>(
        new CameraModule(handle, server, std::filesystem::path(path).filename().string(), found,
                         simulated && simulated() != 0));
}
