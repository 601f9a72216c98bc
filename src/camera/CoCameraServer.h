#pragma once

#include "camera/CameraModule.h"
#include "camera/ICameraServer.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// Creates the camera server from every camera-server module the program finds: the files named
// by HALVANE_CAMERA_SERVER (several separated by ':'), else every halvane-*.so in the first
// module folder that holds one: beside the binary holding the engine (the program, or the Python
// module), the install library folder relative to it, the configured install path. The server
// keeps its modules loaded for as long as it lives.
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
    // The modules of the first module folder of an install tree seen from a binary in
    // `binaryFolder`, which may be the tree's program folder or its Python module folder; throws
    // naming every folder looked in when there are none.
    static std::vector<std::string> ModulePathsFrom(const std::string& binaryFolder);
    // The folder of the binary holding this code: the program's, or that of the library a
    // program loaded it with (the Python module in the interpreter).
    static std::string BinaryFolder();
    // The regular files named halvane-*.so in a folder, in the order of their names.
    static std::vector<std::string> ModulesIn(const std::string& folder);
};
