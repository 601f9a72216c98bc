#include "support/CycleHold.h"
#include "support/MainFormFixture.h"
#include "support/MainWindowParts.h"
#include "support/Waiting.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

// What an unlucky or careless user meets in the window: each row arranges the fake server and
// the files, drives the window as the user would, and checks that nothing was measured, recorded
// or calibrated wrongly and that the message says what and where.
class UnluckyRun;

struct UnluckyCase {
    const char* name;
    std::function<void(UnluckyRun&)> run;
};

class UnluckyRun : public MainFormFixture, public testing::WithParamInterface<UnluckyCase> {
public:
    // The rows drive the window through the fixture's parts.
    using EngineFixture::folder;
    using EngineFixture::server;
    using MainFormFixture::errors;
    using MainFormFixture::form;
    using MainFormFixture::prompts;
    using MainFormFixture::start;

    CycleHold cycle{*server};

    void TearDown() override {
        cycle.release();
        form.reset();
    }

    QString seriesPath() const { return folder.filePath("series.txt"); }
    QToolButton* button(const char* name) const { return toolButton(*form, name); }
    bool idle() {
        return waitUntil(
            [this] { return !form->session().runActive() && form->session().cameraIdle(); });
    }
    void measureOnce() {
        button("SingleButton")->click();
        ASSERT_TRUE(idle());
    }
    void startRecording(int scans) {
        form->session().setScansToRecord(static_cast<std::uint16_t>(scans));
        prompts.files.push_back(seriesPath());
        button("RecordButton")->click();
        button("RecordButton")->click();
        ASSERT_TRUE(form->session().recording());
    }
    std::vector<int> blockNumbers() const {
        QFile file(seriesPath());
        std::vector<int> numbers;
        if (!file.open(QIODevice::ReadOnly))
            return numbers;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("Scan "))
                numbers.push_back(line.mid(5, line.indexOf(',') - 5).toInt());
        return numbers;
    }
    int measures() const {
        const auto log = server->log();
        return int(std::count(log.begin(), log.end(), "Measure(FakeSpec)"));
    }
    void writeCalibration(const QByteArray& text) {
        const QString path = folder.filePath("cal.ini");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        DeviceProperties settings = usualSettings(8);
        settings.CalibrationFileName = path;
        writeSettings(settings);
    }
};

TEST_P(UnluckyRun, NothingIsLostOrWrongAndTheMessageSaysWhy) {
    GetParam().run(*this);
}

