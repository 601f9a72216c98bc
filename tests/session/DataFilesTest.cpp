#include "support/FileSizeLimit.h"
#include "support/SessionFixture.h"
#include "support/Waiting.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

class DataFiles : public SessionFixture {
protected:
    QString seriesPath() const { return folder.filePath("series.txt"); }

    void chooseSeriesFile(const QString& path) {
        session->command([this, path] { session->chooseSeriesFile(path); });
    }
    void record() {
        session->command([this] { session->record(); });
    }
    // The file is chosen first, then the recording starts.
    void startRecording(int scans) {
        session->setScansToRecord(static_cast<std::uint16_t>(scans));
        chooseSeriesFile(seriesPath());
        ASSERT_TRUE(QFileInfo::exists(seriesPath()));
        ASSERT_FALSE(session->recording());
        record();
        ASSERT_TRUE(session->recording());
    }
    std::optional<LoadedDisplay> loadDisplay(const QString& path) {
        std::optional<LoadedDisplay> loaded;
        session->command([this, &loaded, path] { loaded = session->loadDisplay(path); });
        return loaded;
    }
    void saveDisplay(const QString& path) {
        session->command([this, path] { session->saveDisplay(path); });
    }
    QByteArray series() const {
        QFile file(seriesPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::vector<int> blockNumbers() const {
        std::vector<int> numbers;
        for (const QByteArray& line : series().split('\n'))
            if (line.startsWith("Scan "))
                numbers.push_back(line.mid(5, line.indexOf(',') - 5).toInt());
        return numbers;
    }
};

TEST_F(DataFiles, RecordingOfThreeSingleMeasurementsClosesAfterTheThird) {
    start();
    startRecording(3);
    for (int i = 0; i < 3; ++i)
        measureOnce();
    EXPECT_FALSE(session->recording());
    EXPECT_TRUE(series().startsWith("Multiple\r\n"));
    EXPECT_EQ(blockNumbers(), (std::vector<int>{0, 1, 2}));
    measureOnce();
    EXPECT_EQ(blockNumbers().size(), 3u);
}

TEST_F(DataFiles, RecordingDuringAContinuousRunEndsWhileTheRunGoesOn) {
    start();
    startRecording(3);
    session->command([this] { session->startContinuous(); });
    ASSERT_TRUE(waitUntil([this] { return session->cyclesCompleted() >= 5; }));
    EXPECT_TRUE(session->runActive());
    session->stop();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(blockNumbers(), (std::vector<int>{0, 1, 2}));
}

TEST_F(DataFiles, IndividualScansRecordEveryScanOfTheMeasurement) {
    start();
    session->setSaveAverage(false);
    startRecording(1);
    measureOnce();
    // Two channels of 4 pixels, one scan: one line holding all of its elements.
    EXPECT_TRUE(series().contains("0,  100,100.0,1,  101,102.0,")) << series().toStdString();
}

TEST_F(DataFiles, RecordDuringARecordingStartsTheFileAgain) {
    start();
    startRecording(5);
    measureOnce();
    measureOnce();
    record();
    measureOnce();
    EXPECT_EQ(blockNumbers(), (std::vector<int>{0}));
    EXPECT_TRUE(session->recording());
}

TEST_F(DataFiles, LoweringTheCountEndsTheRecordingAtTheNextBlock) {
    start();
    startRecording(10);
    measureOnce();
    measureOnce();
    session->setScansToRecord(1);
    measureOnce();
    EXPECT_FALSE(session->recording());
    EXPECT_EQ(blockNumbers(), (std::vector<int>{0, 1, 2}));
}

TEST_F(DataFiles, SeriesFileThatCannotBeCreatedIsSaidPlainlyAndStartsNoRecording) {
    start();
    QFile regular(folder.filePath("plain"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    chooseSeriesFile(folder.filePath("plain/series.txt"));
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].startsWith("Cannot create")) << errors()[0].toStdString();
    EXPECT_EQ(reported[0].kind(), ErrorKind::File);
    EXPECT_FALSE(session->seriesFileReady());

    // Chosen while it could be made, gone when the recording starts.
    reported.clear();
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    chooseSeriesFile(folder.filePath("sub/series.txt"));
    ASSERT_TRUE(session->seriesFileReady());
    ASSERT_TRUE(QDir(folder.filePath("sub")).removeRecursively());
    QFile blocker(folder.filePath("sub"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    record();
    // The program's own text first, then which file and why.
    ASSERT_EQ(errors().size(), 1);
    const QStringList lines = errors()[0].split('\n');
    ASSERT_EQ(lines.size(), 2) << errors()[0].toStdString();
    EXPECT_EQ(lines[0], "File io error");
    EXPECT_TRUE(lines[1].contains(folder.filePath("sub/series.txt"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith("Not a directory")) << lines[1].toStdString();
    EXPECT_EQ(reported[0].kind(), ErrorKind::File);
    EXPECT_FALSE(session->recording());
}

TEST_F(DataFiles, FailingBlockWriteEndsTheRecordingAndKeepsTheBlocksBefore) {
    start();
    startRecording(10);
    measureOnce();
    measureOnce();
    {
        FileSizeLimit limit(QFileInfo(seriesPath()).size() + 10);
        measureOnce();
    }
    EXPECT_FALSE(session->recording());
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains("File io error")) << errors()[0].toStdString();
    EXPECT_EQ(blockNumbers(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(series().endsWith("\n\r\n"));
}

TEST_F(DataFiles, ClosingWhileRecordingKeepsEveryWrittenBlock) {
    start();
    startRecording(10);
    measureOnce();
    measureOnce();
    session->shutdown();
    EXPECT_FALSE(session->recording());
    EXPECT_EQ(blockNumbers(), (std::vector<int>{0, 1}));
}

TEST_F(DataFiles, SaveDisplayDuringARecordingLeavesTheSeriesIntact) {
    start();
    startRecording(5);
    measureOnce();
    const QString display = folder.filePath("display.txt");
    saveDisplay(display);
    measureOnce();
    EXPECT_EQ(session->recordedScans(), 2);
    EXPECT_EQ(blockNumbers(), (std::vector<int>{0, 1}));
    QFile file(display);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("Single\r\n8\r\nScan 0,   \r\n"));
}

TEST_F(DataFiles, SavedDisplayLoadsBackIntoChannelOneWithItsPixelRange) {
    server->pixelCount = 3;
    writeSettings(usualSettings(3, true));
    start(BuildKind::Thermal);
    measureOnce();
    const QString display = folder.filePath("display.txt");
    saveDisplay(display);
    auto saved = session->series1().y;
    // A second measurement of other values, which the loading overwrites.
    server->data = [](std::int32_t rows, std::int32_t pixels) {
        CountArray block = CountArray::matrix(rows, pixels);
        std::fill(block.values.begin(), block.values.end(), 7);
        return block;
    };
    measureOnce();
    ASSERT_NE(session->series1().y[0], saved[0]);
    const std::optional<LoadedDisplay> loaded = loadDisplay(display);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(session->series1().y[k], saved[k], 0.05) << k;
    ASSERT_TRUE(loaded && loaded->bottomMinimum && loaded->bottomMaximum);
    EXPECT_DOUBLE_EQ(*loaded->bottomMinimum, 0);
    EXPECT_DOUBLE_EQ(*loaded->bottomMaximum, 2);
}
