#pragma once

#include "base/NumberText.h"
#include "files/DevicePropertiesFile.h"
#include "session/Session.h"
#include "support/FakeCameraServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// What the session and window fixtures share: the recording fake server and a settings folder
// of the test's own.
class EngineFixture : public ::testing::Test {
protected:
    std::shared_ptr<FakeCameraServer::Shared> server = std::make_shared<FakeCameraServer::Shared>();
    QTemporaryDir folder;
    bool serverMissing = false;
    // The program's own module loader instead of the fake.
    bool loadRealModule = false;
    QString settingsFolder; // the temporary folder unless set
    std::wstring deviceName; // --device; the first of the list when empty

    Session::Options engineOptions(BuildKind kind) {
        Session::Options options;
        options.kind = kind;
        options.settingsFolder = settingsFolder.isEmpty() ? folder.path() : settingsFolder;
        options.deviceName = deviceName;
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

    // A connected device's settings: averaging and integration time 1, both channels shown, x
    // axis in pixels, internal trigger, no calibration file. A test sets what it needs.
    static DeviceProperties usualSettings(std::int32_t pixelCount, bool singleChannel = false) {
        DeviceProperties values;
        values.ClockSpeed = 1;
        values.Resolution = 16;
        values.PixelCount = pixelCount;
        values.SingleChannel = singleChannel;
        values.Averaging = values.IntegrationTime = values.AveragingLimitDivisor = 1;
        values.ScansToSave = 1;
        values.DisplayCh1 = values.DisplayCh2 = true;
        values.TriggerMode = 1;
        return values;
    }
    // The file as the program writes it.
    static QByteArray settingsText(const DeviceProperties& values) {
        return devicePropertiesText(values, systemDecimalSeparator());
    }
    void writeSettings(const DeviceProperties& values) { writeSettings(settingsText(values)); }

    void writeSettings(const QByteArray& content) {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray readSettings() const {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};
