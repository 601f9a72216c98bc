#include "acquire/AcquireProgram.h"
#include "files/ReferenceFile.h"
#include "processing/SpectrumTransforms.h"
#include "support/JcampReader.h"

#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

namespace {

// A CSV table's measurement as its channels' values and wavelengths; an empty value is NaN.
struct CsvChannels {
    std::vector<std::vector<double>> values{2};
    std::vector<std::vector<double>> wavelengths{2};
};

double field(const QByteArray& text) {
    return text.isEmpty() ? std::nan("") : jcampreader::affn(text);
}

CsvChannels csvChannels(const QByteArray& text) {
    CsvChannels out;
    for (const auto& row : csvRows(text, Header)) {
        const int k = row.value(2).isEmpty() && !row.value(3).isEmpty() ? 1 : 0;
        out.values[k].push_back(field(row.value(2 + k)));
        if (!row.value(1).isEmpty())
            out.wavelengths[k].push_back(field(row.value(1)));
    }
    if (out.values[1].empty())
        out.values.pop_back();
    return out;
}

void expectSameValues(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::isnan(expected[i]))
            ASSERT_TRUE(std::isnan(actual[i])) << i;
        else
            ASSERT_EQ(actual[i], expected[i]) << i;
    }
}

// References for percent near 100: the white reference of one noise, measured with another. The
// dark reference of the first three elements is their counts in that other noise, so percent is
// 0 there, as where no light comes through.
class AcquireValues : public AcquireProgram {
protected:
    const QStringList otherNoise{"HALVANE_SIM_SEED=8"};

    void SetUp() override {
        AcquireProgram::SetUp();
        ASSERT_EQ(acquire({"--save-dark", file("dark.ref")}, otherNoise).status, 0);
        QList<QByteArray> lines = contentOf(file("dark.ref")).split('\n');
        for (qsizetype i = 4; i + 1 < lines.size(); ++i)
            lines[i] = "0";
        writeFile(file("dark.ref"), lines.join('\n'));
        const Finished white =
            acquire({"--dark", file("dark.ref"), "--save-white", file("white.ref")});
        ASSERT_EQ(white.status, 0) << white.err.toStdString();
    }

    QStringList references() const {
        return {"--dark", file("dark.ref"), "--white", file("white.ref")};
    }

    QByteArray csvOf(const QStringList& arguments, const QStringList& extra = {}) {
        const Finished run = acquire(arguments, extra);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return run.out;
    }
};

// Absorbance is -log10 of the percent's fraction, a gap (an empty field) where no light came.
TEST_F(AcquireValues, AbsorbanceIsOfThePercentItWouldWrite) {
    const CsvChannels percent = csvChannels(csvOf(references(), otherNoise));
    const CsvChannels absorbance = csvChannels(csvOf(references() << "--absorbance", otherNoise));
    ASSERT_EQ(absorbance.values.size(), 2u);
    std::size_t gaps = 0;
    for (std::size_t k = 0; k < 2; ++k) {
        expectSameValues(absorbance.values[k], absorbanceOf(percent.values[k]));
        for (std::size_t j = 0; j < percent.values[k].size(); ++j) {
            EXPECT_EQ(std::isnan(absorbance.values[k][j]), percent.values[k][j] == 0) << j;
            gaps += std::isnan(absorbance.values[k][j]);
        }
    }
    EXPECT_EQ(gaps, 3u);
}

// Each channel is smoothed on its own, after absorbance.
TEST_F(AcquireValues, SmoothingIsTheMovingAverageOfEachChannel) {
    const CsvChannels counts = csvChannels(csvOf({}));
    const CsvChannels smoothed = csvChannels(csvOf({"--smooth", "25"}));
    ASSERT_EQ(smoothed.values.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k)
        expectSameValues(smoothed.values[k], movingAverage(counts.values[k], 25));

    const CsvChannels absorbance = csvChannels(csvOf(references() << "--absorbance", otherNoise));
    const CsvChannels both = csvChannels(csvOf(references() << "--absorbance"
                                                            << "--smooth"
                                                            << "5",
                                               otherNoise));
    for (std::size_t k = 0; k < 2; ++k)
        expectSameValues(both.values[k], movingAverage(absorbance.values[k], 5));
}

struct JcampCase {
    const char* name;
    QStringList arguments;
    QStringList extra;
    std::size_t channels;
    const char* yUnits;
    const char* xUnits;
    const char* smoothing;
};

