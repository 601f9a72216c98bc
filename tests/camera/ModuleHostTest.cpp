#include "camera/Camera.h"
#include "camera/CoCameraServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string testModule(const char* file) {
    return std::string(HALVANE_TEST_MODULE_DIR) + "/" + file;
}
const std::string Simulator = std::string(HALVANE_BIN_DIR) + "/halvane-camera-server.so";
const std::string RealCameras = testModule("real-cameras-module.so");
const std::string OldCamera = testModule("old-camera-module.so");

struct Loaded {
    Camera camera;
    std::string skipped;
};

Loaded load(const std::vector<std::string>& paths) {
    std::ostringstream skipped;
    auto server = CoCameraServer::CreateFrom(paths, skipped);
    return {Camera(std::move(server)), skipped.str()};
}

} // namespace

TEST(ModuleHost, ListsRealDevicesFirstAndTheSimulatorLastWhateverTheOrderGiven) {
    Loaded host = load({Simulator, RealCameras, OldCamera});
    EXPECT_EQ(host.camera.GetDeviceList(),
              (std::vector<std::wstring>{
                  L"Test Camera (/dev/video7)", L"Test Camera (/dev/video8)", L"Old Camera",
                  L"Test Camera (/dev/video7) (old-camera-module.so)", L"Halvane Simulator"}));
    EXPECT_EQ(host.skipped, "");
}

// Each module fills its scans with its own element count and answers only to its own names.
TEST(ModuleHost, SendsEachCallToTheModuleThatListedTheDeviceUnderItsOwnName) {
    Loaded host = load({Simulator, RealCameras, OldCamera});
    host.camera.GetDeviceList();
    struct Row {
        std::wstring device;
        std::int32_t pixels;
        std::string module;
    };
    for (const Row& row :
         {Row{L"Test Camera (/dev/video8)", 640, "real-cameras-module.so"},
          Row{L"Test Camera (/dev/video7) (old-camera-module.so)", 300, "old-camera-module.so"},
          Row{L"Halvane Simulator", 2048, "halvane-camera-server.so"}}) {
        SCOPED_TRACE(toUtf8(row.device));
        EXPECT_EQ(host.camera.OpenDevice(row.device).pixelCount, row.pixels);
        host.camera.Measure(row.device);
        EXPECT_EQ(host.camera.ReadData(row.device).columns(), std::size_t(row.pixels));
        EXPECT_EQ(host.camera.ModuleOf(row.device), row.module);
    }
}

TEST(ModuleHost, AsksOnlyModulesThatKnowLayoutsForOne) {
    Loaded host = load({RealCameras, OldCamera});
    host.camera.GetDeviceList();
    EXPECT_EQ(host.camera.GetScanLayout(L"Test Camera (/dev/video7)"), ScanLayout::Single);
    // The old module aborts if asked.
    EXPECT_EQ(host.camera.GetScanLayout(L"Old Camera"), ScanLayout::NotReported);
}

TEST(ModuleHost, RefusesANameNoModuleListed) {
    Loaded host = load({RealCameras, Simulator});
    host.camera.GetDeviceList();
    try {
        host.camera.OpenDevice(L"Nobody");
        FAIL() << "opened";
    } catch (const CameraServerError& error) {
        EXPECT_STREQ(error.what(), "No camera-server module has a device named 'Nobody'");
    }
}

TEST(ModuleHost, WithOneModuleAnUnknownNameGetsThatModulesOwnAnswer) {
    Loaded host = load({RealCameras});
    try {
        host.camera.Measure(L"Nobody");
        FAIL() << "measured";
    } catch (const CameraServerError& error) {
        EXPECT_STREQ(error.what(), "No such camera 'Nobody'");
    }
}

TEST(ModuleHost, NamesAModuleThatCannotBeLoadedOnceAndUsesTheOthers) {
    Loaded host = load({testModule("wrong-version-module.so"), Simulator});
    EXPECT_EQ(host.camera.GetDeviceList(), (std::vector<std::wstring>{L"Halvane Simulator"}));
    EXPECT_EQ(host.skipped,
              "Camera-server module skipped: " + testModule("wrong-version-module.so") +
                  ": interface version 3, this program needs version 1 to 2\n");
}

TEST(ModuleHost, WhenNoModuleLoadsEveryReasonIsGiven) {
    try {
        load({testModule("wrong-version-module.so"), testModule("null-factory-module.so")});
        FAIL() << "loaded";
    } catch (const CameraServerModuleError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("interface version 3"), std::string::npos) << text;
        EXPECT_NE(text.find("could not create its camera server"), std::string::npos) << text;
    }
}

