#include "display/SpectrumChart.h"
#include "support/FileSizeLimit.h"
#include "support/MainFormFixture.h"
#include "support/MainWindowParts.h"
#include "support/Waiting.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <string>

// What the window shows of the data files: the record button's caption, the run buttons after a
// failed write, and the chart's range after loading a display.
class DataFilesView : public MainFormFixture {
protected:
    QString seriesPath() const { return folder.filePath("series.txt"); }

    QToolButton* recordButton() const { return toolButton(*form, "RecordButton"); }
    // The first press chooses the file, the second starts the recording.
    void startRecording(int scans) {
        form->session().setScansToRecord(static_cast<std::uint16_t>(scans));
        prompts.files.push_back(seriesPath());
        recordButton()->click();
        ASSERT_TRUE(QFileInfo::exists(seriesPath()));
        EXPECT_EQ(recordButton()->text(), "Record");
        recordButton()->click();
        ASSERT_TRUE(form->session().recording());
        EXPECT_EQ(recordButton()->text(), "Recording");
    }
};

TEST_F(DataFilesView, RecordButtonSaysRecordingUntilTheLastBlock) {
    start();
    startRecording(3);
    for (int i = 0; i < 2; ++i)
        measureOnce();
    EXPECT_EQ(recordButton()->text(), "Recording");
    measureOnce();
    ASSERT_FALSE(form->session().recording());
    EXPECT_EQ(recordButton()->text(), "Record");
}

TEST_F(DataFilesView, FailingBlockWriteResetsTheRecordButtonAndKeepsStopEnabled) {
    start();
    startRecording(10);
    measureOnce();
    measureOnce();
    {
        FileSizeLimit limit(QFileInfo(seriesPath()).size() + 10);
        measureOnce();
    }
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(recordButton()->text(), "Record");
    EXPECT_TRUE(toolButton(*form, "StopButton")->isEnabled());
}

TEST_F(DataFilesView, LoadedDisplaySetsTheChartsBottomRange) {
    server->pixelCount = 3;
    writeSettings(usualSettings(3, true));
    start(BuildKind::Thermal);
    measureOnce();
    const QString display = folder.filePath("display.txt");
    prompts.files.push_back(display);
    toolButton(*form, "SaveScan")->click();
    prompts.files.push_back(display);
    toolButton(*form, "LoadScan")->click();
    EXPECT_DOUBLE_EQ(chartOf(*form)->bottomMinimum(), 0);
    EXPECT_DOUBLE_EQ(chartOf(*form)->bottomMaximum(), 2);
}

TEST_F(DataFilesView, OverwriteQuestionAnsweredNoLeavesTheFileAndYesReplacesIt) {
    start();
    measureOnce();
    const QString display = folder.filePath("display.txt");
    QFile old(display);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    prompts.files.push_back(display);
    prompts.answers.push_back(PromptAnswer::No);
    toolButton(*form, "SaveScan")->click();
    EXPECT_EQ(prompts.shown.back().text, "File already exist!Overwrite? ");
    EXPECT_EQ(prompts.shown.back().icon, PromptIcon::Question);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
    old.close();
    prompts.files.push_back(display);
    prompts.answers.push_back(PromptAnswer::Yes);
    toolButton(*form, "SaveScan")->click();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_TRUE(old.readAll().startsWith("Single\r\n"));
}

// How the series file fares between being chosen and the start of the recording.
enum class SeriesFault {
    PathThroughFile,      // a folder of the chosen path is a regular file
    FolderReplacedByFile, // the file's folder is replaced by a regular file before the start
    Removed,              // the file is removed before the start, which makes it again
    ReplacedByFolder,     // the file is replaced by a folder before the start
    DiskFull,             // writes fail once the file reaches a few bytes
    Device,               // the chosen file is /dev/full
};

struct RecordStartCase {
    const char* name;
    SeriesFault fault;
    const char* caption;
};

class RecordStartView : public DataFilesView,
                        public ::testing::WithParamInterface<RecordStartCase> {
protected:
    QString chosen(SeriesFault fault) {
        switch (fault) {
        case SeriesFault::PathThroughFile: {
            QFile plain(folder.filePath("plain"));
            EXPECT_TRUE(plain.open(QIODevice::WriteOnly));
            return folder.filePath("plain/series.txt");
        }
        case SeriesFault::FolderReplacedByFile:
            EXPECT_TRUE(QDir(folder.path()).mkdir("sub"));
            return folder.filePath("sub/series.txt");
        case SeriesFault::Device:
            return QStringLiteral("/dev/full");
        default:
            return seriesPath();
        }
    }
    void strike(SeriesFault fault, const QString& path) {
        if (fault == SeriesFault::FolderReplacedByFile) {
            ASSERT_TRUE(QDir(folder.filePath("sub")).removeRecursively());
            QFile blocker(folder.filePath("sub"));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        if (fault == SeriesFault::Removed || fault == SeriesFault::ReplacedByFolder) {
            ASSERT_TRUE(QFile::remove(path));
        }
        if (fault == SeriesFault::ReplacedByFolder) {
            ASSERT_TRUE(QDir().mkdir(path));
        }
    }
};

TEST_P(RecordStartView, RecordButtonShowsWhetherTheRecordingStarted) {
    const RecordStartCase& c = GetParam();
    start();
    form->session().setScansToRecord(3);
    const QString path = chosen(c.fault);
    prompts.answers.push_back(PromptAnswer::Yes);
    prompts.files.push_back(path);
    recordButton()->click();
    if (form->session().seriesFileReady()) {
        strike(c.fault, path);
        std::optional<FileSizeLimit> limit;
        if (c.fault == SeriesFault::DiskFull)
            limit.emplace(10);
        recordButton()->click();
    }
    if (form->session().recording())
        measureOnce();
    // Each fault is said in its box and starts no recording.
    ASSERT_EQ(errors().isEmpty(), form->session().recording());
    EXPECT_EQ(recordButton()->text(), c.caption);
}

INSTANTIATE_TEST_SUITE_P(
    EachFault, RecordStartView,
    ::testing::Values(RecordStartCase{"ChosenThroughAFile", SeriesFault::PathThroughFile, "Record"},
                      RecordStartCase{"FolderReplacedByAFile", SeriesFault::FolderReplacedByFile,
                                      "Record"},
                      RecordStartCase{"Removed", SeriesFault::Removed, "Recording"},
                      RecordStartCase{"ReplacedByAFolder", SeriesFault::ReplacedByFolder, "Record"},
                      RecordStartCase{"DiskFull", SeriesFault::DiskFull, "Record"},
                      RecordStartCase{"OnDevFull", SeriesFault::Device, "Record"}),
    [](const ::testing::TestParamInfo<RecordStartCase>& info) {
        return std::string(info.param.name);
    });
