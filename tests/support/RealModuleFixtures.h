#pragma once

#include "support/MainFormFixture.h"
#include "support/MainWindowParts.h"
#include "support/SessionFixture.h"

#include <vector>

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
};
