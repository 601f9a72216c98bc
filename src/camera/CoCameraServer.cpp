#include "camera/CoCameraServer.h"

#include "camera/ModuleHost.h"

#include <dlfcn.h>
#include <link.h>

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
    return ModulePathsFrom(BinaryFolder());
}

std::vector<std::string> CoCameraServer::ModulePathsFrom(const std::string& binaryFolder) {
    std::string lookedIn;
    for (const std::string& candidate : ModuleFoldersFrom(binaryFolder)) {
        if (auto paths = ModulesIn(candidate); !paths.empty())
            return paths;
        lookedIn += (lookedIn.empty() ? "" : ", ") + candidate;
    }
    throw CameraServerModuleError("no camera-server module (halvane-*.so) in " + lookedIn);
}

// The build tree's program folder comes before the install tree's relative folders: seen from
// the build tree's Python module, those can lead out of the build tree into an installed copy.
std::vector<std::string> CoCameraServer::ModuleFoldersFrom(const std::string& binaryFolder) {
    const std::filesystem::path folder = binaryFolder;
    const std::filesystem::path candidates[] = {
        folder,
        folder / HALVANE_MODULE_FROM_PYTHON_BUILD,
        folder / HALVANE_MODULE_FROM_BINDIR,
        folder / HALVANE_MODULE_FROM_PYTHONDIR,
        HALVANE_INSTALL_LIBDIR,
    };
    std::vector<std::string> folders;
    for (const auto& candidate : candidates) {
        std::string normal = candidate.lexically_normal().string();
        if (std::find(folders.begin(), folders.end(), normal) == folders.end())
            folders.push_back(std::move(normal));
    }
    return folders;
}

std::string CoCameraServer::BinaryFolder() {
    static const char inThisBinary = 0;
    Dl_info info{};
    link_map* binary = nullptr;
    // The program's own link map has no file name (dladdr would give argv[0]), so a program is
    // found by /proc/self/exe; a loaded library by the file it was loaded from.
    if (dladdr1(&inThisBinary, &info, reinterpret_cast<void**>(&binary), RTLD_DL_LINKMAP) != 0 &&
        binary && binary->l_name && *binary->l_name) {
        std::error_code error;
        const auto file = std::filesystem::canonical(binary->l_name, error);
        if (!error)
            return file.parent_path().string();
    }
    return executableFolder().string();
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
