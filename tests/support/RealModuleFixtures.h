#pragma once

#include "support/MainFormFixture.h"
#include "support/MainWindowParts.h"
#include "support/SessionFixture.h"

#include "camera/CameraServerModule.h"

#include <dlfcn.h>

#include <vector>

// A module of real devices exports the interface version and does not call itself simulated, so
// its devices are listed before the simulator's.
inline void expectRealModuleExports(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const auto version = reinterpret_cast<HalvaneCameraServerVersionFunction>(
        dlsym(handle, HALVANE_CAMERA_SERVER_VERSION_SYMBOL));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), HalvaneCameraServerInterfaceVersion);
    EXPECT_EQ(dlsym(handle, HALVANE_CAMERA_SERVER_SIMULATED_SYMBOL), nullptr);
    dlclose(handle);
}

// The engine, or the main window, on a real camera-server module, its device given by `Source`
// (a synthetic video, an emulated board), whose SetUp names the module for the programs.
template <typename Source> class RealModuleSession : public SessionFixture {
protected:
    Source source;
    std::vector<bool> runsEnded; // runEnded's `failed`, run by run

    void SetUp() override {
        source.SetUp();
        loadRealModule = true;
    }
    void TearDown() override {
        session.reset();
        source.TearDown();
    }

    // The standard build started on the module's device, which is connected.
    void startOnDevice() {
        start();
        ASSERT_NE(session, nullptr);
        QObject::connect(session.get(), &Session::runEnded,
                         [this](bool failed) { runsEnded.push_back(failed); });
        ASSERT_TRUE(session->device().Connected) << errors().join('\n').toStdString();
    }

    // A continuous run recording every scan into a series file, three cycles in; the file's path.
    QString recordWhileRunning() {
        const QString seriesPath = folder.filePath("series.txt");
        session->command([this, seriesPath] { session->chooseSeriesFile(seriesPath); });
        session->setScansToRecord(1000);
        session->command([this] { session->record(); });
        EXPECT_TRUE(session->recording()) << errors().join('\n').toStdString();
        session->command([this] { session->startContinuous(); });
        EXPECT_TRUE(waitUntil([this] { return session->cyclesCompleted() >= 3; }));
        EXPECT_TRUE(session->runActive());
        return seriesPath;
    }
};

template <typename Source> class RealModuleWindow : public MainFormFixture {
protected:
    Source source;

    void SetUp() override {
        source.SetUp();
        loadRealModule = true;
    }
    void TearDown() override {
        form.reset();
        source.TearDown();
    }

    void press(const char* name) { toolButton(*form, name)->click(); }
    bool enabled(const char* name) const { return toolButton(*form, name)->isEnabled(); }

    // A run whose device failed waits for Stop, which gives Start and Single back.
    void expectStopEndsTheFailedRun() {
        EXPECT_FALSE(enabled("StartButton"));
        EXPECT_FALSE(enabled("SingleButton"));
        EXPECT_TRUE(enabled("StopButton"));
        press("StopButton");
        EXPECT_TRUE(enabled("StartButton"));
        EXPECT_TRUE(enabled("SingleButton"));
        EXPECT_FALSE(enabled("StopButton"));
    }
};
