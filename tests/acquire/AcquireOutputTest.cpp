#include "acquire/AcquireProgram.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct WhiteFile {
    const char* name;
    QByteArray value; // of every element
};

class AcquireWhiteFile : public AcquireProgram, public testing::WithParamInterface<WhiteFile> {};

// A white reference from a file has the floor of one the program saves itself, 0.01, where its
// light ends (here over the second half of the elements): percent is finite there.
TEST_P(AcquireWhiteFile, HasTheFloorOfASavedOne) {
    writeFile(file("white.ref"), "# white\n" + QByteArray("1000\n").repeated(1024) +
                                     (GetParam().value + '\n').repeated(1024));
    const Finished raw = acquire({});
    const Finished percent = acquire({"--white", file("white.ref")});
    ASSERT_EQ(percent.status, 0) << percent.err.toStdString();
    EXPECT_FALSE(percent.out.contains("inf"));
    EXPECT_FALSE(percent.out.contains("nan"));
    const std::vector<double> counts = csvValues(raw.out);
    const std::vector<double> values = csvValues(percent.out);
    ASSERT_EQ(values.size(), 2048u);
    ASSERT_EQ(counts.size(), 2048u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_TRUE(std::isfinite(values[i])) << i;
        ASSERT_DOUBLE_EQ(values[i], counts[i] / (i < 1024 ? 1000 : 0.01) * 100) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, AcquireWhiteFile,
    testing::Values(WhiteFile{"Zero", "0"}, WhiteFile{"SmallestDouble", "5e-324"},
                    WhiteFile{"BelowTheFloor", "0.001"}, WhiteFile{"Negative", "-250"}),
    [](const testing::TestParamInfo<WhiteFile>& info) { return std::string(info.param.name); });

struct Printed {
    const char* name;
    QStringList arguments; // %1 the temporary folder
    QStringList environment;
    bool toFullDevice; // standard output is /dev/full
    int status;
    QString error;      // the whole of standard error
    QString shown = {}; // in standard output, its blanks and line ends as single blanks
};

class AcquirePrinted : public AcquireProgram, public testing::WithParamInterface<Printed> {};

// What goes to standard output through the C library (the help, the device list, the
// calibration report) fails the program when it cannot be written.
TEST_P(AcquirePrinted, OnStandardOutput) {
    const Printed& c = GetParam();
    QProcess program;
    if (c.toFullDevice)
        program.setStandardOutputFile("/dev/full");
    launch(program, inFolder(c.arguments), c.environment);
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.status);
    EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardError()), c.error);
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput()).simplified();
    EXPECT_TRUE(out.contains(c.shown)) << out.toStdString();
}

const QString FullDevice =
    QStringLiteral("halvane-acquire: cannot write standard output: No space left on device\n");

INSTANTIATE_TEST_SUITE_P(
    Cases, AcquirePrinted,
    testing::Values(
        Printed{"HelpNamesTheAveragingBound",
                {"--help"},
                {},
                false,
                0,
                "",
                "averaging x elements at most 2^26 (32768 for 2048 elements)"},
        Printed{"HelpToAFullDevice", {"--help"}, {}, true, 1, FullDevice},
        Printed{"VersionToAFullDevice", {"--version"}, {}, true, 1, FullDevice},
        Printed{"DeviceListToAFullDevice", {"--list"}, {}, true, 1, FullDevice},
        // The lamp at seed 5 and 10 ms calibrates; the file is written, its report is not.
        Printed{"CalibrationReportToAFullDevice",
                {"--integration", "10", "--calibrate", "%1/calibration.ini"},
                {"HALVANE_SIM_SEED=5"},
                true,
                1,
                FullDevice}),
    [](const testing::TestParamInfo<Printed>& info) { return std::string(info.param.name); });

} // namespace
