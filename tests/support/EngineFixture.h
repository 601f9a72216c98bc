#pragma once

#include "measurement/session/Session.h"
#include "support/FakeCameraServer.h"
#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// What the session and window fixtures share: the recording fake server, scripted prompts and
// a settings folder of the test's own.
class EngineFixture : public ::testing::Test {
protected:
    std::shared_ptr<FakeCameraServer::Shared> server = std::make_shared<FakeCameraServer::Shared>();
    ScriptedPrompts prompts;
    QTemporaryDir folder;
    bool serverMissing = false;
    // The program's own module loader instead of the fake.
    bool loadRealModule = false;
    QString settingsFolder; // the temporary folder unless set

    Session::Options engineOptions(BuildKind kind) {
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
        return options;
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

    // The texts of the error boxes shown so far.
    QStringList errors() const {
        QStringList list;
        for (const auto& shown : prompts.shown)
            if (shown.icon == PromptIcon::Error)
                list << shown.text;
        return list;
    }
};
