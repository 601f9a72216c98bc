/*
 * Tests readCalibrationFile, and CalibrationText with readCalibration, against a single file in a
 * temporary directory. Each fixture test writes raw bytes with write() and starts from old(),
 * whose coefficients no file holds. It then checks which of the eight values the read replaced:
 * lines one to four fill ch1 and lines five to eight fill ch2. The cases fix four rules: only the
 * first 25 characters of a line count, a point file reads under any decimal separator, a missing
 * file is reported without a throw, and any other failure throws ConversionError naming the cut
 * text, the line and the path while keeping values already read.
 */
#include "files/CalibrationFile.h"

#include "base/NumberText.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CalibrationFileTest : public ::testing::Test {
protected:
    // An invalid temporary directory ends each test here, before write() could create a file in an
    // unusable location.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A failed ASSERT inside this void helper returns only from the helper, so a test body that
    // calls it goes on and reads whatever is at path.
    void write(const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }

    // Coefficients that no file below holds, to see which ones a read replaced.
    static CalibrationCoefficients old() { return {{-1, -2, -3, -4}, {-5, -6, -7, -8}}; }

    QTemporaryDir dir;
    // Declared after dir, so dir is constructed first and filePath builds the path inside an
    // existing directory.
    const QString path = dir.filePath(QStringLiteral("calibration.ini"));
};

// The ninth line is never parsed, so reading stops after eight values; 1.94222564e2 must land as
// 194.222564 and -1E-9 shows a capital exponent.
TEST_F(CalibrationFileTest, ReadsEightLines) {
    write("1.94222564e2\r\n2.098786253\r\n5.670774894e-4\r\n-2.673861608e-6\r\n"
          "900\r\n0.5\r\n0\r\n-1E-9\r\nignored\r\n");
    CalibrationCoefficients c = old();
    EXPECT_EQ(readCalibrationFile(path, u'.', c), CalibrationReadOutcome::Read);
    EXPECT_EQ(c.ch1,
              (std::array<double, 4>{194.222564, 2.098786253, 5.670774894e-4, -2.673861608e-6}));
    EXPECT_EQ(c.ch2, (std::array<double, 4>{900, 0.5, 0, -1e-9}));
}

TEST_F(CalibrationFileTest, ReadsLfOnlyAndALastLineWithoutLineEnd) {
    write("1\n2\n3\n4\n5\n6\n7\n8");
    CalibrationCoefficients c = old();
    EXPECT_EQ(readCalibrationFile(path, u'.', c), CalibrationReadOutcome::Read);
    EXPECT_EQ(c.ch2[3], 8);
}

// With a comma separator, "400,125" reads as 400.125 and "-1,5E-3" as -0.0015, so the exponent
// still works after a comma.
TEST_F(CalibrationFileTest, CommaSeparator) {
    write("400,125\r\n0,5\r\n0\r\n0\r\n900\r\n-1,5E-3\r\n0\r\n0\r\n");
    CalibrationCoefficients c = old();
    readCalibrationFile(path, u',', c);
    EXPECT_EQ(c.ch1[0], 400.125);
    EXPECT_EQ(c.ch1[1], 0.5);
    EXPECT_EQ(c.ch2[1], -1.5e-3);
}

// The shipped files use points; they must read under every regional setting.
TEST_F(CalibrationFileTest, PointFileReadsUnderAnyLocale) {
    write("350.0\r\n0.5\r\n0\r\n0\r\n900\r\n-1.5E-3\r\n0\r\n0\r\n");
    // The separator's code is streamed with each failure so the failing pass of the loop can be
    // told apart.
    for (QChar separator : {QChar(u'.'), QChar(u','), QChar(u'\u066b')}) {
        CalibrationCoefficients c = old();
        EXPECT_EQ(readCalibrationFile(path, separator, c), CalibrationReadOutcome::Read);
        EXPECT_EQ(c.ch1, (std::array<double, 4>{350, 0.5, 0, 0})) << int(separator.unicode());
        EXPECT_EQ(c.ch2, (std::array<double, 4>{900, -1.5e-3, 0, 0})) << int(separator.unicode());
    }
}

TEST_F(CalibrationFileTest, MixedSeparatorsInOneValueFailAndKeepTheValuesBefore) {
    write("350\r\n0,5.1\r\n0\r\n0\r\n900\r\n0\r\n0\r\n0\r\n");
    CalibrationCoefficients c = old();
    try {
        readCalibrationFile(path, u',', c);
        FAIL() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QString("'0,5.1' is not a valid floating point value (line 2 of the "
                          "calibration file \"%1\")")
                      .arg(path));
    }
    EXPECT_EQ(c.ch1[0], 350);
    EXPECT_EQ(c.ch1[1], -2);
}

