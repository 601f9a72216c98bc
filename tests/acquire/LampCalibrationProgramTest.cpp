#include "acquire/TrueCalibration.h"
#include "files/CalibrationFile.h"
#include "support/CoreApp.h"
#include "support/SyntheticLamp.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Finished {
    int status = -1;
    QByteArray out;
    QString err;
};

// `halvane-acquire --calibrate` as a user runs it, on the simulated lamp with fixed noise.
class LampCalibrationProgram : public testing::Test {
protected:
    QTemporaryDir folder;
    QString calibration = folder.filePath("calibration.ini");

    void SetUp() override { coreApp(); }

    Finished acquire(const QStringList& arguments, const QStringList& settings = {}) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "HALVANE_CAMERA_SERVER",
                                 "HALVANE_SIM_FAIL", "HALVANE_SIM_LAYOUT", "HALVANE_SIM_PIXELS"})
            env.remove(name);
        env.insert("HALVANE_SIM_SEED", "5");
        for (const QString& setting : settings)
            env.insert(setting.section('=', 0, 0), setting.section('=', 1));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(HALVANE_BIN_DIR "/halvane-acquire"), arguments);
        EXPECT_TRUE(program.waitForFinished(120000));
        return {program.exitCode(), program.readAllStandardOutput(),
                QString::fromLocal8Bit(program.readAllStandardError())};
    }

    QByteArray calibrationText() const {
        QFile file(calibration);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeDisplay(const QByteArray& records) {
        QFile file(folder.filePath("lamp.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Single\r\n2048\r\nScan 0,   \r\n" + records + "\r\n");
    }
};

// The file written, read by the program's own calibration reader, against the truth.
Errors againstTheTruth(const QString& path, SimulatorLayout layout, int pixels, BuildKind kind) {
    CalibrationCoefficients written;
    EXPECT_EQ(readCalibrationFile(path, '.', written), CalibrationReadOutcome::Read);
    return againstTheTruth(written, layout, pixels, kind);
}

struct LayoutCase {
    const char* name;
    SimulatorLayout layout;
    int pixels;
    BuildKind kind;
    QStringList options;
    // The noise of another seed than the fixture's.
    QStringList settings = {};
};

class LampCalibrationOfLayout : public LampCalibrationProgram,
                                public testing::WithParamInterface<LayoutCase> {};

// The written file, read by the program's own calibration reader, gives the simulator's true
// wavelengths to within 0.05 nm at every pixel of every channel.
TEST_P(LampCalibrationOfLayout, WritesTheTrueCalibrationToWithinFiveHundredthsOfANanometre) {
    const LayoutCase& c = GetParam();
    const QString layout = c.layout == SimulatorLayout::Single   ? "single"
                           : c.layout == SimulatorLayout::Halves ? "halves"
                                                                 : "dual";
    const Finished run =
        acquire(QStringList{"--integration", "10", "--calibrate", calibration} + c.options,
                QStringList{"HALVANE_SIM_LAYOUT=" + layout,
                            "HALVANE_SIM_PIXELS=" + QString::number(c.pixels)} +
                    c.settings);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("RMS residual")) << run.out.toStdString();

    const Errors errors = againstTheTruth(calibration, c.layout, c.pixels, c.kind);
    RecordProperty("largest_error_nm", std::to_string(errors.largest));
    RecordProperty("rms_error_nm", std::to_string(errors.rms));
    std::printf("%s: largest error %.4f nm, RMS %.4f nm\n", c.name, errors.largest, errors.rms);
    EXPECT_LE(errors.largest, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LampCalibrationOfLayout,
    testing::Values(
        LayoutCase{"Single2048", SimulatorLayout::Single, 2048, BuildKind::Thermal, {"--thermal"}},
        LayoutCase{"Single3648", SimulatorLayout::Single, 3648, BuildKind::Thermal, {"--thermal"}},
        LayoutCase{"Halves2048", SimulatorLayout::Halves, 2048, BuildKind::Standard, {}},
        LayoutCase{"Halves3648", SimulatorLayout::Halves, 3648, BuildKind::Standard, {}},
        // The device's layout, not the build, says what the channels are.
        LayoutCase{"HalvesReportedToTheThermalBuild",
                   SimulatorLayout::Halves,
                   2048,
                   BuildKind::Standard,
                   {"--thermal"}},
        LayoutCase{"SingleReportedToTheStandardBuild",
                   SimulatorLayout::Single,
                   2048,
                   BuildKind::Thermal,
                   {}},
        // Noise that moved channel 1's cubic by up to 0.13 nm at its far end when each half was
        // fitted alone.
        LayoutCase{"Halves2048Seed7",
                   SimulatorLayout::Halves,
                   2048,
                   BuildKind::Standard,
                   {},
                   {"HALVANE_SIM_SEED=7"}},
        LayoutCase{"Halves2048Seed9",
                   SimulatorLayout::Halves,
                   2048,
                   BuildKind::Standard,
                   {},
                   {"HALVANE_SIM_SEED=9"}},
        // An 8-bit converter: the strongest line 160 counts high. Once written 729 nm off.
        LayoutCase{"Single2048Seed2EightBits",
                   SimulatorLayout::Single,
                   2048,
                   BuildKind::Thermal,
                   {"--thermal"},
                   {"HALVANE_SIM_SEED=2", "HALVANE_SIM_BITS=8"}},
        LayoutCase{"Dual2048",
                   SimulatorLayout::Dual,
                   2048,
                   BuildKind::Thermal,
                   {"--thermal", "--channels", "2"}},
        LayoutCase{"Dual3648",
                   SimulatorLayout::Dual,
                   3648,
                   BuildKind::Thermal,
                   {"--thermal", "--channels", "2"}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// A file that ends after its first line holds nothing to calibrate from: the reader's kind of
// message, status 2.
TEST_F(LampCalibrationProgram, DisplayFileOfOneLineIsBadInput) {
    const QString lamp = folder.filePath("lamp.txt");
    QFile file(lamp);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Single\r\n");
    file.close();
    const Finished run = acquire({"--calibrate", calibration, "--from", lamp});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "halvane-acquire: Could not read the display file \"" + lamp +
                           "\": it holds no records of averages\n");
    EXPECT_FALSE(QFile::exists(calibration));
}

// A display file the program saved of the lamp calibrates as well as the measurement itself.
TEST_F(LampCalibrationProgram, FromASavedDisplayFile) {
    const QString lamp = folder.filePath("lamp.txt");
    ASSERT_EQ(acquire({"--integration", "10", "--format", "single", "--output", lamp}).status, 0);
    const Finished run = acquire({"--calibrate", calibration, "--from", lamp});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_LE(
        againstTheTruth(calibration, SimulatorLayout::Halves, 2048, BuildKind::Standard).largest,
        0.05);
}

// A calibration that cannot be made says why, exits with 1 and leaves the file as it was.
TEST_F(LampCalibrationProgram, EveryLineSaturatedLeavesTheFileAsItWas) {
    QFile old(calibration);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous\r\n");
    old.close();
    const Finished run = acquire({"--integration", "500", "--calibrate", calibration});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "halvane-acquire: channel 1: every lamp line is saturated; measure with a "
                       "shorter integration time.\n");
    EXPECT_EQ(calibrationText(), "previous\r\n");
}

struct RefusedCase {
    const char* name;
    QStringList options;
    QStringList settings;
    QString error; // the reason's start, after "halvane-acquire: "
};

class LampCalibrationRefused : public LampCalibrationProgram,
                               public testing::WithParamInterface<RefusedCase> {};

// What cannot be a calibration is refused with its reason on one line: status 1, the file as it
// was.
TEST_P(LampCalibrationRefused, SaysWhyAndLeavesTheFileAsItWas) {
    QFile old(calibration);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous\r\n");
    old.close();
    const RefusedCase& c = GetParam();
    const Finished run = acquire(
        QStringList{"--integration", "10", "--calibrate", calibration} + c.options, c.settings);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith("halvane-acquire: " + c.error)) << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith(".\n")) << run.err.toStdString();
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(calibrationText(), "previous\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LampCalibrationRefused,
    testing::Values(
        // Lines narrower than a pixel: their centres are too uncertain for 0.05 nm.
        RefusedCase{"Single512",
                    {"--thermal"},
                    {"HALVANE_SIM_LAYOUT=single", "HALVANE_SIM_PIXELS=512", "HALVANE_SIM_SEED=1"},
                    "channel 1: the lines leave its wavelengths uncertain by up to "},
        // Once written 1088 nm off.
        RefusedCase{"Halves256Seed2TenBits",
                    {},
                    {"HALVANE_SIM_PIXELS=256", "HALVANE_SIM_SEED=2", "HALVANE_SIM_BITS=10"},
                    "channel 1: too few lamp lines could be matched; 6 are needed"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

struct FileCase {
    const char* name;
    QByteArray records;
    int status;
    QString error;
};

class LampCalibrationFromFile : public LampCalibrationProgram,
                                public testing::WithParamInterface<FileCase> {};

QByteArray darkRecords() {
    QByteArray records;
    for (int i = 0; i < 2048; ++i)
        records += QByteArray::number(i) + "," + QByteArray::number(1000 + (i * 7919) % 13) + "\n";
    return records;
}

// Four lines where a cubic needs six.
QByteArray fewLineRecords() {
    QByteArray records;
    for (int i = 0; i < 2048; ++i) {
        double value = 1000;
        for (int centre : {300, 700, 1200, 1800})
            value += 30000 * std::exp(-0.5 * std::pow((i - centre) / 1.5, 2));
        records += QByteArray::number(i) + "," + QByteArray::number(value, 'f', 1) + "\n";
    }
    return records;
}

// Peaks that are no lamp's.
QByteArray randomPeakRecords() {
    QByteArray records;
    const std::vector<double> counts = randomPeaks(2048, 60, 3);
    for (std::size_t i = 0; i < counts.size(); ++i)
        records += QByteArray::number(qsizetype(i)) + "," + QByteArray::number(counts[i]) + "\n";
    return records;
}

TEST_P(LampCalibrationFromFile, SaysWhyAndWritesNothing) {
    writeDisplay(GetParam().records);
    const Finished run =
        acquire({"--calibrate", calibration, "--from", folder.filePath("lamp.txt")});
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.err, "halvane-acquire: " +
                           QString(GetParam().error).arg(folder.filePath("lamp.txt")) + "\n")
        << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_FALSE(QFile::exists(calibration));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LampCalibrationFromFile,
    testing::Values(
        FileCase{"DarkOnly", darkRecords(), 1, "channel 1: no lamp lines found (is the lamp on?)."},
        FileCase{"TooFewLines", fewLineRecords(), 1,
                 "channel 1: too few lamp lines could be matched; 6 are needed."},
        FileCase{"NotADisplayFileOfAverages", "0,1,2,3\n", 2,
                 "Could not read the display file \"%1\": line 4 is no record of averages (pixel "
                 "and one or two values)"},
        FileCase{"WavelengthsInsteadOfPixels", "350.0,1000.0\n", 2,
                 "Could not read the display file \"%1\": line 4 does not hold the next pixel "
                 "number"},
        FileCase{"NoRecords", "", 2,
                 "Could not read the display file \"%1\": it holds no records of averages"},
        FileCase{"OneRecordOfTwoChannels", "0,1000,1000\n", 2,
                 "Could not read the display file \"%1\": its one record holds no pixel of "
                 "either channel"},
        FileCase{"RandomPeaks", randomPeakRecords(), 1,
                 "channel 1: the best match of the lamp's lines (8 lines) gives the channel "
                 "307.914 nm to 1039.247 nm, more than 100 nm beyond the lamp's lines (365.015 nm "
                 "to 922.450 nm)."}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

} // namespace
