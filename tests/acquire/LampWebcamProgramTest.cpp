#include "acquire/AcquireProgram.h"
#include "acquire/OneChannelCalibrationCheck.h"
#include "support/SyntheticLamp.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A webcam's spectrum saved as a display file of one channel, as the windowed programs save one.
QByteArray displayFileOf(const Synthetic& s) {
    QByteArray text =
        "Single\r\n" + QByteArray::number(qsizetype(s.counts.size())) + "\r\nScan 0,   \r\n";
    for (std::size_t i = 0; i < s.counts.size(); ++i)
        text += QByteArray::number(qsizetype(i)) + "," + QByteArray::number(s.counts[i]) + "\r\n";
    return text;
}

struct ProgramCase {
    const char* name;
    const char* lamp;
    const std::vector<Line>* lines;
    WebcamView view;
    double width;
    QStringList options;
};

class WebcamLampProgram : public AcquireProgram, public testing::WithParamInterface<ProgramCase> {};

// halvane-acquire --calibrate --lamp --from as a user runs it on a saved webcam spectrum: the
// file it writes, through the program's own calibration reader and wavelength table, is within
// 0.3 nm of the truth between the outermost lines its report names.
TEST_P(WebcamLampProgram, WritesTheCalibrationBetweenTheOutermostLines) {
    const ProgramCase& c = GetParam();
    const Synthetic s = webcamSpectrum(c.view, *c.lines, c.width, 5);
    writeFile(file("lamp.txt"), displayFileOf(s));
    const Finished run = acquire(QStringList{"--calibrate", file("calibration.ini"), "--lamp",
                                             c.lamp, "--from", file("lamp.txt")} +
                                 c.options);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const auto error =
        oneChannelCalibrationError(run.out, file("calibration.ini"), c.view.columns, s.wavelength);
    ASSERT_TRUE(error);
    std::printf("%s: largest error %.3f nm over pixels %.1f to %.1f\n", c.name, error->worst,
                error->firstPixel, error->lastPixel);
    EXPECT_LE(error->worst, 0.3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebcamLampProgram,
    testing::Values(
        ProgramCase{
            "Fluorescent640Rising", "fluorescent", &FluorescentLamp, {640, 2, 550, false}, 3.5, {}},
        // The thermal build's one channel, as a webcam has.
        ProgramCase{"Neon1280Falling", "neon", &NeonLamp, {1280, 3, 660, true}, 2, {"--thermal"}}),
    [](const testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

// Neon lines 3.5 nm wide blend: refused with the reason on one line, status 1, no file written.
TEST_F(WebcamLampProgram, BlendedNeonLinesAreRefused) {
    writeFile(file("lamp.txt"),
              displayFileOf(webcamSpectrum({640, 1, 660, false}, NeonLamp, 3.5, 5)));
    const Finished run = acquire(
        {"--calibrate", file("calibration.ini"), "--lamp", "neon", "--from", file("lamp.txt")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith("halvane-acquire: channel 1: the best match of the lamp's "))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("a neon lamp's lines blend when wider than 1.8 nm"))
        << run.err.toStdString();
    EXPECT_EQ(run.err.count('\n'), 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_FALSE(QFile::exists(file("calibration.ini")));
}

struct UsageCase {
    const char* name;
    QStringList arguments;
    QString error;
};

class WebcamLampUsage : public AcquireProgram, public testing::WithParamInterface<UsageCase> {};

// A lamp the program does not know, or a lamp with nothing to calibrate: one line, status 2,
// nothing measured or written.
TEST_P(WebcamLampUsage, IsAUsageError) {
    const Finished run = acquire(inFolder(GetParam().arguments));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "halvane-acquire: " + GetParam().error + " Try 'halvane-acquire --help'.\n");
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_FALSE(QFile::exists(file("calibration.ini")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebcamLampUsage,
    testing::Values(UsageCase{"UnknownLamp",
                              {"--calibrate", "%1/calibration.ini", "--lamp", "sodium"},
                              "--lamp sodium is none of hg-ar, fluorescent, neon."},
                    UsageCase{
                        "LampWithoutCalibrate", {"--lamp", "neon"}, "--lamp needs --calibrate."}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

} // namespace