class AcquireJcamp : public AcquireValues, public testing::WithParamInterface<JcampCase> {};

// The file holds what the CSV of the same options holds, read back by the standard's rules.
TEST_P(AcquireJcamp, HoldsTheCsvsValuesAndTheSettings) {
    const JcampCase& c = GetParam();
    const QStringList arguments = inFolder(c.arguments);
    const CsvChannels csv = csvChannels(csvOf(arguments, inFolder(c.extra)));
    const Finished run = acquire(QStringList(arguments) << "--format"
                                                        << "jcamp"
                                                        << "--output" << file("m.jdx"),
                                 inFolder(c.extra));
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    const QByteArray text = contentOf(file("m.jdx"));
    for (const QByteArray& line : text.split('\n'))
        ASSERT_LE(line.size(), 81) << "80 characters and the CR";
    const JcampBlock jcamp = readJcamp(text);
    if (c.channels == 2) {
        EXPECT_EQ(jcamp.value("DATA TYPE"), "LINK");
        ASSERT_EQ(jcamp.blocks.size(), 2u);
    }
    const std::vector<const JcampBlock*> blocks = jcamp.spectra();
    ASSERT_EQ(csv.values.size(), c.channels);
    for (std::size_t k = 0; k < c.channels; ++k) {
        const JcampBlock& b = *blocks[k];
        EXPECT_EQ(b.value("YUNITS"), c.yUnits);
        EXPECT_EQ(b.value("XUNITS"), c.xUnits);
        EXPECT_EQ(b.value("$SMOOTHING"), c.smoothing);
        EXPECT_EQ(b.value("$INTEGRATION TIME MS"), "3");
        EXPECT_EQ(b.value("$DEVICE"), "Halvane Simulator");
        const bool percent = QByteArray(c.yUnits) == "TRANSMITTANCE";
        std::vector<std::pair<double, double>> expected;
        for (std::size_t j = 0; j < csv.values[k].size(); ++j) {
            const double y = csv.values[k][j];
            if (std::isnan(y))
                continue;
            const bool nm = !csv.wavelengths[k].empty();
            expected.emplace_back(nm ? csv.wavelengths[k][j] : double(j), percent ? y / 100.0 : y);
        }
        ASSERT_EQ(b.points, expected);
        EXPECT_EQ(b.value("NPOINTS")->toULongLong(), expected.size());
        EXPECT_EQ(b.value(k == 0 ? "$CALIBRATION A0" : "$CALIBRATION B0").has_value(),
                  QByteArray(c.xUnits) == "NANOMETERS");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Units, AcquireJcamp,
    testing::Values(JcampCase{"CountsInPixelsTwoChannels",
                              {"--integration", "3"},
                              {},
                              2,
                              "ARBITRARY UNITS",
                              "ARBITRARY UNITS",
                              "NONE"},
                    JcampCase{"PercentInNm",
                              {"--integration", "3", "--dark", "%1/dark.ref", "--white",
                               "%1/white.ref", "--calibration",
                               HALVANE_BIN_DIR "/calibration-halves.ini"},
                              {"HALVANE_SIM_SEED=8"},
                              2,
                              "TRANSMITTANCE",
                              "NANOMETERS",
                              "NONE"},
                    JcampCase{"SmoothedAbsorbanceInNmWithGaps",
                              {"--integration", "3", "--dark", "%1/dark.ref", "--white",
                               "%1/white.ref", "--absorbance", "--smooth", "9", "--calibration",
                               HALVANE_BIN_DIR "/calibration-halves.ini"},
                              {"HALVANE_SIM_SEED=8"},
                              2,
                              "ABSORBANCE",
                              "NANOMETERS",
                              "MOVING AVERAGE 9"},
                    JcampCase{"ThermalDetectorIsOneBlock",
                              {"--integration", "3", "--thermal", "--smooth", "3"},
                              {},
                              1,
                              "ARBITRARY UNITS",
                              "ARBITRARY UNITS",
                              "MOVING AVERAGE 3"}),
    [](const testing::TestParamInfo<JcampCase>& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    QStringList arguments;
    QString error;
};

class AcquireValueRefusal : public AcquireProgram, public testing::WithParamInterface<Refusal> {};

TEST_P(AcquireValueRefusal, OneLineStatusTwoAndNothingWritten) {
    const Refusal& c = GetParam();
    const Finished run = acquire(QStringList(c.arguments) << "--output" << file("out"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "halvane-acquire: " + c.error + " Try 'halvane-acquire --help'.\n");
    EXPECT_FALSE(QFileInfo::exists(file("out")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AcquireValueRefusal,
    testing::Values(
        Refusal{"AbsorbanceWithoutReferences",
                {"--absorbance", "--dark", "d.ref"},
                "--absorbance needs --dark and --white: it is of the fraction of the white "
                "reference's light that came through."},
        Refusal{"AbsorbanceInADisplayFile",
                {"--absorbance", "--format", "single"},
                "--absorbance is written as --format csv or jcamp; a display or series file "
                "holds what the windows show."},
        Refusal{"SmoothedReference",
                {"--smooth", "5", "--save-dark", "d.ref"},
                "--smooth changes the values written; a reference or a calibration takes the "
                "counts."},
        Refusal{"SmoothingNotOffered", {"--smooth", "7"}, "--smooth 7 is none of 3, 5, 9, 15, 25."},
        Refusal{
            "SmoothingNoNumber", {"--smooth", "five"}, "--smooth five is none of 3, 5, 9, 15, 25."},
        Refusal{"JcampOfSeveral",
                {"--format", "jcamp", "--count", "2"},
                "--count 2: a JCAMP-DX file holds one measurement; several go to --format csv "
                "or series."},
        Refusal{"IntervalOfOne",
                {"--interval", "5"},
                "--interval is the time between the starts of measurements; it needs --count "
                "other than 1."},
        Refusal{"IntervalZero",
                {"--interval", "0", "--count", "3"},
                "--interval 0 is not a number of seconds from 0.001 to 86400."},
        Refusal{"IntervalNoNumber",
                {"--interval", "nan", "--count", "3"},
                "--interval nan is not a number of seconds from 0.001 to 86400."}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

const QByteArray TimedHeader = "pixel,wavelength_nm,ch1,ch2,measurement,time_s";

// Each measurement starts at least the interval after the one before it started; the table
// says when, in seconds since the first.
TEST_F(AcquireProgram, IntervalSpacesTheStartsAndTheTableSaysWhen) {
    const Finished run = acquire({"--count", "3", "--interval", "0.4", "--integration", "5"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const auto rows = csvRows(run.out, TimedHeader);
    ASSERT_EQ(rows.size(), 3u * 2048u);
    std::vector<double> starts;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 6) << i;
        ASSERT_EQ(rows[i][4].toInt(), int(i / 2048)) << i;
        if (i % 2048 == 0)
            starts.push_back(jcampreader::affn(rows[i][5]));
        else
            ASSERT_EQ(rows[i][5], rows[i - 1][5]) << "one time per measurement";
    }
    EXPECT_EQ(starts[0], 0.0);
    for (std::size_t k = 1; k < starts.size(); ++k)
        EXPECT_GE(starts[k] - starts[k - 1], 0.4 - 1e-9) << k;

    const Finished series = acquire(
        {"--count", "2", "--interval", "0.2", "--format", "series", "--output", file("run.txt")});
    ASSERT_EQ(series.status, 0) << series.err.toStdString();
    EXPECT_EQ(contentOf(file("run.txt")).count("Scan "), 2) << "a series file as ever";
}

class AcquireIntervalInterrupted : public AcquireProgram,
                                   public testing::WithParamInterface<int> {};

// A signal during the wait for the next measurement ends the run at once, the file whole.
TEST_P(AcquireIntervalInterrupted, EndsTheWaitAtOnceWithTheFileWhole) {
    QProcess program;
    launch(program, {"--count", "0", "--interval", "600", "--output", file("run.csv")});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return contentOf(file("run.csv")).count('\n') == 2049; }, 60000));
    ::kill(static_cast<pid_t>(program.processId()), GetParam());
    ASSERT_TRUE(program.waitForFinished(5000)) << "still waiting";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 130);
    EXPECT_EQ(program.readAllStandardError(), "");
    const auto rows = csvRows(contentOf(file("run.csv")), TimedHeader);
    ASSERT_EQ(rows.size(), 2048u);
    EXPECT_EQ(rows.back().value(5), "0");
}

INSTANTIATE_TEST_SUITE_P(Signals, AcquireIntervalInterrupted, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "Interrupt" : "Terminate");
                         });

} // namespace
