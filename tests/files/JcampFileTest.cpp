#include "files/JcampFile.h"

#include "processing/Resampling.h"
#include "support/JcampReader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

QDateTime sampleTime() {
    return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone(-(3 * 3600 + 30 * 60)));
}

// Values with awkward digits and a few gaps, per channel; wavelengths not evenly spaced.
struct Channels {
    std::vector<std::vector<double>> values;
    std::vector<std::vector<double>> wavelengths;
};

Channels sampleChannels(int count, JcampYUnit unit) {
    Channels c;
    for (int k = 0; k < count; ++k) {
        std::vector<double> values, wavelengths;
        for (int j = 0; j < 300; ++j) {
            double v = unit == JcampYUnit::Counts    ? 1000.0 + j * 37 + k
                       : unit == JcampYUnit::Percent ? 0.1 + j / 3.0 + k / 7.0
                                                     : -std::log10((j + 1) / 301.0) + k * 1e-17;
            if (j % 41 == 5)
                v = NaN;
            values.push_back(v);
            wavelengths.push_back(350.0 + 0.1 * j + 1e-4 * j * j + k / 3.0);
        }
        c.values.push_back(values);
        c.wavelengths.push_back(wavelengths);
    }
    return c;
}

JcampMeasurement sampleMeasurement(const Channels& c, JcampXUnit x, JcampYUnit y) {
    JcampMeasurement m;
    m.title = "Halvane Simulator";
    m.origin = "Halvane";
    m.time = sampleTime();
    m.device = "Halvane Simulator";
    m.xUnit = x;
    m.yUnit = y;
    for (std::size_t k = 0; k < c.values.size(); ++k)
        m.channels.push_back({c.values[k], c.wavelengths[k],
                              std::array<double, 4>{300.0 + double(k), 0.25, -1.5e-5, 3e-9}});
    m.integrationMs = 20;
    m.averaging = 4;
    m.trigger = "internal";
    m.darkApplied = true;
    m.whiteApplied = y != JcampYUnit::Counts;
    m.smoothing = 9;
    return m;
}

void expectLinesOfTheStandard(const QByteArray& text) {
    ASSERT_TRUE(text.endsWith("##END=\r\n"));
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        ASSERT_TRUE(line.endsWith('\r')) << "line " << i << " ends with CR LF";
        line.chop(1);
        EXPECT_LE(line.size(), 80) << line.toStdString();
        for (char c : line)
            ASSERT_TRUE(c >= 0x20 && c < 0x7f) << line.toStdString();
    }
}

enum class XForm { Pixels, Nanometres, Resampled };

struct UnitCase {
    const char* name;
    XForm x;
    JcampYUnit y;
    int channels;
};

constexpr double Step = 0.25;

// The points channel k's blocks hold, gaps left out: x as written (a pixel number, a wavelength, a
// multiple of the step) and y as the file's unit has it.
std::vector<std::pair<double, double>> expectedPoints(const Channels& data, std::size_t k, XForm x,
                                                      JcampYUnit y) {
    std::vector<double> xs;
    std::vector<double> values = data.values[k];
    if (x == XForm::Resampled) {
        const EvenSamples grid = resampledLinear(data.wavelengths[k], values, Step);
        values = grid.values;
        for (std::size_t i = 0; i < values.size(); ++i)
            xs.push_back(grid.x(i));
    } else {
        for (std::size_t j = 0; j < values.size(); ++j)
            xs.push_back(x == XForm::Nanometres ? data.wavelengths[k][j] : double(j));
    }
    std::vector<std::pair<double, double>> points;
    for (std::size_t j = 0; j < values.size(); ++j)
        if (!std::isnan(values[j]))
            points.emplace_back(xs[j], y == JcampYUnit::Percent ? values[j] / 100.0 : values[j]);
    return points;
}

class JcampFileUnits : public testing::TestWithParam<UnitCase> {};

