#pragma once

#include "measurement/session/Session.h"
#include "support/CoreApp.h"
#include "support/FakeCameraServer.h"
#include "support/ScriptedPrompts.h"
#include "support/Waiting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A session on the recording fake server, with scripted prompts and its own settings folder,
// under a QCoreApplication: no window, no display.
class SessionFixture : public ::testing::Test {
protected:
    std::shared_ptr<FakeCameraServer::Shared> server = std::make_shared<FakeCameraServer::Shared>();
    ScriptedPrompts prompts;
    QTemporaryDir folder;
    bool serverMissing = false;
    // The program's own module loader instead of the fake.
    bool loadRealModule = false;
    QString settingsFolder; // the temporary folder unless set
    std::unique_ptr<Session> session;

    void makeSession(BuildKind kind) {
        coreApp();
        Session::Options options;
        options.kind = kind;
        options.prompts = &prompts;
        options.settingsFolder = settingsFolder.isEmpty() ? folder.path() : settingsFolder;
        options.dataFolder = folder.path();
        if (!loadRealModule)
            options.createServer = [this]() -> std::unique_ptr<ICameraServer> {
                if (serverMissing)
                    throw std::runtime_error("no module");
                return std::make_unique<FakeCameraServer>(server);
            };
        session = std::make_unique<Session>(options);
    }

    // The start sequence as the windowed programs run it, the chart set-up included.
    void start(BuildKind kind = BuildKind::Standard) {
        makeSession(kind);
        if (!session->start())
            return;
        session->run([this] { session->setUpChart(); });
        session->finishStart();
    }

    QString settingsPath() const {
        return QDir(settingsFolder.isEmpty() ? folder.path() : settingsFolder)
            .filePath("DevicePropertiesFile.ini");
    }

    void writeSettings(const QByteArray& content) {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray readSettings() const {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

    // The texts of the error boxes shown so far.
    QStringList errors() const {
        QStringList list;
        for (const auto& shown : prompts.shown)
            if (shown.icon == PromptIcon::Error)
                list << shown.text;
        return list;
    }
};
