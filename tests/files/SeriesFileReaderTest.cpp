/*
 * Tests the readers of series files and display files against the writers' own output. blockOf
 * writes one scan block with ScanBlockText from fixed chart series and raw scans, and SeriesHeader
 * and DisplayFileText wrap blocks into whole texts. Each KindCase says how a block is written and
 * what reading it must give back, as checked by expectBlock. The parameterised suite runs every
 * kind through series texts, cut series texts and display texts. Each BadCase breaks one rule and
 * must be refused with a message that names its line, and the last fixture goes through real files
 * to check the file readers' exceptions.
 */
#include "files/SeriesFileReader.h"

#include "files/DisplayFile.h"
#include "files/ScanBlock.h"
#include "files/SeriesFile.h"
#include "files/TextLines.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Even, because a two-channel block splits the pixels into two halves of Pixels / 2.
constexpr std::int32_t Pixels = 6;
constexpr std::int32_t Scans = 3;

// What one measurement of a kind is written from, and what reading its block must give back.
// The values hold one decimal, which the blocks keep exactly.
struct KindCase {
    const char* name;
    bool saveAverage;
    bool singleChannel;
    bool wavelengthUnits;
    std::vector<std::vector<double>> channels;
    std::vector<double> wavelengths;
};

// Gives Pixels + 2 values, for example points(0, 1) gives 0 to 7.
std::vector<double> points(double first, double step) {
    std::vector<double> values;
    // The chart's series hold two points past the pixels; the blocks never show them.
    for (int i = 0; i < Pixels + 2; ++i)
        values.push_back(first + step * i);
    return values;
}

std::vector<double> firstOf(const std::vector<double>& values, int count) {
    return {values.begin(), values.begin() + count};
}

// Each scan of element i holds 100 * (s + 1) + i, so their mean, truncated, is 200 + i.
const RawDataValues scans = [] {
    RawDataValues rows(Scans);
    for (int s = 0; s < Scans; ++s)
        for (int i = 0; i < Pixels; ++i)
            rows[std::size_t(s)].push_back(100 * (s + 1) + i + (s == 0 ? 1 : 0));
    return rows;
}();

// x values of series whose blocks use pixel numbers, and for the nanometre kinds 400.5, 402 and on
// in steps of 1.5.
const std::vector<double> pixelNumbers = points(0, 1);
const std::vector<double> nanometres = points(400.5, 1.5);
// A two-channel device's series 0 holds channel 1 and then channel 2's values.
const std::vector<double> ch1 = points(1000.5, 10.0);
const std::vector<double> ch2 = points(-20.5, 3.0);

// The average kinds read their channels from the chart series: one channel gives ch1's first six,
// and two channels give the first half of ch1 and of ch2. The individual kinds give the truncated
// scan means, except with two channels, where both halves come from series 0, as the comment above
// says. Only nanometre kinds give wavelengths.
const std::vector<KindCase> kindCases = {
    {"AverageOneChannelPixelNumbers", true, true, false, {firstOf(ch1, Pixels)}, {}},
    {"AverageOneChannelNanometres",
     true,
     true,
     true,
     {firstOf(ch1, Pixels)},
     firstOf(nanometres, Pixels)},
    {"AverageTwoChannels",
     true,
     false,
     false,
     {firstOf(ch1, Pixels / 2), firstOf(ch2, Pixels / 2)},
     {}},
    {"IndividualOneChannelPixelNumbers", false, true, false, {{200, 201, 202, 203, 204, 205}}, {}},
    {"IndividualOneChannelNanometres",
     false,
     true,
     true,
     {{200, 201, 202, 203, 204, 205}},
     firstOf(nanometres, Pixels)},
    {"IndividualTwoChannels",
     false,
     false,
     false,
     {{ch1[0], ch1[1], ch1[2]}, {ch1[3], ch1[4], ch1[5]}},
     {}},
};

// series1 always has pixel numbers as x; only series 0 follows the kind's units.
QByteArray blockOf(const KindCase& c, std::uint16_t number) {
    ChartSeries series0, series1;
    series0.x = c.wavelengthUnits ? nanometres : pixelNumbers;
    series0.y = ch1;
    series1.x = pixelNumbers;
    series1.y = ch2;
    return ScanBlockText({number, c.saveAverage, c.singleChannel, c.wavelengthUnits, Pixels, Scans,
                          series0, series1, scans});
}

// The number is taken as int32 so the 16-bit numbers written, up to 65535, compare without sign
// trouble.
void expectBlock(const ReadScanBlock& block, const KindCase& c, std::int32_t number) {
    EXPECT_EQ(block.number, number);
    EXPECT_EQ(block.average, c.saveAverage);
    EXPECT_EQ(block.elements, Pixels);
    EXPECT_EQ(block.channels, c.channels);
    EXPECT_EQ(block.wavelengths, c.wavelengths);
    // Average blocks carry no raw scans.
    if (c.saveAverage)
        EXPECT_TRUE(block.scans.empty());
    else
        EXPECT_EQ(block.scans, scans);
}

