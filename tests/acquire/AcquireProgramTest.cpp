#include "acquire/AcquireProgram.h"
#include "files/DisplayFile.h"
#include "files/ReferenceFile.h"
#include "support/FileSizeLimit.h"

#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST_F(AcquireProgram, OneMeasurementIsARowPerElementOnStandardOutput) {
    const Finished run = acquire({"--integration", "10"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, "");
    const auto rows = csvRows(run.out, Header);
    ASSERT_EQ(rows.size(), 2048u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool first = i < 1024;
        ASSERT_EQ(rows[i].size(), 4);
        EXPECT_EQ(rows[i][0].toInt(), int(i % 1024));
        EXPECT_EQ(rows[i][1], "") << "no calibration, no wavelength";
        EXPECT_EQ(rows[i][first ? 3 : 2], "") << "the other channel's column";
        bool number = false;
        EXPECT_GT(rows[i][first ? 2 : 3].toDouble(&number), 0.0);
        EXPECT_TRUE(number) << i;
    }
}

TEST_F(AcquireProgram, CalibrationGivesEachChannelItsWavelengths) {
    const Finished run = acquire({"--calibration", HALVANE_BIN_DIR "/calibration-halves.ini",
                                  "--output", file("spectrum.csv")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    const auto rows = csvRows(contentOf(file("spectrum.csv")), Header);
    ASSERT_EQ(rows.size(), 2048u);
    // Channel 1 rises over the lower half of the range, channel 2 falls over the upper half.
    EXPECT_LT(rows[0][1].toDouble(), rows[1023][1].toDouble());
    EXPECT_GT(rows[1024][1].toDouble(), rows[2047][1].toDouble());
    EXPECT_LT(rows[1023][1].toDouble(), rows[2047][1].toDouble());
}

TEST_F(AcquireProgram, SeveralMeasurementsMakeOneLongNumberedTable) {
    const Finished run = acquire({"--count", "3"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const auto rows = csvRows(run.out, NumberedHeader);
    ASSERT_EQ(rows.size(), 3u * 2048u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i].value(4).toInt(), int(i / 2048)) << i;
}

// The display file and the series file are the windowed programs' own: the same scan block in
// both, read back by the program's display-file reader as the values of the CSV.
TEST_F(AcquireProgram, DisplayAndSeriesFilesHoldTheBlocksTheWindowsWrite) {
    const Finished single = acquire({"--format", "single", "--output", file("display.txt")});
    ASSERT_EQ(single.status, 0) << single.err.toStdString();
    const QByteArray display = contentOf(file("display.txt"));
    ASSERT_TRUE(display.startsWith("Single\r\n2048\r\nScan 0,   \r\n"));

    const Finished series = acquire({"--format", "series", "--count", "2"});
    ASSERT_EQ(series.status, 0) << series.err.toStdString();
    ASSERT_TRUE(series.out.startsWith("Multiple\r\n"));
    const qsizetype firstBlock = series.out.indexOf("Scan 0,");
    const qsizetype secondBlock = series.out.indexOf("Scan 1,");
    ASSERT_GT(firstBlock, 0);
    ASSERT_GT(secondBlock, firstBlock);
    EXPECT_EQ(series.out.mid(firstBlock, secondBlock - firstBlock),
              display.mid(display.indexOf("Scan 0,")));

    ChartSeries points;
    points.appendPoints(2050);
    const auto loaded = loadDisplayFile(file("display.txt"), points);
    ASSERT_TRUE(loaded && loaded->loaded);
    const auto rows = csvRows(acquire({}).out, Header);
    for (int j = 0; j < 1024; ++j)
        ASSERT_DOUBLE_EQ(points.y[j], rows[j][2].toDouble()) << j;
}

// The same noise twice: a measurement less its own dark level is 0 everywhere, and less the
// dark level and over its own white reference 100 %, but for elements at exactly the dark
// level, whose white reference is held at its least, 0.01.
TEST_F(AcquireProgram, ReferencesKeptInFilesCorrectLaterMeasurements) {
    ASSERT_EQ(acquire({"--save-dark", file("dark.ref")}).status, 0);
    const QList<QByteArray> dark = contentOf(file("dark.ref")).split('\n');
    EXPECT_EQ(dark.mid(0, 6),
              (QList<QByteArray>{"# Halvane dark reference, 2048 elements",
                                 "# device: Halvane Simulator", "# layout: halves",
                                 "# elements: 2048", "# integration_ms: 1", "# averaging: 1"}));
    EXPECT_EQ(dark.size(), 2055); // the comments, 2048 values, and after the last line end

    for (const auto& row : csvRows(acquire({"--dark", file("dark.ref")}).out, Header))
        ASSERT_EQ(row[row[2].isEmpty() ? 3 : 2], "0");

    const QStringList otherNoise{"HALVANE_SIM_SEED=8"};
    ASSERT_EQ(
        acquire({"--dark", file("dark.ref"), "--save-white", file("white.ref")}, otherNoise).status,
        0);
    const Finished percent =
        acquire({"--dark", file("dark.ref"), "--white", file("white.ref")}, otherNoise);
    ASSERT_EQ(percent.status, 0) << percent.err.toStdString();
    const std::vector<double> white = readReferenceFile(file("white.ref"), "white").values;
    const auto rows = csvRows(percent.out, Header);
    ASSERT_EQ(rows.size(), 2048u);
    // Where the white lay at or below its floor, the same light is that far below 100.
    for (std::size_t element = 0; element < rows.size(); ++element) {
        const auto& row = rows[element];
        const double value = row[row[2].isEmpty() ? 3 : 2].toDouble();
        if (white[element] > 0.01)
            ASSERT_DOUBLE_EQ(value, 100.0) << element;
        else
            ASSERT_LE(value, 100.0) << element;
    }
}

// Every module beside the program: with no camera plugged in, only the simulator has a device.
TEST_F(AcquireProgram, ListsTheDevicesOfEveryModuleBesideTheProgram) {
    const Finished run = acquire({"--list"}, {"HALVANE_CAMERA_SERVER="});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Halvane Simulator\thalvane-camera-server.so\n");
}

TEST_F(AcquireProgram, ThermalDetectorWithHighGainIsOneChannel) {
    const Finished run = acquire({"--thermal", "--gain", "high", "--integration", "5"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const auto rows = csvRows(run.out, Header);
    ASSERT_EQ(rows.size(), 2048u);
    for (const auto& row : rows)
        ASSERT_EQ(row[3], "");
}

// On a terminal the progress line goes to stderr and is cleared at the end; the data stay
// apart. `script` gives the program a terminal.
TEST_F(AcquireProgram, ProgressLineOnATerminalOnly) {
    QProcess terminal;
    terminal.setProcessEnvironment(environment({}));
    terminal.start("script", {"-qec",
                              QStringLiteral(HALVANE_BIN_DIR "/halvane-acquire --count 3 "
                                                             "--integration 300 --output ") +
                                  file("run.csv"),
                              "/dev/null"});
    ASSERT_TRUE(terminal.waitForFinished(120000));
    EXPECT_EQ(terminal.exitCode(), 0);
    const QByteArray shown = terminal.readAllStandardOutput();
    EXPECT_TRUE(shown.contains("] 1/3")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("\r\033[K")) << shown.toStdString();
    EXPECT_EQ(csvRows(contentOf(file("run.csv")), NumberedHeader).size(), 3u * 2048u);

    const Finished piped = acquire({"--count", "3", "--integration", "300"});
    EXPECT_EQ(piped.err, "") << "no progress line without a terminal";
}

struct BadInput {
    const char* name;
    QStringList arguments;
    QString error;               // the line on standard error, %1 the temporary folder
    QByteArray fileContent = {}; // written to input.txt in the folder first, when not empty
};

class AcquireBadInput : public AcquireProgram, public testing::WithParamInterface<BadInput> {};

TEST_P(AcquireBadInput, OneLineStatusTwoAndNothingMeasured) {
    const BadInput& c = GetParam();
    if (!c.fileContent.isEmpty()) {
        QFile input(file("input.txt"));
        ASSERT_TRUE(input.open(QIODevice::WriteOnly));
        input.write(c.fileContent);
    }
    QStringList arguments;
    for (const QString& argument : c.arguments)
        arguments << QString(argument).replace("%1", folder.path());
    arguments << "--output" << file("out.csv");
    const Finished run = acquire(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, QString(c.error).replace("%1", folder.path()) + "\n");
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file("out.csv")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AcquireBadInput,
    testing::Values(
        BadInput{"UnknownOption",
                 {"--integrate", "5"},
                 "halvane-acquire: Unknown option 'integrate'. Try 'halvane-acquire --help'."},
        BadInput{"IntegrationOutOfRange",
                 {"--integration", "0"},
                 "halvane-acquire: --integration 0 is not a whole number from 1 to 2147483647. "
                 "Try 'halvane-acquire --help'."},
        // The setup dialog's bound for 2048 elements.
        BadInput{"AveragingBeyondTheDevicesBound",
                 {"--averaging", "32769"},
                 "halvane-acquire: --averaging 32769 is out of range: 1 to 32768 for this "
                 "device."},
        BadInput{"CalibrationFileMissing",
                 {"--calibration", "%1/none.ini"},
                 "halvane-acquire: Could not read the calibration file \"%1/none.ini\": it cannot "
                 "be opened"},
        BadInput{"CalibrationFileWithText",
                 {"--calibration", "%1/input.txt"},
                 "halvane-acquire: 'lamp' is not a valid floating point value (line 1 of the "
                 "calibration file \"%1/input.txt\")",
                 "lamp\n"},
        BadInput{"ReferenceWithText",
                 {"--dark", "%1/input.txt"},
                 "halvane-acquire: Could not read the dark reference file \"%1/input.txt\": line "
                 "2 is not a number",
                 "# dark\nlamp\n"},
        // Beyond any count, it would carry percent past the largest double.
        BadInput{"ReferenceBeyondAnyCount",
                 {"--dark", "%1/input.txt"},
                 "halvane-acquire: Could not read the dark reference file \"%1/input.txt\": line "
                 "3 is beyond +-2^53",
                 "# dark\n1000\n-1e300\n"},
        BadInput{"ReferenceOfAnotherDevice",
                 {"--white", "%1/input.txt"},
                 "halvane-acquire: The white reference holds 3 values; the device has 2048 "
                 "elements.",
                 "1\n2\n3\n"},
        BadInput{"DeviceNotInTheList",
                 {"--device", "Detector 9"},
                 "halvane-acquire: The camera server has no device named \"Detector 9\" (it has: "
                 "Halvane Simulator)."}),
    [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST_F(AcquireProgram, ServerFailureMidRunKeepsTheBlocksWrittenBeforeIt) {
    const Finished run =
        acquire({"--count", "5", "--format", "series", "--output", file("series.txt")},
                {"HALVANE_SIM_FAIL=Measure:3"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "halvane-acquire: Simulated failure of Measure\n");
    const QByteArray series = contentOf(file("series.txt"));
    EXPECT_TRUE(series.startsWith("Multiple\r\n"));
    EXPECT_EQ(series.count("Scan "), 2);
    EXPECT_TRUE(series.contains("Scan 1,"));
    EXPECT_TRUE(series.endsWith("\n\r\n")) << "the last block ends with its empty line";
}

// A disk that fills up in the middle of a measurement's rows: the rows it took are cut off again,
// and the measurements still in flight are not written after them.
TEST_F(AcquireProgram, FullDiskLeavesWholeMeasurementsOnly) {
    QProcess program;
    {
        // About two and a half measurements of CSV; the limit goes with the process.
        const FileSizeLimit limit(60000);
        launch(program, {"--count", "5", "--output", file("run.csv")});
    }
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(err.startsWith("halvane-acquire: cannot write \"" + file("run.csv") + "\": "))
        << err.toStdString();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    const auto rows = csvRows(contentOf(file("run.csv")), NumberedHeader);
    ASSERT_EQ(rows.size(), 2u * 2048u) << "two whole measurements";
    EXPECT_EQ(rows.back().value(4), "1");
}

class AcquireInterrupted : public AcquireProgram, public testing::WithParamInterface<int> {};

// The measurement in flight is finished and written, the file closed whole.
TEST_P(AcquireInterrupted, WritesTheMeasurementInFlightAndExitsWith130) {
    QProcess program;
    launch(program, {"--count", "0", "--integration", "50", "--output", file("run.csv")});
    const qint64 twoMeasurements = 2 * 2048 * 8;
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(file("run.csv")).size() > twoMeasurements; },
                                60000));
    ::kill(static_cast<pid_t>(program.processId()), GetParam());
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 130);
    EXPECT_EQ(program.readAllStandardError(), "");
    const auto rows = csvRows(contentOf(file("run.csv")), NumberedHeader);
    ASSERT_GE(rows.size(), 2u * 2048u);
    EXPECT_EQ(rows.size() % 2048, 0u) << "whole measurements only";
    EXPECT_EQ(rows.back().value(4).toULongLong(), rows.size() / 2048 - 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, AcquireInterrupted, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "Interrupt" : "Terminate");
                         });

} // namespace
