/*
 * Checks the values halvane-acquire computes and writes: absorbance and smoothing compared with
 * the processing library's absorbanceOf and movingAverage, JCAMP-DX files compared with the CSV of
 * the same options, value options it refuses, and the timing of --interval. csvChannels parses a
 * CSV measurement into per-channel vectors, with gaps as NaN. AcquireValues first saves a dark
 * reference in another simulator noise, zeroes it past the first three elements and saves a white
 * reference through it. AcquireJcamp can also write gaps.ref, which makes chosen elements into
 * gaps. The interval tests read the timed table's time column, and one signals a program while it
 * waits.
 */
#include "acquire/AcquireProgram.h"
#include "files/ReferenceFile.h"
#include "processing/Resampling.h"
#include "processing/SpectrumTransforms.h"
#include "support/JcampConverter.h"
#include "support/JcampReader.h"

#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

namespace {

// A CSV table's measurement as its channels' values and wavelengths; an empty value is NaN.
struct CsvChannels {
    // Two vectors, one per channel; csvChannels drops the second when the table has one channel,
    // so values.size() is the channel count, while wavelengths always keeps two.
    std::vector<std::vector<double>> values{2};
    std::vector<std::vector<double>> wavelengths{2};
};

// Empty fields become NaN so gaps compare as gaps; other fields are parsed by jcampreader::affn,
// the same number reader used for the JCAMP side.
double field(const QByteArray& text) {
    return text.isEmpty() ? std::nan("") : jcampreader::affn(text);
}

// Channel 2's rows follow channel 1's, their pixel numbers from 0 again; a gap has no value in
// either column.
CsvChannels csvChannels(const QByteArray& text) {
    // k is the channel index; it changes only from 0 to 1, so the table must hold a single
    // measurement.
    CsvChannels out;
    int k = 0;
    for (const auto& row : csvRows(text, Header)) {
        // The second pixel 0 starts channel 2. In a table of 4096 rows, rows 0 to 2047 fill
        // channel 1; row 2048 has pixel "0" while channel 1 already has values, so k becomes 1.
        if (row.value(0) == "0" && !out.values[0].empty())
            k = 1;
        // Channel 1's value sits in column 2 and channel 2's in column 3, and each row carries
        // only its own channel's value.
        out.values[k].push_back(field(row.value(2 + k)));
        // Column 1 is empty without a calibration, so wavelengths stay empty for pixel-number
        // tables.
        if (!row.value(1).isEmpty())
            out.wavelengths[k].push_back(field(row.value(1)));
    }
    // A one-channel table, such as the thermal detector's, never sets k to 1.
    if (out.values[1].empty())
        out.values.pop_back();
    return out;
}

// Values must match exactly, and NaN matches only NaN. Because ASSERT in a void helper returns
// from the helper only, the calling test goes on to its next check.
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
    // Runs without this entry use the simulator's usual noise, so passing it makes a measurement
    // differ from the one the white reference was taken in.
    const QStringList otherNoise{"HALVANE_SIM_SEED=8"};

    void SetUp() override {
        AcquireProgram::SetUp();
        // The dark reference is measured in the other noise, the same noise as the runs that
        // compare percent and absorbance.
        ASSERT_EQ(acquire({"--save-dark", file("dark.ref")}, otherNoise).status, 0);
        QList<QByteArray> lines = contentOf(file("dark.ref")).split('\n');
        // Skips the comment lines that start with '#', so first is the index of element 0's line.
        qsizetype first = 0;
        while (lines[first].startsWith('#'))
            ++first;
        // Every element from the fourth on gets 0. The loop stops before the last piece of the
        // split, which join puts back unchanged; for a file that ends in a newline, that piece is
        // the empty one after it.
        for (qsizetype i = first + 3; i + 1 < lines.size(); ++i)
            lines[i] = "0";
        writeFile(file("dark.ref"), lines.join('\n'));
        // The white reference is taken in the usual noise through the edited dark. A later run in
        // otherNoise subtracts exactly its own counts at elements 0 to 2, which gives percent 0
        // there and close to 100 elsewhere.
        const Finished white =
            acquire({"--dark", file("dark.ref"), "--save-white", file("white.ref")});
        ASSERT_EQ(white.status, 0) << white.err.toStdString();
    }

    QStringList references() const {
        return {"--dark", file("dark.ref"), "--white", file("white.ref")};
    }

