#pragma once

#include "measurement/session/Session.h"
#include "support/CoreApp.h"
#include "support/EngineFixture.h"
#include "support/Waiting.h"

#include <memory>

// A session on the recording fake server, with scripted prompts and its own settings folder,
// under a QCoreApplication: no window, no display.
class SessionFixture : public EngineFixture {
protected:
    std::unique_ptr<Session> session;

    void makeSession(BuildKind kind) {
        coreApp();
        session = std::make_unique<Session>(engineOptions(kind));
    }

    // The start sequence as the windowed programs run it, the chart set-up included.
    void start(BuildKind kind = BuildKind::Standard) {
        makeSession(kind);
        if (!session->start())
            return;
        session->run([this] { session->setUpChart(); });
        session->finishStart();
    }

    // The run has ended and the camera has answered every job.
    bool runEnds() {
        return waitUntil([this] { return !session->runActive() && session->cameraIdle(); });
    }

    // One single measurement, given as a command and waited for.
    void measureOnce() {
        const int before = session->cyclesCompleted();
        session->command([this] { session->single(); });
        ASSERT_TRUE(runEnds());
        ASSERT_EQ(session->cyclesCompleted(), before + 1);
    }
};