TEST_F(CalibrationFileTest, SevenLinesFailOnLineEightAndKeepTheFirstSeven) {
    write("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
    CalibrationCoefficients c = old();
    try {
        readCalibrationFile(path, u'.', c);
        FAIL() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QString("'' is not a valid floating point value (line 8 of the calibration "
                          "file \"%1\")")
                      .arg(path));
    }
    EXPECT_EQ(c.ch1, (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_EQ(c.ch2, (std::array<double, 4>{5, 6, 7, -8}));
}

// The empty second line throws after only ch1[0] is replaced with 1.
TEST_F(CalibrationFileTest, EmptyLineFails) {
    write("1\r\n\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n");
    CalibrationCoefficients c = old();
    EXPECT_THROW(readCalibrationFile(path, u'.', c), ConversionError);
    EXPECT_EQ(c.ch1, (std::array<double, 4>{1, -2, -3, -4}));
}

TEST_F(CalibrationFileTest, OnlyTheFirst25CharactersOfALineCount) {
    // 30 characters: the digits after the 25th are lost, the next line is read normally.
    write("123456789012345678901234512345\r\n0.5\r\n0\r\n0\r\n900\r\n0\r\n0\r\n0\r\n");
    CalibrationCoefficients c = old();
    readCalibrationFile(path, u'.', c);
    // Both sides round the same 25 digits to a double, so exact equality holds.
    EXPECT_EQ(c.ch1[0], 1234567890123456789012345.0);
    EXPECT_EQ(c.ch1[1], 0.5);
}

// The message quotes only the first 25 characters, "1.0 this line is much lon". The second line of
// 100000 sevens is never reached because the first line already fails.
TEST_F(CalibrationFileTest, CutTextIsWhatTheErrorNames) {
    write("1.0 this line is much longer than twenty-five characters\r\n" + QByteArray(100000, '7') +
          "\r\n");
    CalibrationCoefficients c = old();
    try {
        readCalibrationFile(path, u'.', c);
        FAIL() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what())
                        .startsWith("'1.0 this line is much lon' is not a valid floating point "
                                    "value (line 1 of"))
            << error.what();
    }
}

TEST_F(CalibrationFileTest, OverlongDigitLineIsCutAndTheRestSkipped) {
    write(QByteArray(100000, '7') + "\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n");
    CalibrationCoefficients c = old();
    readCalibrationFile(path, u'.', c);
    EXPECT_EQ(c.ch1[0], 7777777777777777777777777.0);
    EXPECT_EQ(c.ch1[1], 2);
    EXPECT_EQ(c.ch2[3], 8);
}

// A file that cannot be opened is reported as NotOpened rather than thrown, and every coefficient
// stays as old() set it.
TEST_F(CalibrationFileTest, MissingFileChangesNothing) {
    CalibrationCoefficients c = old();
    EXPECT_EQ(readCalibrationFile(path, u'.', c), CalibrationReadOutcome::NotOpened);
    EXPECT_EQ(c.ch1, old().ch1);
    EXPECT_EQ(c.ch2, old().ch2);
}

} // namespace

// Values with 17 significant digits must survive CalibrationText and read back bit for bit, with
// no line over 25 characters plus its CR.
TEST(CalibrationText, ReadsBackToTheSameCoefficients) {
    const CalibrationCoefficients written{
        {349.99598764248606, 0.33219760992114017, -9.503108309029819e-06, 1.1004031034238393e-09},
        {999.9720788775644, -0.30762144375018202, -2.593915681052535e-06, -1.0787572143042991e-09}};
    const QByteArray text = CalibrationText(written);
    for (const QByteArray& line : text.split('\n'))
        EXPECT_LE(line.size(), 26) << line.toStdString() << " (25 characters and the CR)";
    QBuffer buffer;
    buffer.setData(text);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // TextLines reads the in-memory QBuffer the same way it would read a file on disk.
    TextLines lines(buffer, "calibration");
    CalibrationCoefficients read;
    // Reading with a ',' separator shows the written text is accepted whatever the locale
    // separator is.
    readCalibration(lines, ',', read);
    EXPECT_EQ(read.ch1, written.ch1);
    EXPECT_EQ(read.ch2, written.ch2);
}