    // With no --output the table goes to standard output. EXPECT rather than ASSERT, so a failed
    // run still returns its output and the caller's checks report as well.
    QByteArray csvOf(const QStringList& arguments, const QStringList& extra = {}) {
        const Finished run = acquire(arguments, extra);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return run.out;
    }
};

// Absorbance is -log10 of the percent's fraction, a gap (an empty field) where no light came.
TEST_F(AcquireValues, AbsorbanceIsOfThePercentItWouldWrite) {
    // Both runs use otherNoise, so the same three elements come out at percent 0 in each.
    const CsvChannels percent = csvChannels(csvOf(references(), otherNoise));
    const CsvChannels absorbance = csvChannels(csvOf(references() << "--absorbance", otherNoise));
    ASSERT_EQ(absorbance.values.size(), 2u);
    std::size_t gaps = 0;
    for (std::size_t k = 0; k < 2; ++k) {
        // With percent 50, for example, absorbance is -log10(0.5), about 0.301.
        expectSameValues(absorbance.values[k], absorbanceOf(percent.values[k]));
        for (std::size_t j = 0; j < percent.values[k].size(); ++j) {
            // An absorbance gap must appear exactly where percent is exactly 0, and nowhere else.
            EXPECT_EQ(std::isnan(absorbance.values[k][j]), percent.values[k][j] == 0) << j;
            gaps += std::isnan(absorbance.values[k][j]);
        }
    }
    // The three gaps are elements 0 to 2, all in channel 1, because the edited dark keeps counts
    // only there.
    EXPECT_EQ(gaps, 3u);
}

// Each channel is smoothed on its own, after absorbance.
TEST_F(AcquireValues, SmoothingIsTheMovingAverageOfEachChannel) {
    // Plain counts in the usual noise, smoothed afterwards by the test itself with a window of 25
    // for comparison.
    const CsvChannels counts = csvChannels(csvOf({}));
    const CsvChannels smoothed = csvChannels(csvOf({"--smooth", "25"}));
    ASSERT_EQ(smoothed.values.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k)
        expectSameValues(smoothed.values[k], movingAverage(counts.values[k], 25));

    // Absorbance runs without --smooth, then with --smooth 5. The second must equal movingAverage
    // applied to the first, which shows that smoothing comes after absorbance.
    const CsvChannels absorbance = csvChannels(csvOf(references() << "--absorbance", otherNoise));
    const CsvChannels both = csvChannels(csvOf(references() << "--absorbance"
                                                            << "--smooth"
                                                            << "5",
                                               otherNoise));
    for (std::size_t k = 0; k < 2; ++k)
        expectSameValues(both.values[k], movingAverage(absorbance.values[k], 5));
}

// One JCAMP case: channels is the expected channel count, and yUnits, xUnits and smoothing are the
// header values each spectrum block must carry.
struct JcampCase {
    const char* name;
    QStringList arguments;
    QStringList extra;
    std::size_t channels;
    const char* yUnits;
    const char* xUnits;
    const char* smoothing;
    // --resample's step, among the arguments; none: pixel numbers or the calibration's
    // wavelengths.
    std::optional<double> step = std::nullopt;
    // Elements whose percent is 0 (their absorbance a gap) through the dark reference gaps.ref.
    std::vector<int> gapElements = {};
};

// Runs of values between gaps.
std::size_t runsOf(const std::vector<double>& values) {
    // A run starts at each value that is not NaN and has NaN or the start before it; {1, NaN, NaN,
    // 2, 3} gives 2, and a vector of NaN only gives 0.
    std::size_t runs = 0;
    for (std::size_t j = 0; j < values.size(); ++j)
        runs += !std::isnan(values[j]) && (j == 0 || std::isnan(values[j - 1]));
    return runs;
}

class AcquireJcamp : public AcquireValues, public testing::WithParamInterface<JcampCase> {
protected:
    // A dark reference of the other noise that keeps its counts at the elements only.
    void writeGapsReference(const std::vector<int>& elements) {
        // Measured in otherNoise like dark.ref, so in an otherNoise run the kept elements cancel
        // to percent 0.
        ASSERT_EQ(acquire({"--save-dark", file("gaps.ref")}, otherNoise).status, 0);
        QList<QByteArray> lines = contentOf(file("gaps.ref")).split('\n');
        qsizetype first = 0;
        while (lines[first].startsWith('#'))
            ++first;
        // i - first is the element number, so elements lists element indices; every other count
        // becomes 0. The final piece of the split is left as it is, as in AcquireValues::SetUp.
        for (qsizetype i = first; i + 1 < lines.size(); ++i)
            if (std::find(elements.begin(), elements.end(), int(i - first)) == elements.end())
                lines[i] = "0";
        writeFile(file("gaps.ref"), lines.join('\n'));
    }
};

