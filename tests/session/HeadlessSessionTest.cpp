#include "support/SessionFixture.h"

#include <QFile>

#include <gtest/gtest.h>

using Calls = std::vector<std::string>;

// The engine on its own: no platform plugin is named, no display exists, and the application
// object is a plain QCoreApplication. Each case runs in a process of its own.
class HeadlessSession : public SessionFixture {
protected:
    static void SetUpTestSuite() {
        qunsetenv("QT_QPA_PLATFORM");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
    }

    void SetUp() override {
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("DISPLAY"));
        ASSERT_FALSE(coreApp().inherits("QGuiApplication"));
    }

    QByteArray fileText(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(HeadlessSession, TakesASingleMeasurement) {
    start();
    ASSERT_TRUE(session->device().Connected);
    server->clearLog();
    measureOnce();
    EXPECT_EQ(server->log(), (Calls{"Measure(FakeSpec)", "ReadData(FakeSpec,0)"}));
    // The fake counts 100 + element; the two channels take turns element by element.
    EXPECT_EQ(session->rawCounts()[0], 100);
    EXPECT_DOUBLE_EQ(session->series1().y[0], 100.0);
    EXPECT_DOUBLE_EQ(session->series2().y[0], 101.0);
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

TEST_F(HeadlessSession, RecordsAContinuousRunIntoTheSeriesFile) {
    start();
    const QString path = folder.filePath("series.txt");
    session->command([this, path] { session->chooseSeriesFile(path); });
    ASSERT_TRUE(session->seriesFileReady());
    session->setScansToRecord(3);
    session->command([this] { session->record(); });
    ASSERT_TRUE(session->recording());

    session->command([this] { session->startContinuous(); });
    ASSERT_TRUE(waitUntil([this] { return session->cyclesCompleted() >= 5; }));
    EXPECT_TRUE(session->runActive());
    EXPECT_FALSE(session->recording());
    session->stop();
    ASSERT_TRUE(runEnds());

    const QByteArray text = fileText(path);
    EXPECT_TRUE(text.startsWith("Multiple\r\n")) << text.toStdString();
    EXPECT_EQ(text.count("Scan "), 3);
    for (const char* block : {"Scan 0,", "Scan 1,", "Scan 2,"})
        EXPECT_TRUE(text.contains(block)) << block;
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}