// Every unit and layout, read back by the standard's rules. Wavelengths are XYPOINTS, each value
// exact; pixel numbers and resampled wavelengths are XYDATA, a block per run of values between
// gaps, each value within half of its block's YFACTOR, which is the coarsest power of two that
// holds the block's largest value to the last bit.
TEST_P(JcampFileUnits, ReadBackByTheStandardAsWritten) {
    const UnitCase& c = GetParam();
    const Channels data = sampleChannels(c.channels, c.y);
    JcampMeasurement m = sampleMeasurement(
        data, c.x == XForm::Pixels ? JcampXUnit::Pixels : JcampXUnit::Nanometres, c.y);
    if (c.x == XForm::Resampled)
        m.resamplingStep = Step;
    const QByteArray text = JcampText(m);
    expectLinesOfTheStandard(text);
    EXPECT_TRUE(text.startsWith("##TITLE=Halvane Simulator\r\n##JCAMP-DX=5.01\r\n"));
    const JcampBlock file = readJcamp(text);
    const bool even = c.x != XForm::Nanometres;
    const bool wholeCounts = c.y == JcampYUnit::Counts && c.x == XForm::Pixels;
    // The gaps of every 41st value cut an even channel into 9 runs.
    const std::size_t parts = even ? 9 : 1;
    const std::vector<const JcampBlock*> blocks = file.spectra();
    ASSERT_EQ(blocks.size(), parts * std::size_t(c.channels));
    if (blocks.size() == 1) {
        EXPECT_TRUE(file.blocks.empty());
        EXPECT_FALSE(file.value("BLOCK_ID"));
    } else {
        EXPECT_EQ(file.value("DATA TYPE"), "LINK");
        EXPECT_EQ(file.value("BLOCKS"), QByteArray::number(qulonglong(blocks.size())));
        EXPECT_TRUE(file.points.empty());
    }
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const JcampBlock& block = *blocks[b];
        const std::size_t k = b / parts;
        const std::string number = std::to_string(k + 1);
        EXPECT_EQ(block.value("JCAMP-DX"), "5.01");
        EXPECT_EQ(block.value("DATA TYPE"), "UV/VIS SPECTRUM");
        EXPECT_EQ(block.value("ORIGIN"), "Halvane");
        EXPECT_EQ(block.value("OWNER"), "");
        EXPECT_EQ(block.value("LONGDATE"), "2026/03/04 05:06:07 -0330");
        EXPECT_EQ(block.value("SPECTROMETER/DATA SYSTEM"), "Halvane Simulator");
        EXPECT_EQ(block.value("XUNITS"), c.x == XForm::Pixels ? "ARBITRARY UNITS" : "NANOMETERS");
        EXPECT_EQ(block.value("YUNITS"), c.y == JcampYUnit::Counts    ? "ARBITRARY UNITS"
                                         : c.y == JcampYUnit::Percent ? "TRANSMITTANCE"
                                                                      : "ABSORBANCE");
        EXPECT_EQ(block.value("$INTEGRATION TIME MS"), "20");
        EXPECT_EQ(block.value("$AVERAGING"), "4");
        EXPECT_EQ(block.value("$TRIGGER MODE"), "internal");
        EXPECT_EQ(block.value("$DEVICE"), "Halvane Simulator");
        EXPECT_EQ(block.value("$DARK APPLIED"), "YES");
        EXPECT_EQ(block.value("$WHITE APPLIED"), c.y == JcampYUnit::Counts ? "NO" : "YES");
        EXPECT_EQ(block.value("$SMOOTHING"), "MOVING AVERAGE 9");
        EXPECT_EQ(block.value("$RESAMPLING"),
                  c.x == XForm::Resampled ? "LINEAR INTERPOLATION" : "NONE");
        EXPECT_EQ(block.value("$CHANNEL")->toStdString(), number);
        EXPECT_EQ(block.value(k == 0 ? "$CALIBRATION A0" : "$CALIBRATION B0"),
                  k == 0 ? "300" : "301");
        EXPECT_EQ(block.value(k == 0 ? "$CALIBRATION A2" : "$CALIBRATION B2"), "-1.5E-05");
        std::string title = "Halvane Simulator";
        if (c.channels == 2)
            title += ", channel " + number;
        if (parts > 1)
            title += ", part " + std::to_string(b % parts + 1) + " of " + std::to_string(parts);
        EXPECT_EQ(block.value("TITLE")->toStdString(), title);
        if (blocks.size() > 1) {
            EXPECT_EQ(block.value("BLOCK_ID")->toStdString(), std::to_string(b + 1));
        }
        EXPECT_EQ(block.value("END"), "");
        EXPECT_EQ(block.count(even ? "XYDATA" : "XYPOINTS"), 1);
        EXPECT_EQ(block.value("NPOINTS")->toULongLong(), block.points.size());
        ASSERT_FALSE(block.points.empty());
        EXPECT_EQ(jcampreader::affn(*block.value("FIRSTX")), block.points.front().first);
        EXPECT_EQ(jcampreader::affn(*block.value("LASTX")), block.points.back().first);
        if (!even)
            continue;
        const double step = c.x == XForm::Resampled ? Step : 1.0;
        EXPECT_EQ(jcampreader::affn(*block.value("XFACTOR")), step);
        EXPECT_EQ(jcampreader::affn(*block.value("DELTAX")), step);
        const double yFactor = jcampreader::affn(*block.value("YFACTOR"));
        EXPECT_EQ(std::exp2(std::round(std::log2(yFactor))), yFactor) << "a power of two";
        if (wholeCounts) {
            EXPECT_EQ(yFactor, 1.0) << "whole counts as they are";
        }
    }
    // Channel by channel, block by block: each value exact, or for values XYDATA cannot hold
    // exactly beside its block's largest, within 2^-53 of that largest.
    for (std::size_t k = 0; k < std::size_t(c.channels); ++k) {
        const std::vector<std::pair<double, double>> expected = expectedPoints(data, k, c.x, c.y);
        ASSERT_EQ(file.channelPoints(int(k) + 1).size(), expected.size()) << "gaps left out";
        std::size_t j = 0;
        for (std::size_t b = k * parts; b < (k + 1) * parts; ++b) {
            const std::vector<std::pair<double, double>>& read = blocks[b]->points;
            double largest = 0;
            for (std::size_t i = 0; i < read.size(); ++i)
                largest = std::max(largest, std::abs(expected[j + i].second));
            const double tolerance = even && !wholeCounts ? largest * 0x1p-53 : 0.0;
            for (std::size_t i = 0; i < read.size(); ++i, ++j) {
                ASSERT_EQ(read[i].first, expected[j].first) << j;
                ASSERT_LE(std::abs(read[i].second - expected[j].second), tolerance) << j;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Units, JcampFileUnits,
    testing::Values(
        UnitCase{"CountsInPixels", XForm::Pixels, JcampYUnit::Counts, 1},
        UnitCase{"CountsInNm", XForm::Nanometres, JcampYUnit::Counts, 1},
        UnitCase{"CountsResampled", XForm::Resampled, JcampYUnit::Counts, 1},
        UnitCase{"PercentInPixels", XForm::Pixels, JcampYUnit::Percent, 1},
        UnitCase{"PercentInNm", XForm::Nanometres, JcampYUnit::Percent, 1},
        UnitCase{"AbsorbanceInPixels", XForm::Pixels, JcampYUnit::Absorbance, 1},
        UnitCase{"AbsorbanceResampled", XForm::Resampled, JcampYUnit::Absorbance, 1},
        UnitCase{"TwoChannelsCountsInPixels", XForm::Pixels, JcampYUnit::Counts, 2},
        UnitCase{"TwoChannelsPercentInNm", XForm::Nanometres, JcampYUnit::Percent, 2},
        UnitCase{"TwoChannelsPercentResampled", XForm::Resampled, JcampYUnit::Percent, 2},
        UnitCase{"TwoChannelsAbsorbanceInPixels", XForm::Pixels, JcampYUnit::Absorbance, 2},
        UnitCase{"TwoChannelsAbsorbanceInNm", XForm::Nanometres, JcampYUnit::Absorbance, 2}),
    [](const testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

struct OrdinateCase {
    const char* name;
    std::vector<double> values;
    // YFACTOR as written, and the values as a reader gets them: every one exact unless told.
    const char* yFactor;
    std::vector<double> read;
};

class JcampOrdinates : public testing::TestWithParam<OrdinateCase> {};

// XYDATA's ordinates are whole numbers below 2^53 times a power of two, written without a point
// or an exponent, so a reader that converts decimals digit by digit, or takes an 'E' for a SQZ
// digit, reads the same doubles as any other.
TEST_P(JcampOrdinates, AreWholeNumbersTimesAPowerOfTwo) {
    const OrdinateCase& c = GetParam();
    JcampMeasurement m;
    m.title = "t";
    m.time = sampleTime();
    m.channels.push_back({c.values, {}, std::nullopt});
    const QByteArray text = JcampText(m);
    expectLinesOfTheStandard(text);
    const JcampBlock b = readJcamp(text);
    EXPECT_EQ(b.value("YFACTOR"), c.yFactor);
    const QByteArray table = text.mid(text.indexOf("##XYDATA=(X++(Y..Y))\r\n") + 22);
    for (const QByteArray& line : table.left(table.indexOf("##")).split('\n'))
        for (char ch : line)
            ASSERT_TRUE(ch == ' ' || ch == '-' || ch == '\r' || (ch >= '0' && ch <= '9'))
                << line.toStdString();
    ASSERT_EQ(b.points.size(), c.read.size());
    for (std::size_t i = 0; i < c.read.size(); ++i)
        EXPECT_EQ(b.points[i].second, c.read[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Values, JcampOrdinates,
    testing::Values(
        OrdinateCase{"CountsAsTheyAre", {1000, 65535, 0, -3}, "1", {1000, 65535, 0, -3}},
        OrdinateCase{"QuartersInQuarters", {1000.25, 3.5, -0.75}, "0.25", {1000.25, 3.5, -0.75}},
        // 0.1 has bits down to 2^-56; 100's 53 bits end at 2^-46, where 0.1 is rounded:
        // 0.1 * 2^46 = 7036874417766.4. Values beyond 2^53 take a factor above 1.
        OrdinateCase{"SmallBesideLargeRoundedToTheLargestsLastBit",
                     {100, 0.1},
                     "1.4210854715202004E-14",
                     {100, 7036874417766 * 0x1p-46}},
        OrdinateCase{"HugeValuesExact",
                     {0x1p1000, -0x1.8p999},
                     "2.379227053564453E+285",
                     {0x1p1000, -0x1.8p999}},
        OrdinateCase{"TheSmallestDoubleExact", {5e-324, 0}, "5E-324", {5e-324, 0}},
        OrdinateCase{"ZerosOnly", {0, 0}, "1", {0, 0}}),
    [](const testing::TestParamInfo<OrdinateCase>& info) { return std::string(info.param.name); });

// A gap ends an even block: the values before and after it are blocks of their own, titled by
// their part, each with its own first x; gaps at the ends make none.
TEST(JcampFileText, GapsCutEvenValuesIntoParts) {
    const std::vector<double> values{NaN, 1, 2, NaN, NaN, 3, NaN};
    const std::vector<double> whole{4, 5};
    JcampMeasurement m;
    m.title = "t";
    m.time = sampleTime();
    m.channels.push_back({values, {}, std::nullopt});
    m.channels.push_back({whole, {}, std::nullopt});
    const QByteArray text = JcampText(m);
    expectLinesOfTheStandard(text);
    const JcampBlock file = readJcamp(text);
    EXPECT_EQ(file.value("BLOCKS"), "3");
    ASSERT_EQ(file.blocks.size(), 3u);
    EXPECT_EQ(file.blocks[0].value("TITLE"), "t, channel 1, part 1 of 2");
    EXPECT_EQ(file.blocks[1].value("TITLE"), "t, channel 1, part 2 of 2");
    EXPECT_EQ(file.blocks[2].value("TITLE"), "t, channel 2");
    using Points = std::vector<std::pair<double, double>>;
    EXPECT_EQ(file.blocks[0].points, (Points{{1, 1}, {2, 2}}));
    EXPECT_EQ(file.blocks[1].points, (Points{{5, 3}}));
    EXPECT_EQ(file.blocks[1].value("FIRSTX"), "5");
    EXPECT_EQ(file.blocks[1].value("NPOINTS"), "1");
    EXPECT_EQ(file.blocks[2].points, (Points{{0, 4}, {1, 5}}));
    EXPECT_TRUE(text.contains("##XYDATA=(X++(Y..Y))\r\n5 3\r\n##END="));
}

// A long even block runs over lines of at most 80 characters, each starting with the x of its
// first value in XFACTOR's units, no value repeated from the line before.
TEST(JcampFileText, EvenLinesStartWithTheirXCheck) {
    std::vector<double> values;
    for (int j = 0; j < 200; ++j)
        values.push_back(60000 + j);
    JcampMeasurement m;
    m.title = "t";
    m.time = sampleTime();
    m.channels.push_back({values, {}, std::nullopt});
    const QByteArray text = JcampText(m);
    expectLinesOfTheStandard(text);
    const QByteArray table = text.mid(text.indexOf("##XYDATA=(X++(Y..Y))\r\n") + 22);
    const QList<QByteArray> lines = table.left(table.indexOf("##END")).trimmed().split('\n');
    ASSERT_GT(lines.size(), 1);
    qsizetype count = 0;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        EXPECT_EQ(fields[0].toLongLong(), count) << line.toStdString();
        EXPECT_EQ(fields[1].toLongLong(), 60000 + count) << line.toStdString();
        count += fields.size() - 1;
    }
    EXPECT_EQ(count, 200);
}

// Uneven wavelengths resampled: each grid point is a multiple of the step within the channel's
// range, XFACTOR the step and each line's X check the multiple's index; values on a straight line
// stay on it.
TEST(JcampFileText, ResampledWavelengthsAreTheStepsMultiples) {
    std::vector<double> wavelengths, values;
    for (int j = 0; j < 100; ++j) {
        wavelengths.push_back(400.3 + 0.7 * j + 0.002 * j * j);
        values.push_back(3.0 - 0.01 * wavelengths.back());
    }
    JcampMeasurement m;
    m.title = "t";
    m.time = sampleTime();
    m.xUnit = JcampXUnit::Nanometres;
    m.yUnit = JcampYUnit::Absorbance;
    m.channels.push_back({values, wavelengths, std::nullopt});
    m.resamplingStep = 0.5;
    const QByteArray text = JcampText(m);
    expectLinesOfTheStandard(text);
    const JcampBlock b = readJcamp(text);
    EXPECT_EQ(b.value("XFACTOR"), "0.5");
    EXPECT_EQ(b.value("DELTAX"), "0.5");
    EXPECT_EQ(b.value("FIRSTX"), "400.5");
    EXPECT_EQ(b.value("LASTX"), "489");
    EXPECT_EQ(b.value("NPOINTS"), "178");
    EXPECT_TRUE(text.contains("##XYDATA=(X++(Y..Y))\r\n801 "));
    ASSERT_EQ(b.points.size(), 178u);
    for (std::size_t i = 0; i < b.points.size(); ++i) {
        EXPECT_EQ(b.points[i].first, 400.5 + 0.5 * double(i)) << i;
        EXPECT_NEAR(b.points[i].second, 3.0 - 0.01 * b.points[i].first, 1e-12) << i;
    }
}

// Settings a file read does not tell are left out rather than guessed; a block of gaps only has
// no first and last x.
TEST(JcampFileText, UnknownSettingsAndAllGapsAreLeftOut) {
    const std::vector<double> gaps(5, NaN);
    JcampMeasurement m;
    m.title = "read back";
    m.time = sampleTime();
    m.channels.push_back({gaps, {}, std::nullopt});
    const QByteArray text = JcampText(m);
    expectLinesOfTheStandard(text);
    const JcampBlock b = readJcamp(text);
    EXPECT_EQ(b.value("NPOINTS"), "0");
    EXPECT_TRUE(b.points.empty());
    for (const char* label :
         {"FIRSTX", "LASTX", "$INTEGRATION TIME MS", "$AVERAGING", "$TRIGGER MODE", "$DARK APPLIED",
          "$WHITE APPLIED", "$CALIBRATION A0"})
        EXPECT_FALSE(b.value(label)) << label;
    EXPECT_EQ(b.value("$SMOOTHING"), "NONE");
    EXPECT_EQ(b.count("XYPOINTS"), 1);
}

// A device's name of any length and alphabet keeps every line printable ASCII within 80
// characters, and cannot start a comment.
TEST(JcampFileText, LongAndForeignTextsStayWithinTheLines) {
    const std::vector<double> values{1, 2};
    JcampMeasurement m;
    m.title = QString(120, QChar(u'ü'));
    m.device = QStringLiteral("Spektrometer $$ mit \x1b[31m Namen ") + QString(200, 'x');
    m.time = sampleTime();
    m.channels.push_back({values, {}, std::nullopt});
    m.channels.push_back({values, {}, std::nullopt});
    const QByteArray text = JcampText(m);
    expectLinesOfTheStandard(text);
    const JcampBlock file = readJcamp(text);
    ASSERT_EQ(file.blocks.size(), 2u);
    EXPECT_TRUE(file.blocks[1].value("TITLE")->endsWith("??, channel 2"));
    EXPECT_TRUE(file.blocks[0].value("$DEVICE")->startsWith("Spektrometer $ mit ?[31m Namen xx"));
    EXPECT_EQ(file.blocks[0].points.size(), 2u);
}

TEST(JcampFileText, NoChannelTooManyTooFewWavelengthsOrNoGridAreRefused) {
    const std::vector<double> values{1, 2, 3};
    const std::vector<double> short_{500, 501};
    const std::vector<double> turning{500, 502, 501};
    JcampMeasurement m;
    EXPECT_THROW(JcampText(m), std::invalid_argument);
    m.channels.assign(3, JcampChannel{values, values, std::nullopt});
    EXPECT_THROW(JcampText(m), std::invalid_argument);
    m.channels.assign(1, JcampChannel{values, values, std::nullopt});
    m.resamplingStep = 1.0;
    EXPECT_THROW(JcampText(m), std::invalid_argument) << "pixel numbers are even already";
    m.xUnit = JcampXUnit::Nanometres;
    m.channels.assign(1, JcampChannel{values, turning, std::nullopt});
    EXPECT_THROW(JcampText(m), std::invalid_argument);
    m.channels.assign(1, JcampChannel{values, values, std::nullopt});
    m.resamplingStep = 0.0;
    EXPECT_THROW(JcampText(m), std::invalid_argument);
    m.resamplingStep.reset();
    m.channels.assign(1, JcampChannel{values, short_, std::nullopt});
    EXPECT_THROW(JcampText(m), std::invalid_argument);
}

// The file is replaced only once it is whole; one that cannot be written says why and leaves
// what was there.
TEST(JcampFileWrite, ReplacesTheFileWholeOrNotAtAll) {
    QTemporaryDir folder;
    const QString path = folder.filePath("spectrum.jdx");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old data\n");
    }
    const std::vector<double> values{1.5, 2.5};
    JcampMeasurement m;
    m.title = "t";
    m.time = sampleTime();
    m.channels.push_back({values, {}, std::nullopt});
    writeJcampFile(path, m);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), JcampText(m));

    try {
        writeJcampFile(folder.path(), m);
        FAIL() << "a folder is no file";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Could not write the JCAMP-DX file \"" +
                                                 folder.path().toStdString() +
                                                 "\": it is not a regular file");
    }
    EXPECT_THROW(writeJcampFile(folder.filePath("none/spectrum.jdx"), m), std::runtime_error);
}

} // namespace