// The file holds what the CSV of the same options holds, read back by the standard's rules:
// wavelengths as XYPOINTS, exactly; pixel numbers, or the wavelengths' even grid (linear between
// the CSV's), as XYDATA, a block per run between gaps, whole counts exactly and other values
// within 2^-53 of the channel's largest. jcampconverter reads every XYDATA block as the standard
// does, to the last bit, and no XYPOINTS.
TEST_P(AcquireJcamp, HoldsTheCsvsValuesAndTheSettings) {
    const JcampCase& c = GetParam();
    // Only the gap cases need gaps.ref, and only they list elements.
    if (!c.gapElements.empty())
        writeGapsReference(c.gapElements);
    QStringList arguments = inFolder(c.arguments);
    // CSV output refuses --resample (see ResampledCsv), so the CSV run drops the option and its
    // value: mid(0, r) + mid(r + 2).
    const qsizetype resample = arguments.indexOf("--resample");
    const CsvChannels csv = csvChannels(
        csvOf(resample < 0 ? arguments : arguments.mid(0, resample) + arguments.mid(resample + 2),
              inFolder(c.extra)));
    const Finished run = acquire(QStringList(arguments) << "--format"
                                                        << "jcamp"
                                                        << "--output" << file("m.jdx"),
                                 inFolder(c.extra));
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // With --output given, the JCAMP file goes there and standard output stays empty.
    EXPECT_TRUE(run.out.isEmpty());
    const QByteArray text = contentOf(file("m.jdx"));
    for (const QByteArray& line : text.split('\n'))
        ASSERT_LE(line.size(), 81) << "80 characters and the CR";
    const JcampBlock jcamp = readJcamp(text);
    ASSERT_EQ(csv.values.size(), c.channels);
    const bool nm = QByteArray(c.xUnits) == "NANOMETERS";
    // Pixel numbers and resampled grids are even and written as XYDATA; wavelengths that are not
    // resampled are written as XYPOINTS.
    const bool even = !nm || c.step;
    // TRANSMITTANCE is stored as a fraction, so a CSV percent of 87.5 is expected as 0.875.
    const bool percent = QByteArray(c.yUnits) == "TRANSMITTANCE";
    std::size_t blocks = 0;
    for (std::size_t k = 0; k < c.channels; ++k) {
        std::vector<double> values = csv.values[k];
        std::vector<double> x;
        if (c.step) {
            // Each channel's CSV values are resampled linearly with the case's step, and grid.x
            // gives the grid's wavelengths.
            const EvenSamples grid = resampledLinear(csv.wavelengths[k], values, *c.step);
            values = grid.values;
            for (std::size_t i = 0; i < values.size(); ++i)
                x.push_back(grid.x(i));
        } else {
            for (std::size_t j = 0; j < values.size(); ++j)
                x.push_back(nm ? csv.wavelengths[k][j] : double(j));
        }
        std::vector<std::pair<double, double>> expected;
        double largest = 0;
        bool whole = true;
        for (std::size_t j = 0; j < values.size(); ++j) {
            // Gaps are left out of the file, so the expected points skip them too.
            if (std::isnan(values[j]))
                continue;
            expected.emplace_back(x[j], percent ? values[j] / 100.0 : values[j]);
            largest = std::max(largest, std::abs(expected.back().second));
            whole = whole && expected.back().second == std::round(expected.back().second);
        }
        // The JCAMP channel numbers start at 1.
        const std::vector<std::pair<double, double>> read = jcamp.channelPoints(int(k) + 1);
        ASSERT_EQ(read.size(), expected.size()) << "gaps left out";
        // Only values on an even grid that are not whole counts get a tolerance; if the largest is
        // 2.0, it is 2 * 2^-53, about 2.2e-16. XYPOINTS and whole counts must match exactly.
        const double tolerance = even && !whole ? largest * 0x1p-53 : 0.0;
        for (std::size_t j = 0; j < expected.size(); ++j) {
            ASSERT_EQ(read[j].first, expected[j].first) << j;
            ASSERT_LE(std::abs(read[j].second - expected[j].second), tolerance) << j;
        }
        // On an even grid each run between gaps is its own block; in pixel numbers, the gaps at
        // 300 and 301 split the channel's block in two.
        blocks += even ? runsOf(values) : 1;
    }
    const std::vector<const JcampBlock*> spectra = jcamp.spectra();
    ASSERT_EQ(spectra.size(), blocks);
    if (blocks > 1) {
        // Several blocks must be tied together as one LINK file.
        EXPECT_EQ(jcamp.value("DATA TYPE"), "LINK");
    }
    for (const JcampBlock* b : spectra) {
        EXPECT_EQ(b->value("YUNITS"), c.yUnits);
        EXPECT_EQ(b->value("XUNITS"), c.xUnits);
        EXPECT_EQ(b->value("$SMOOTHING"), c.smoothing);
        EXPECT_EQ(b->value("$RESAMPLING"), c.step ? "LINEAR INTERPOLATION" : "NONE");
        EXPECT_EQ(b->count(even ? "XYDATA" : "XYPOINTS"), 1);
        // Without --integration the file must state 1 ms.
        const qsizetype integration = c.arguments.indexOf("--integration");
        EXPECT_EQ(b->value("$INTEGRATION TIME MS"),
                  integration < 0 ? "1" : c.arguments[integration + 1].toLatin1());
        EXPECT_EQ(b->value("$DEVICE"), "Halvane Simulator");
        // Channel 1 carries the A coefficients and channel 2 the B coefficients, and only when the
        // x axis is nanometers.
        const bool first = b->value("$CHANNEL") == "1";
        EXPECT_EQ(b->value(first ? "$CALIBRATION A0" : "$CALIBRATION B0").has_value(), nm);
    }
    // The external reader checks the XYDATA blocks to the last bit; it reads no XYPOINTS.
    expectJcampconverterReadsTheXyData(file("m.jdx"));
}