class ScanBlockKindsReadBack : public testing::TestWithParam<KindCase> {};

TEST_P(ScanBlockKindsReadBack, SeriesGivesEachBlockAndTheDateLine) {
    const KindCase& c = GetParam();
    const QByteArray text =
        SeriesHeader("13.12.26 10:04:05") + blockOf(c, 0) + blockOf(c, 1) + blockOf(c, 65535);
    const SeriesFileContent content = readSeriesText(text, "the text");
    EXPECT_EQ(content.dateTimeLine, "13.12.26 10:04:05");
    // 0 means that no block was cut.
    EXPECT_EQ(content.cutBlockLine, 0);
    ASSERT_EQ(content.blocks.size(), 3U);
    expectBlock(content.blocks[0], c, 0);
    expectBlock(content.blocks[1], c, 1);
    expectBlock(content.blocks[2], c, 65535);
}

TEST_P(ScanBlockKindsReadBack, DisplayFileGivesItsBlock) {
    const KindCase& c = GetParam();
    expectBlock(readDisplayText(DisplayFileText(Pixels, blockOf(c, 0)), "the text"), c, 0);
}

// A crash while recording leaves the file cut anywhere in its last block: the blocks before it
// read whole, and where the cut block starts is told.
TEST_P(ScanBlockKindsReadBack, SeriesCutInItsLastBlockGivesTheBlocksBeforeIt) {
    const KindCase& c = GetParam();
    const QByteArray whole = SeriesHeader("1.1.27") + blockOf(c, 0);
    const QByteArray last = blockOf(c, 1);
    // whole ends with a newline, so its newline count is its line count, and the cut block's
    // header is the next line; a header of 2 lines plus a 5-line block would give 8.
    const int lastHeaderLine = int(whole.count('\n')) + 1;
    // Each proper prefix of the last block, from its first byte to all but its last, must be taken
    // as cut.
    for (qsizetype cut = 1; cut < last.size(); ++cut) {
        const SeriesFileContent content = readSeriesText(whole + last.first(cut), "the text");
        ASSERT_EQ(content.blocks.size(), 1U) << cut;
        expectBlock(content.blocks[0], c, 0);
        EXPECT_EQ(content.cutBlockLine, lastHeaderLine) << cut;
    }
}

// A display file is replaced whole, so one cut off anywhere is refused.
TEST_P(ScanBlockKindsReadBack, DisplayFileCutAnywhereIsRefused) {
    const QByteArray whole = DisplayFileText(Pixels, blockOf(GetParam(), 0));
    // Each prefix, the empty one included, must throw rather than give a block.
    for (qsizetype cut = 0; cut < whole.size() - 1; ++cut)
        EXPECT_THROW(readDisplayText(whole.first(cut), "the text"), std::runtime_error) << cut;
}