// A module folder holds the modules and maybe other files: only regular halvane-*.so files load,
// in the order of their names.
TEST(ModulePaths, AreTheModuleFilesOfTheVariableOrOfTheFolder) {
    QTemporaryDir folder;
    const std::string base = folder.path().toStdString();
    for (const char* name : {"halvane-webcam.so", "halvane-camera-server.so", "libother.so",
                             "halvane-notes.txt", "halvane-.so"})
        std::ofstream(base + "/" + name) << "";
    std::filesystem::create_directory(base + "/halvane-folder.so");

    EXPECT_EQ(CoCameraServer::ModulesIn(base),
              (std::vector<std::string>{base + "/halvane-camera-server.so",
                                        base + "/halvane-webcam.so"}));

    setenv("HALVANE_CAMERA_SERVER", (base + "/halvane-webcam.so::/elsewhere/x.so").c_str(), 1);
    EXPECT_EQ(CoCameraServer::ModulePaths(),
              (std::vector<std::string>{base + "/halvane-webcam.so", "/elsewhere/x.so"}));
    setenv("HALVANE_CAMERA_SERVER", ":", 1);
    EXPECT_THROW(CoCameraServer::ModulePaths(), CameraServerModuleError);
    unsetenv("HALVANE_CAMERA_SERVER");
}

// An install tree away from its configured prefix, or a build tree: a binary finds the tree's
// modules beside it, or relative to it from the tree's program folder or from its Python module
// folder, or from the build tree's Python module folder in the build tree's program folder.
TEST(ModulePaths, OfAMovedTreeAreFoundRelativeToTheBinarysFolder) {
    const std::pair<const char*, std::filesystem::path> layouts[] = {
        {"beside the binary", "."},
        {"from the program folder", HALVANE_MODULE_FROM_BINDIR},
        {"from the Python module folder", HALVANE_MODULE_FROM_PYTHONDIR},
        {"from the build tree's Python module folder", HALVANE_MODULE_FROM_PYTHON_BUILD},
    };
    for (const auto& [where, relative] : layouts) {
        SCOPED_TRACE(where);
        QTemporaryDir tree;
        // Deep enough that the relative path stays inside the tree.
        const auto binary = std::filesystem::path(tree.path().toStdString()) / "a/b/c/d/e";
        const auto folder = (binary / relative).lexically_normal();
        ASSERT_EQ(folder.string().rfind(tree.path().toStdString(), 0), 0U) << folder;
        std::filesystem::create_directories(binary);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "halvane-camera-server.so") << "";

        EXPECT_EQ(CoCameraServer::ModulePathsFrom(binary.string()),
                  std::vector<std::string>{(folder / "halvane-camera-server.so").string()});
    }
}

// Seen from the build tree's Python module, the install tree's relative folders lead out of the
// build tree, where an installed copy may be: the build tree's own modules come first. Where two
// ways name one folder (from a program folder, the build tree's is that folder), it is looked in
// once.
TEST(ModulePaths, TheBuildTreesModulesComeBeforeAnInstalledCopyAndEachFolderIsLookedInOnce) {
    QTemporaryDir tree;
    const auto python = std::filesystem::path(tree.path().toStdString()) / "a/b/c/d/build/python";
    const auto built = (python / HALVANE_MODULE_FROM_PYTHON_BUILD).lexically_normal();
    const auto installed = (python / HALVANE_MODULE_FROM_PYTHONDIR).lexically_normal();
    ASSERT_EQ(installed.string().rfind(tree.path().toStdString(), 0), 0U) << installed;
    for (const auto& folder : {python, built, installed})
        std::filesystem::create_directories(folder);
    std::ofstream(installed / "halvane-camera-server.so") << "";
    std::ofstream(built / "halvane-camera-server.so") << "";
    EXPECT_EQ(CoCameraServer::ModulePathsFrom(python.string()),
              std::vector<std::string>{(built / "halvane-camera-server.so").string()});

    const auto folders = CoCameraServer::ModuleFoldersFrom(built.string());
    EXPECT_EQ(folders.front(), built.string());
    EXPECT_EQ(std::count(folders.begin(), folders.end(), built.string()), 1);
}

// The program's own link map has no file name; its folder is that of its executable file, not
// one made from argv[0].
TEST(ModulePaths, AreLookedForFromTheFolderOfTheProgramFile) {
    EXPECT_EQ(CoCameraServer::BinaryFolder(),
              std::filesystem::canonical("/proc/self/exe").parent_path().string());
}