// SmoothedAbsorbanceInNmWithGaps gets its three gaps from dark.ref. Only cases that resample give
// a step, and only cases that name gaps.ref list gap elements.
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
                              {"--dark", "%1/dark.ref", "--white", "%1/white.ref", "--calibration",
                               HALVANE_BIN_DIR "/calibration-halves.ini"},
                              {"HALVANE_SIM_SEED=8"},
                              2,
                              "TRANSMITTANCE",
                              "NANOMETERS",
                              "NONE"},
                    JcampCase{"PercentResampled",
                              {"--dark", "%1/dark.ref", "--white", "%1/white.ref", "--calibration",
                               HALVANE_BIN_DIR "/calibration-halves.ini", "--resample", "0.5"},
                              {"HALVANE_SIM_SEED=8"},
                              2,
                              "TRANSMITTANCE",
                              "NANOMETERS",
                              "NONE",
                              0.5},
                    JcampCase{"SmoothedAbsorbanceInNmWithGaps",
                              {"--dark", "%1/dark.ref", "--white", "%1/white.ref", "--absorbance",
                               "--smooth", "9", "--calibration",
                               HALVANE_BIN_DIR "/calibration-halves.ini"},
                              {"HALVANE_SIM_SEED=8"},
                              2,
                              "ABSORBANCE",
                              "NANOMETERS",
                              "MOVING AVERAGE 9"},
                    JcampCase{"SmoothedAbsorbanceResampledWithGaps",
                              {"--dark", "%1/gaps.ref", "--white", "%1/white.ref", "--absorbance",
                               "--smooth", "9", "--calibration",
                               HALVANE_BIN_DIR "/calibration-halves.ini", "--resample", "0.25"},
                              {"HALVANE_SIM_SEED=8"},
                              2,
                              "ABSORBANCE",
                              "NANOMETERS",
                              "MOVING AVERAGE 9",
                              0.25,
                              {0, 1, 2, 300, 1500}},
                    JcampCase{"AbsorbanceInPixelsWithGapsInside",
                              {"--dark", "%1/gaps.ref", "--white", "%1/white.ref", "--absorbance"},
                              {"HALVANE_SIM_SEED=8"},
                              2,
                              "ABSORBANCE",
                              "ARBITRARY UNITS",
                              "NONE",
                              std::nullopt,
                              {0, 1, 2, 300, 301, 1500}},
                    JcampCase{"ThermalDetectorIsOneBlock",
                              {"--integration", "3", "--thermal", "--smooth", "3"},
                              {},
                              1,
                              "ARBITRARY UNITS",
                              "ARBITRARY UNITS",
                              "MOVING AVERAGE 3"}),
    [](const testing::TestParamInfo<JcampCase>& info) { return std::string(info.param.name); });

