#include "camera/CoCameraServer.h"

#include "camera/ModuleHost.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace {

std::filesystem::path executableFolder() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : exe.parent_path();
}

bool isModuleFile(const std::filesystem::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    std::error_code error;
    return name.starts_with("halvane-") && name.ends_with(".so") && name.size() > 11 &&
           entry.is_regular_file(error);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

} // namespace

std::vector<std::string> CoCameraServer::ModulesIn(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (isModuleFile(entry))
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> CoCameraServer::ModulePaths() {
    if (const char* chosen = std::getenv("HALVANE_CAMERA_SERVER"); chosen && *chosen) {
        auto paths = split(chosen, ':');
        if (paths.empty())
            throw CameraServerModuleError(std::string("HALVANE_CAMERA_SERVER names no module: '") +
                                          chosen + "'");
        return paths;
    }
    const std::filesystem::path programFolder = executableFolder();
    const std::filesystem::path folders[] = {
        programFolder,
        (programFolder / HALVANE_MODULE_FROM_BINDIR).lexically_normal(),
        HALVANE_INSTALL_LIBDIR,
    };
    for (const auto& folder : folders)
        if (auto paths = ModulesIn(folder.string()); !paths.empty())
            return paths;
    throw CameraServerModuleError("no camera-server module (halvane-*.so) in " +
                                  folders[0].string() + ", " + folders[1].string() + " or " +
                                  folders[2].string());
}

std::unique_ptr<ICameraServer> CoCameraServer::Create() {
    return CreateFrom(ModulePaths(), std::cerr);
}

std::unique_ptr<ICameraServer> CoCameraServer::CreateFrom(const std::vector<std::string>& paths,
                                                          std::ostream& skipped) {
    std::vector<std::unique_ptr<CameraModule>> modules;
    std::vector<std::string> reasons;
    for (const std::string& path : paths) {
        try {
            modules.push_back(CameraModule::load(path));
        } catch (const CameraServerModuleError& error) {
            reasons.push_back(error.what());
        }
    }
    if (modules.empty()) {
        std::string all;
        for (const auto& reason : reasons)
            all += (all.empty() ? "" : "\n") + reason;
        throw CameraServerModuleError(all);
    }
    for (const auto& reason : reasons)
        skipped << "Camera-server module skipped: " << reason << std::endl;
    return std::make_unique<ModuleHost>(std::move(modules));
}

std::unique_ptr<ICameraServer> CoCameraServer::CreateFrom(const std::string& modulePath) {
    return CreateFrom(std::vector<std::string>{modulePath}, std::cerr);
}