namespace {

// The press of Record during a recording asks before the file starts again.
void pressRecordDuringARecording(UnluckyRun& t, PromptAnswer answer) {
    t.start();
    t.startRecording(10);
    for (int i = 0; i < 3; ++i)
        t.measureOnce();
    t.prompts.answers.push_back(answer);
    t.button("RecordButton")->click();
    ASSERT_FALSE(t.prompts.shown.empty());
    const auto& asked = t.prompts.shown.back();
    EXPECT_EQ(asked.text,
              "Start the series file again? The 3 blocks recorded so far would be lost.");
    EXPECT_EQ(asked.icon, PromptIcon::Question);
    EXPECT_EQ(asked.buttons, PromptButtons::YesNo);
    EXPECT_TRUE(t.form->session().recording());
    t.measureOnce();
    EXPECT_EQ(t.blockNumbers(),
              answer == PromptAnswer::No ? (std::vector<int>{0, 1, 2, 3}) : (std::vector<int>{0}));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Faults, UnluckyRun,
    testing::Values(
        UnluckyCase{"RecordPressedDuringARecordingAnsweredNoKeepsRecording",
                    [](UnluckyRun& t) { pressRecordDuringARecording(t, PromptAnswer::No); }},
        UnluckyCase{"RecordPressedDuringARecordingAnsweredYesStartsTheFileAgain",
                    [](UnluckyRun& t) { pressRecordDuringARecording(t, PromptAnswer::Yes); }},
        // The third block is of the wrong shape: the error box shows, and neither it nor the
        // measurement queued behind it is recorded, also while the box is open.
        UnluckyCase{"BlockOfTheWrongShapeDuringARecordedRun",
                    [](UnluckyRun& t) {
                        t.server->data = [calls = std::make_shared<int>(0)](std::int32_t rows,
                                                                            std::int32_t pixels) {
                            if (++*calls == 3)
                                return CountArray{{8}, std::vector<std::int32_t>(8, 7)};
                            return CountArray::matrix(rows, pixels);
                        };
                        t.start();
                        t.startRecording(100);
                        std::vector<int> whileShown;
                        t.prompts.onMessage = [&](const ScriptedPrompts::Shown&) {
                            QTest::qWait(200);
                            whileShown = t.blockNumbers();
                        };
                        t.button("StartButton")->click();
                        ASSERT_TRUE(t.idle());
                        ASSERT_EQ(t.errors().size(), 1);
                        EXPECT_TRUE(t.errors()[0].contains("one-dimensional"));
                        EXPECT_EQ(whileShown, (std::vector<int>{0, 1}));
                        EXPECT_EQ(t.blockNumbers(), (std::vector<int>{0, 1}));
                        EXPECT_EQ(t.measures(), 3);
                    }},
        // The setup dialog's OK during a run, and the server refuses the averaging: the error
        // box shows, the run ends, and nothing is measured with the settings before.
        UnluckyCase{"SettingRefusedDuringARun",
                    [](UnluckyRun& t) {
                        t.start();
                        t.button("StartButton")->click();
                        ASSERT_TRUE(waitUntil([&t] { return t.measures() >= 2; }));
                        t.server->clearLog();
                        t.server->failOn("SetAveraging", FakeCameraServer::Shared::EveryCall,
                                         L"Averaging refused");
                        // The dialog opens between two cycles.
                        t.button("SetupButton")->click();
                        ASSERT_TRUE(waitUntil([&t] { return setupDialog(*t.form)->IsWaiting(); }));
                        part<QPushButton>(*setupDialog(*t.form), "Button1")->click();
                        ASSERT_TRUE(t.idle());
                        EXPECT_EQ(t.errors(), QStringList{"Averaging refused"});
                        const auto log = t.server->log();
                        const auto refused =
                            std::find(log.begin(), log.end(), "SetAveraging(FakeSpec,1)");
                        ASSERT_NE(refused, log.end());
                        EXPECT_EQ(std::count(refused, log.end(), "Measure(FakeSpec)"), 0);
                        EXPECT_FALSE(t.form->session().runActive());
                    }},
        UnluckyCase{"CalibrationFileWithAnEmptyLineNamesTheFileAndTheLine",
                    [](UnluckyRun& t) {
                        t.writeCalibration("350\r\n0.3\r\n0\r\n0\r\n\r\n-0.3\r\n0\r\n0\r\n");
                        t.start();
                        ASSERT_EQ(t.errors().size(), 1);
                        EXPECT_EQ(t.errors()[0],
                                  QString("'' is not a valid floating point value (line 5 of "
                                          "the calibration file \"%1\")")
                                      .arg(t.folder.filePath("cal.ini")));
                    }},
        // A name with control characters shows them escaped: a newline would split the box's
        // text and an escape sequence reach a terminal.
        UnluckyCase{
            "FileNamedWithControlCharactersIsShownEscaped",
            [](UnluckyRun& t) {
                t.start();
                t.measureOnce();
                const QString folder = t.folder.filePath("no\nsuch\x1b[1m");
                t.prompts.files.push_back(folder + "/display.txt");
                t.button("SaveScan")->click();
                t.prompts.files.push_back(folder + "/series.txt");
                t.button("RecordButton")->click();
                ASSERT_EQ(t.errors().size(), 2);
                const QString shown = t.folder.filePath("no\\x0asuch\\x1b[1m");
                EXPECT_TRUE(t.errors()[0].startsWith("Could not create the display file \"" +
                                                     shown + "/display.txt\""))
                    << t.errors()[0].toStdString();
                EXPECT_TRUE(t.errors()[1].startsWith("Cannot create " + shown + "/series.txt: "))
                    << t.errors()[1].toStdString();
            }},
        UnluckyCase{"CalibrationOfNoFiniteWavelengthIsRefused",
                    [](UnluckyRun& t) {
                        t.writeCalibration("350\r\n1e308\r\n1e308\r\n1e308\r\n1000\r\n-0.3\r\n0\r\n"
                                           "0\r\n");
                        t.start();
                        ASSERT_EQ(t.errors().size(), 1);
                        EXPECT_TRUE(t.errors()[0].contains("gives no finite wavelength for pixel 1 "
                                                           "of channel 1"))
                            << t.errors()[0].toStdString();
                        EXPECT_FALSE(t.form->session().wavelengths().WavelengthCalibrated);
                    }}),
    [](const testing::TestParamInfo<UnluckyCase>& info) { return std::string(info.param.name); });
