#pragma once

#include "support/CoreApp.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

struct Finished {
    int status = -1;
    QByteArray out;
    QString err;
};

// halvane-acquire as a user runs it: a process of its own on the simulated spectrometer (its
// default two-channel layout of 2048 elements), with fixed noise and no display. The simulator is
// named, so a camera plugged into the machine does not become the first device.
class AcquireProgram : public testing::Test {
protected:
    QTemporaryDir folder;

    void SetUp() override { coreApp(); }

    QProcessEnvironment environment(const QStringList& extra) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HALVANE_SIM_FAIL",
                                 "HALVANE_WEBCAM_SOURCE", "HALVANE_WEBCAM_ROWS"})
            env.remove(name);
        env.insert("HALVANE_CAMERA_SERVER", HALVANE_BIN_DIR "/halvane-camera-server.so");
        env.insert("HALVANE_SIM_SEED", "7");
        for (const QString& setting : extra)
            env.insert(setting.section('=', 0, 0), setting.section('=', 1));
        return env;
    }

    void launch(QProcess& program, const QStringList& arguments, const QStringList& extra = {}) {
        program.setProcessEnvironment(environment(extra));
        program.start(QStringLiteral(HALVANE_BIN_DIR "/halvane-acquire"), arguments);
        ASSERT_TRUE(program.waitForStarted());
    }

    Finished acquire(const QStringList& arguments, const QStringList& extra = {}) {
        QProcess program;
        launch(program, arguments, extra);
        EXPECT_TRUE(program.waitForFinished(120000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        return {program.exitCode(), program.readAllStandardOutput(),
                QString::fromLocal8Bit(program.readAllStandardError())};
    }

    QString file(const char* name) const { return folder.filePath(name); }

    // A table's text, %1 standing for the temporary folder.
    QString inFolder(QString text) const { return text.replace("%1", folder.path()); }
    QStringList inFolder(const QStringList& texts) const {
        QStringList replaced;
        for (const QString& text : texts)
            replaced << inFolder(text);
        return replaced;
    }

    static QByteArray contentOf(const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    static void writeFile(const QString& path, const QByteArray& content) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(content), content.size());
    }
};

// The rows of a CSV text, each split into its fields; the header is checked and left out.
inline std::vector<QList<QByteArray>> csvRows(const QByteArray& text, const QByteArray& header) {
    std::vector<QList<QByteArray>> rows;
    QList<QByteArray> lines = text.split('\n');
    EXPECT_EQ(lines.takeLast(), QByteArray()) << "the text ends with a line end";
    EXPECT_EQ(lines.value(0), header);
    for (qsizetype i = 1; i < lines.size(); ++i)
        rows.push_back(lines[i].split(','));
    return rows;
}

inline const QByteArray Header = "pixel,wavelength_nm,ch1,ch2";
inline const QByteArray NumberedHeader = "pixel,wavelength_nm,ch1,ch2,measurement";

// The value of each CSV row, in its channel's column.
inline std::vector<double> csvValues(const QByteArray& text) {
    std::vector<double> values;
    for (const auto& row : csvRows(text, Header))
        values.push_back(row.value(row.value(2).isEmpty() ? 3 : 2).toDouble());
    return values;
}