// A calibration whose wavelengths turn back gives no even grid: refused before measuring.
TEST_F(AcquireProgram, ResampleRefusesWavelengthsThatTurnBack) {
    // Both channels get the same four values, and the expected message says they give wavelengths
    // that do not keep one direction.
    writeFile(file("turning.ini"), "500\n1\n-0.002\n0\n500\n1\n-0.002\n0\n");
    const Finished run = acquire({"--calibration", file("turning.ini"), "--format", "jcamp",
                                  "--resample", "0.5", "--output", file("out.jdx")});
    // Status 2, with the message naming the step and the calibration file.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "halvane-acquire: --resample 0.5 with the calibration \"" +
                           file("turning.ini") +
                           "\": The wavelengths neither rise nor fall throughout, so the values "
                           "have no neighbours to interpolate between on an even grid.\n");
    // Refused before measuring, so the output file never comes into being.
    EXPECT_FALSE(QFileInfo::exists(file("out.jdx")));
}

// This Refusal lives in this file's unnamed namespace, so it does not clash with the one of the
// same name in AcquireRefusalTest.cpp.
struct Refusal {
    const char* name;
    QStringList arguments;
    QString error;
};

class AcquireValueRefusal : public AcquireProgram, public testing::WithParamInterface<Refusal> {};

// --output is appended to every row, so each refusal must come before the output file is created.
TEST_P(AcquireValueRefusal, OneLineStatusTwoAndNothingWritten) {
    const Refusal& c = GetParam();
    const Finished run = acquire(QStringList(c.arguments) << "--output" << file("out"));
    EXPECT_EQ(run.status, 2);
    // The program adds the prefix and the help hint; rows hold only the middle sentence.
    EXPECT_EQ(run.err, "halvane-acquire: " + c.error + " Try 'halvane-acquire --help'.\n");
    EXPECT_FALSE(QFileInfo::exists(file("out")));
}

// AbsorbanceWithoutReferences names d.ref, relative and never created, so the refusal must come
// before any reference is read. nan and 0 are both outside 0.001 to 86400, as are fine and 0 for
// 0.001 to 100.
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
                "--interval nan is not a number of seconds from 0.001 to 86400."},
        Refusal{"ResampleWithoutCalibration",
                {"--format", "jcamp", "--resample", "0.5"},
                "--resample moves the values from the calibration's wavelengths onto an even "
                "grid; it needs --calibration."},
        Refusal{"ResampledCsv",
                {"--calibration", HALVANE_BIN_DIR "/calibration-halves.ini", "--resample", "0.5"},
                "--resample is of a JCAMP-DX file's values; it needs --format jcamp."},
        Refusal{"ResampleStepZero",
                {"--format", "jcamp", "--calibration", HALVANE_BIN_DIR "/calibration-halves.ini",
                 "--resample", "0"},
                "--resample 0 is not a step in nm from 0.001 to 100."},
        Refusal{"ResampleStepNoNumber",
                {"--format", "jcamp", "--calibration", HALVANE_BIN_DIR "/calibration-halves.ini",
                 "--resample", "fine"},
                "--resample fine is not a step in nm from 0.001 to 100."}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The header of tables that use --interval: the two columns after ch2 give each row's measurement
// index and its start time.
const QByteArray TimedHeader = "pixel,wavelength_nm,ch1,ch2,measurement,time_s";

