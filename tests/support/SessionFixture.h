#pragma once

#include "session/Session.h"
#include "support/CoreApp.h"
#include "support/EngineFixture.h"
#include "support/Waiting.h"

#include <memory>

// A session on the recording fake server with its own settings folder, under a
// QCoreApplication: no window, no display, nobody to ask.
class SessionFixture : public EngineFixture {
protected:
    std::unique_ptr<Session> session;
    // What the session reported, in order.
    std::vector<Error> reported;

    QStringList errors() const {
        QStringList texts;
        for (const Error& error : reported)
            texts << error.text();
        return texts;
    }

    // What the start sequence is given when it asks for a calibration file, and how often it
    // asked.
    std::optional<QString> calibrationChoice;
    int calibrationAsked = 0;

    void makeSession(BuildKind kind) {
        coreApp();
        Session::Options options = engineOptions(kind);
        options.chooseCalibrationFile = [this] {
            ++calibrationAsked;
            return calibrationChoice;
        };
        session = std::make_unique<Session>(options);
        QObject::connect(session.get(), &Session::failed,
                         [this](const Error& error) { reported.push_back(error); });
    }

    // The start sequence as the windowed programs run it, the chart set-up included.
    void start(BuildKind kind = BuildKind::Standard) {
        makeSession(kind);
        if (!session->start())
            return;
        session->setUpChart();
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
