#include "files/JcampFile.h"

#include "support/JcampReader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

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

struct UnitCase {
    const char* name;
    JcampXUnit x;
    JcampYUnit y;
    int channels;
};

class JcampFileUnits : public testing::TestWithParam<UnitCase> {};

// Every unit and layout, read back by the standard's rules: each value exactly, gaps left out.
TEST_P(JcampFileUnits, ReadBackByTheStandardAsWritten) {
    const UnitCase& c = GetParam();
    const Channels data = sampleChannels(c.channels, c.y);
    const QByteArray text = JcampText(sampleMeasurement(data, c.x, c.y));
    expectLinesOfTheStandard(text);
    EXPECT_TRUE(text.startsWith("##TITLE=Halvane Simulator\r\n##JCAMP-DX=5.01\r\n"));
    const JcampBlock file = readJcamp(text);

    if (c.channels == 1) {
        EXPECT_TRUE(file.blocks.empty());
        EXPECT_FALSE(file.value("BLOCK_ID"));
    } else {
        EXPECT_EQ(file.value("DATA TYPE"), "LINK");
        EXPECT_EQ(file.value("BLOCKS"), "2");
        EXPECT_TRUE(file.points.empty());
        ASSERT_EQ(file.blocks.size(), 2u);
    }
    const std::vector<const JcampBlock*> blocks = file.spectra();
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const JcampBlock& b = *blocks[k];
        const std::string number = std::to_string(k + 1);
        EXPECT_EQ(b.value("JCAMP-DX"), "5.01");
        EXPECT_EQ(b.value("DATA TYPE"), "UV/VIS SPECTRUM");
        EXPECT_EQ(b.value("ORIGIN"), "Halvane");
        EXPECT_EQ(b.value("OWNER"), "");
        EXPECT_EQ(b.value("LONGDATE"), "2026/03/04 05:06:07 -0330");
        EXPECT_EQ(b.value("SPECTROMETER/DATA SYSTEM"), "Halvane Simulator");
        EXPECT_EQ(b.value("XUNITS"),
                  c.x == JcampXUnit::Nanometres ? "NANOMETERS" : "ARBITRARY UNITS");
        EXPECT_EQ(b.value("YUNITS"), c.y == JcampYUnit::Counts    ? "ARBITRARY UNITS"
                                     : c.y == JcampYUnit::Percent ? "TRANSMITTANCE"
                                                                  : "ABSORBANCE");
        EXPECT_EQ(b.value("$INTEGRATION TIME MS"), "20");
        EXPECT_EQ(b.value("$AVERAGING"), "4");
        EXPECT_EQ(b.value("$TRIGGER MODE"), "internal");
        EXPECT_EQ(b.value("$DEVICE"), "Halvane Simulator");
        EXPECT_EQ(b.value("$DARK APPLIED"), "YES");
        EXPECT_EQ(b.value("$WHITE APPLIED"), c.y == JcampYUnit::Counts ? "NO" : "YES");
        EXPECT_EQ(b.value("$SMOOTHING"), "MOVING AVERAGE 9");
        EXPECT_EQ(b.value("$CHANNEL")->toStdString(), number);
        EXPECT_EQ(b.value(k == 0 ? "$CALIBRATION A0" : "$CALIBRATION B0"), k == 0 ? "300" : "301");
        EXPECT_EQ(b.value(k == 0 ? "$CALIBRATION A2" : "$CALIBRATION B2"), "-1.5E-05");
        if (c.channels == 2) {
            EXPECT_EQ(b.value("BLOCK_ID")->toStdString(), number);
            EXPECT_EQ(b.value("TITLE")->toStdString(), "Halvane Simulator, channel " + number);
        }
        EXPECT_EQ(b.value("END"), "");

        std::vector<std::pair<double, double>> expected;
        for (std::size_t j = 0; j < data.values[k].size(); ++j) {
            const double v = data.values[k][j];
            if (std::isnan(v))
                continue;
            expected.emplace_back(c.x == JcampXUnit::Nanometres ? data.wavelengths[k][j]
                                                                : double(j),
                                  c.y == JcampYUnit::Percent ? v / 100.0 : v);
        }
        ASSERT_EQ(b.points.size(), expected.size()) << "gaps left out";
        EXPECT_LT(expected.size(), data.values[k].size());
        for (std::size_t j = 0; j < expected.size(); ++j) {
            ASSERT_EQ(b.points[j].first, expected[j].first) << j;
            ASSERT_EQ(b.points[j].second, expected[j].second) << j;
        }
        EXPECT_EQ(b.value("NPOINTS")->toULongLong(), expected.size());
        EXPECT_EQ(jcampreader::affn(*b.value("FIRSTX")), expected.front().first);
        EXPECT_EQ(jcampreader::affn(*b.value("LASTX")), expected.back().first);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Units, JcampFileUnits,
    testing::Values(
        UnitCase{"CountsInPixels", JcampXUnit::Pixels, JcampYUnit::Counts, 1},
        UnitCase{"CountsInNm", JcampXUnit::Nanometres, JcampYUnit::Counts, 1},
        UnitCase{"PercentInPixels", JcampXUnit::Pixels, JcampYUnit::Percent, 1},
        UnitCase{"PercentInNm", JcampXUnit::Nanometres, JcampYUnit::Percent, 1},
        UnitCase{"AbsorbanceInPixels", JcampXUnit::Pixels, JcampYUnit::Absorbance, 1},
        UnitCase{"AbsorbanceInNm", JcampXUnit::Nanometres, JcampYUnit::Absorbance, 1},
        UnitCase{"TwoChannelsCountsInPixels", JcampXUnit::Pixels, JcampYUnit::Counts, 2},
        UnitCase{"TwoChannelsCountsInNm", JcampXUnit::Nanometres, JcampYUnit::Counts, 2},
        UnitCase{"TwoChannelsPercentInPixels", JcampXUnit::Pixels, JcampYUnit::Percent, 2},
        UnitCase{"TwoChannelsPercentInNm", JcampXUnit::Nanometres, JcampYUnit::Percent, 2},
        UnitCase{"TwoChannelsAbsorbanceInPixels", JcampXUnit::Pixels, JcampYUnit::Absorbance, 2},
        UnitCase{"TwoChannelsAbsorbanceInNm", JcampXUnit::Nanometres, JcampYUnit::Absorbance, 2}),
    [](const testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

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

TEST(JcampFileText, NoChannelTooManyOrTooFewWavelengthsAreRefused) {
    const std::vector<double> values{1, 2, 3};
    const std::vector<double> short_{500, 501};
    JcampMeasurement m;
    EXPECT_THROW(JcampText(m), std::invalid_argument);
    m.channels.assign(3, JcampChannel{values, values, std::nullopt});
    EXPECT_THROW(JcampText(m), std::invalid_argument);
    m.channels.assign(1, JcampChannel{values, short_, std::nullopt});
    m.xUnit = JcampXUnit::Nanometres;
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