// Measurement k starts no earlier than k intervals after the first; the table says when, in
// seconds since the first.
TEST_F(AcquireProgram, IntervalSpacesTheStartsAndTheTableSaysWhen) {
    // Three measurements, 0.4 s apart.
    const Finished run = acquire({"--count", "3", "--interval", "0.4", "--integration", "5"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const auto rows = csvRows(run.out, TimedHeader);
    ASSERT_EQ(rows.size(), 3u * 2048u);
    std::vector<double> starts;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 6) << i;
        // Row i belongs to measurement i / 2048; row 4096, for example, belongs to measurement 2.
        ASSERT_EQ(rows[i][4].toInt(), int(i / 2048)) << i;
        if (i % 2048 == 0)
            starts.push_back(jcampreader::affn(rows[i][5]));
        else
            ASSERT_EQ(rows[i][5], rows[i - 1][5]) << "one time per measurement";
    }
    EXPECT_EQ(starts[0], 0.0);
    for (std::size_t k = 1; k < starts.size(); ++k)
        EXPECT_GE(starts[k], double(k) * 0.4 - 1e-9) << k;

    const Finished series = acquire(
        {"--count", "2", "--interval", "0.2", "--format", "series", "--output", file("run.txt")});
    ASSERT_EQ(series.status, 0) << series.err.toStdString();
    // A series file counts its measurements in Scan lines and gets no time columns from
    // --interval.
    EXPECT_EQ(contentOf(file("run.txt")).count("Scan "), 2) << "a series file as ever";
}

// The starts sit on the grid of the first start plus whole intervals: none before its slot, and
// each a little after the last grid point not after it, by the timer's lateness. Starts timed
// from the one before drift, about half a millisecond a start, so over a hundred short intervals
// their place behind the last grid point sweeps the whole interval. A measurement that runs past
// its slot on a loaded machine starts the next anywhere in the interval, so most starts, not
// all, are asked to lie in the first half. Few elements keep each measurement short.
TEST_F(AcquireProgram, IntervalStartsStayOnTheGridWithoutAccumulating) {
    // Count measurements 10 ms apart, each with 16 elements.
    constexpr int Count = 100;
    constexpr std::int64_t IntervalNs = 10'000'000;
    const Finished run =
        acquire({"--count", QString::number(Count), "--interval", "0.01", "--integration", "1"},
                {"HALVANE_SIM_PIXELS=16"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const auto rows = csvRows(run.out, TimedHeader);
    ASSERT_EQ(rows.size(), std::size_t(Count) * 16);
    int nearTheirGridPoint = 0;
    for (std::int64_t k = 0; k < Count; ++k) {
        // Each measurement's first row gives its time, converted to whole nanoseconds.
        const std::int64_t startNs = std::llround(jcampreader::affn(rows[k * 16][5]) * 1e9);
        ASSERT_GE(startNs, k * IntervalNs) << "measurement " << k << " started before its slot";
        // A start at 30.4 ms for k = 3, for example, is 0.4 ms into its slot, which counts as
        // near.
        if (startNs % IntervalNs < IntervalNs / 2)
            ++nearTheirGridPoint;
    }
    // Count * 3 / 4 is 75 of the 100.
    EXPECT_GE(nearTheirGridPoint, Count * 3 / 4) << "the starts drifted off the grid";
}

// The parameter is the signal to send.
class AcquireIntervalInterrupted : public AcquireProgram,
                                   public testing::WithParamInterface<int> {};

// A signal during the wait for the next measurement ends the run at once, the file whole.
TEST_P(AcquireIntervalInterrupted, EndsTheWaitAtOnceWithTheFileWhole) {
    QProcess program;
    // A 600 s interval keeps the program waiting after its first measurement far longer than the
    // test runs.
    launch(program, {"--count", "0", "--interval", "600", "--output", file("run.csv")});
    // 2049 lines mean the header and 2048 rows, so the first measurement is in the file before the
    // signal goes; this waits at most 60 s.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return contentOf(file("run.csv")).count('\n') == 2049; }, 60000));
    ::kill(static_cast<pid_t>(program.processId()), GetParam());
    // 5 s against a 600 s wait: the signal must end the wait itself.
    ASSERT_TRUE(program.waitForFinished(5000)) << "still waiting";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    // Both signals give a normal exit with code 130, which is 128 plus SIGINT's number 2, rather
    // than death by the signal.
    EXPECT_EQ(program.exitCode(), 130);
    EXPECT_EQ(program.readAllStandardError(), "");
    const auto rows = csvRows(contentOf(file("run.csv")), TimedHeader);
    ASSERT_EQ(rows.size(), 2048u);
    // The first measurement's time is written as 0.
    EXPECT_EQ(rows.back().value(5), "0");
}

INSTANTIATE_TEST_SUITE_P(Signals, AcquireIntervalInterrupted, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                             // Names the two cases Interrupt and Terminate.
                             return std::string(info.param == SIGINT ? "Interrupt" : "Terminate");
                         });

} // namespace
