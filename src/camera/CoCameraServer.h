#pragma once

#include "camera/CameraModule.h"
#include "camera/ICameraServer.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// Creates the camera server from every camera-server module the program finds: the files named
// by HALVANE_CAMERA_SERVER (several separated by ':'), else every halvane-*.so in the first
// module folder that holds one (ModuleFoldersFrom the folder of the binary holding the engine:
// the program, or the Python module). The server keeps its modules loaded for as long as it
// lives.
class CoCameraServer {
public:
    // A module that cannot be loaded is named with the reason on `skipped` (stderr for Create)
    // and left out; throws CameraServerModuleError with every reason when none loads.
    static std::unique_ptr<ICameraServer> Create();
    static std::unique_ptr<ICameraServer> CreateFrom(const std::vector<std::string>& modulePaths,
                                                     std::ostream& skipped);
    static std::unique_ptr<ICameraServer> CreateFrom(const std::string& modulePath);
    // The module files Create would load, in load order; throws when there are none.
    static std::vector<std::string> ModulePaths();
    // The modules of the first of ModuleFoldersFrom(binaryFolder) that holds one; throws naming
    // every folder looked in when none does.
    static std::vector<std::string> ModulePathsFrom(const std::string& binaryFolder);
    // The module folders seen from a binary in `binaryFolder`, in the order they are looked in,
    // each once: that folder; the build tree's program folder beside the build tree's Python
    // module folder; the install library folder relative to an install tree's program folder and
    // to its Python module folder; the configured install path.
    static std::vector<std::string> ModuleFoldersFrom(const std::string& binaryFolder);
    // The folder of the binary holding this code: the program's, or that of the library a
    // program loaded it with (the Python module in the interpreter).
    static std::string BinaryFolder();
    // The regular files named halvane-*.so in a folder, in the order of their names.
    static std::vector<std::string> ModulesIn(const std::string& folder);
};