// Test names come from each case's name.
INSTANTIATE_TEST_SUITE_P(Kinds, ScanBlockKindsReadBack, testing::ValuesIn(kindCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    bool display;
    QByteArray text;
    const char* message;
};

// The series header: the word Multiple and a date line, with \r\n endings.
const QByteArray header = "Multiple\r\n1.1.27\r\n";
// A one-channel average block: a "Scan 0," header, two records of pixel and value ending in \n,
// and a \r\n empty line that closes it; it takes four lines.
const QByteArray average = "Scan 0,   \r\n0, 12.0\n1, 13.0\n\r\n";

const std::vector<BadCase> badCases = {
    {"Empty", false, "", "line 1 is not \"Multiple\""},
    {"DisplayFileAsSeries", false, "Single\r\n2\r\n" + average, "line 1 is not \"Multiple\""},
    {"NoDateLine", false, "Multiple\r\n", "line 2 is not the date line; the file ends before it"},
    {"NoBlockHeader", false, header + "0, 12.0\n\r\n",
     "line 3 is not the first line of a scan block (\"Scan <n>,\")"},
    {"TextAfterTheHeader", false, header + "Scan 0, x\r\n0, 1.0\n\r\n",
     "line 3 is not the first line of a scan block (\"Scan <n>,\")"},
    {"BlockNumberTooLarge", false, header + "Scan 65536,   \r\n0, 1.0\n\r\n",
     "line 3 does not give the block a number from 0 to 65535"},
    {"BlockNumberNoNumber", false, header + "Scan a,   \r\n0, 1.0\n\r\n",
     "line 3 does not give the block a number from 0 to 65535"},
    {"EmptyBlock", false, header + "Scan 0,   \r\n\r\n",
     "line 4 ends the block before its first record"},
    {"BlankLineBetweenBlocks", false, header + average + "\r\n" + average,
     "line 7 is not the first line of a scan block (\"Scan <n>,\")"},
    {"ValueNoNumber", false, header + "Scan 0,   \r\n0, 12.0\n1, abc\n\r\n",
     "line 5 holds a value that is no number"},
    {"ValueNotFinite", false, header + "Scan 0,   \r\n0, inf\n\r\n",
     "line 4 holds a value that is no number"},
    {"NotTheNextPixel", false, header + "Scan 0,   \r\n0, 1.0, 2.0\n2, 1.0, 2.0\n\r\n",
     "line 5 does not hold the next pixel number"},
    {"OtherChannelCount", false, header + "Scan 0,   \r\n0, 1.0\n1, 1.0, 2.0\n\r\n",
     "line 5 is no record of one channel's averages"},
    {"NoRecordOfAnyKind", false, header + "Scan 0,   \r\n0, 1.0, 2.0, 3.0\n\r\n",
     "line 4 is no record of a scan block"},
    {"OtherScanCount", false, header + "Scan 0,   \r\n0,  0.0,  1,  2,\r\n1,  1.0,  1,\r\n\r\n",
     "line 5 does not hold the pixel, x and the same number of scans as the records before it"},
    {"CountNotWhole", false, header + "Scan 0,   \r\n0,  0.0,  1.5,  2,\r\n\r\n",
     "line 4 holds a count that is no whole number"},
    {"OtherElementCount", false, header + "Scan 0,   \r\n0,1, 1.0,1,2, 2.0\r\n0,1, 1.0\r\n\r\n",
     "line 5 does not hold pixel, count and value of the same number of elements as the scans "
     "before it"},
    {"DisplayPixelCountNoNumber", true, "Single\r\nmany\r\n" + average,
     "line 2 is not the number of pixels"},
    {"DisplayPixelCountOther", true, "Single\r\n3\r\n" + average,
     "line 2 gives another number of pixels than the block holds"},
    {"DisplaySecondBlock", true, "Single\r\n2\r\n" + average + average,
     "line 7 follows the block; a display file holds one"},
    {"DisplayWithoutBlock", true, "Single\r\n2\r\n",
     "line 3 is not the first line of a scan block; the file ends before it"},
    {"DisplayCut", true, "Single\r\n2\r\nScan 0,   \r\n0, 12.0\n1, 13.0\n",
     "line 5 ends the file before the block's empty line"},
};

class BadScanBlockText : public testing::TestWithParam<BadCase> {};

TEST_P(BadScanBlockText, IsRefusedNamingTheLine) {
    const BadCase& c = GetParam();
    // The reader builds the prefix from the name it is given, here "the text".
    const std::string expected = std::string("Could not read the text: ") + c.message;
    try {
        if (c.display)
            readDisplayText(c.text, "the text");
        else
            readSeriesText(c.text, "the text");
        // Reached only when the read threw nothing.
        ADD_FAILURE() << "read without a message";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadScanBlockText, testing::ValuesIn(badCases),
                         [](const auto& info) { return std::string(info.param.name); });

class SeriesFileReaderFiles : public testing::Test {
protected:
    // A failure here stops the test before any file is written into a folder that does not exist.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString written(const char* name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a helper that returns
        // a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(SeriesFileReaderFiles, ReadsTheFilesTheWritersLeave) {
    // The two-channel average kind.
    const KindCase& c = kindCases[2];
    const SeriesFileContent series =
        readSeriesFile(written("run.txt", SeriesHeader("1.1.27") + blockOf(c, 0)));
    ASSERT_EQ(series.blocks.size(), 1U);
    expectBlock(series.blocks[0], c, 0);
    const QString display = dir.filePath("display.txt");
    // writeDisplayFile writes the file itself, so both the writer and readDisplayFile are tested.
    writeDisplayFile(display, Pixels, blockOf(c, 0));
    expectBlock(readDisplayFile(display), c, 0);
}

TEST_F(SeriesFileReaderFiles, MissingFileOrFolderIsUnreadableWithTheReadersMessage) {
    const QString missing = dir.filePath("missing.txt");
    try {
        readSeriesFile(missing);
        ADD_FAILURE() << "a missing file read";
    } catch (const UnreadableFile& error) {
        EXPECT_EQ(error.what(),
                  QString("Could not read the series file \"%1\": it cannot be opened")
                      .arg(missing)
                      .toStdString());
    }
    try {
        readDisplayFile(dir.path());
        ADD_FAILURE() << "a folder read";
    } catch (const NotARegularFile& error) {
        EXPECT_EQ(error.what(),
                  QString("Could not read the display file \"%1\": it is not a regular file")
                      .arg(dir.path())
                      .toStdString());
    }
}

} // namespace
