#include "files/CalibrationFile.h"
#include "processing/WavelengthCalibration.h"
#include "simulator/SimulatedOptics.h"
#include "support/CoreApp.h"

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

struct Errors {
    double largest = 0;
    double rms = 0;
};

// The written calibration against the simulator's true one, both through the program's own
// wavelength tables, over every pixel of every channel.
Errors againstTheTruth(const QString& path, SimulatorLayout layout, int pixels, BuildKind kind) {
    CalibrationCoefficients written;
    EXPECT_EQ(readCalibrationFile(path, '.', written), CalibrationReadOutcome::Read);
    const auto truth = SimulatedOptics::calibrationCoefficients(layout, pixels);
    const CalibrationCoefficients exact{{truth[0], truth[1], truth[2], truth[3]},
                                        {truth[4], truth[5], truth[6], truth[7]}};
    const bool single = layout == SimulatorLayout::Single;
    WavelengthTables fitted, expected;
    bool fittedSingle = single, expectedSingle = single;
    ComputeWavelengths(written.ch1, written.ch2, pixels, kind, fittedSingle, fitted);
    ComputeWavelengths(exact.ch1, exact.ch2, pixels, kind, expectedSingle, expected);
    const std::size_t perChannel = single ? pixels : pixels / 2;
    Errors errors;
    double squares = 0;
    std::size_t count = 0;
    for (std::size_t j = 0; j < perChannel; ++j) {
        std::vector<double> differences{fitted.Ch1Wavelengths[j] - expected.Ch1Wavelengths[j]};
        if (!single)
            differences.push_back(fitted.Ch2Wavelengths[j] - expected.Ch2Wavelengths[j]);
        for (double d : differences) {
            errors.largest = std::max(errors.largest, std::fabs(d));
            squares += d * d;
            ++count;
        }
    }
    errors.rms = std::sqrt(squares / double(count));
    return errors;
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

TEST_P(LampCalibrationFromFile, SaysWhyAndWritesNothing) {
    writeDisplay(GetParam().records);
    const Finished run =
        acquire({"--calibrate", calibration, "--from", folder.filePath("lamp.txt")});
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.err, "halvane-acquire: " +
                           QString(GetParam().error).arg(folder.filePath("lamp.txt")) + "\n");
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
                 "number"}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

} // namespace
