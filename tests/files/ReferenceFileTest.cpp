/*
 * Tests reading and writing reference files. The fixture gives each test a temporary folder and a
 * path in it. writeText puts raw bytes there, and failureOf turns what readReferenceFile throws
 * into its message, so tests compare whole messages. Round trips check that values and settings
 * come back exactly. Hand-written texts check how comments, blanks, missing settings and bad lines
 * are read, and that failures name the line and the reason. referenceMismatch is tested apart:
 * averaging may differ, but device, layout, elements and integration time may not.
 */
#include "files/ReferenceFile.h"
#include "files/TextLines.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ReferenceFile : public testing::Test {
protected:
    QTemporaryDir folder;
    // Declared after folder so the temporary folder is built before its path is taken; swapping
    // the two members would ask an unbuilt folder for a path.
    QString path = folder.filePath("dark.ref");

    void writeText(const QByteArray& text) {
        QFile file(path);
        // An ASSERT inside this void helper returns only from writeText, so the test goes on and
        // then fails on reading.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString failureOf(const QString& kind) {
        try {
            readReferenceFile(path, kind);
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        // An empty message means the read succeeded, so a test expecting a failure shows an empty
        // string.
        return {};
    }
};

// Settings of 2048 elements, 20 ms and an averaging of 4; the mismatch test changes them one at a
// time.
const ReferenceSettings Taken{"Halvane Simulator", "halves", 2048, 20, 4};

TEST_F(ReferenceFile, ValuesAndSettingsComeBackExactly) {
    // 0.01 and 1/3 have no short decimal form, so exact equality needs the writer to keep enough
    // digits to read back the same double.
    const std::vector<double> values{1155, 0.01, 1.0 / 3.0, 65535, 12.5, -2.25};
    writeReferenceFile(path, "white", values, Taken);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readLine().startsWith("# Halvane white reference, 6 elements"));
    const Reference read = readReferenceFile(path, "white");
    EXPECT_EQ(read.values, values);
    EXPECT_EQ(read.settings, Taken);
}

TEST_F(ReferenceFile, FileOfEarlierVersionsReadsWithoutSettings) {
    writeText("# Halvane dark reference, 2 elements\n10\n20.5\n");
    const Reference read = readReferenceFile(path, "dark");
    EXPECT_EQ(read.values, (std::vector<double>{10, 20.5}));
    // A file with only the count comment gives settings that test false.
    EXPECT_FALSE(read.settings);
}

TEST_F(ReferenceFile, CommentsAndBlanksAroundNumbersArePassedOver) {
    // The leading space and the \r\n ending must both be passed over around the number.
    writeText("# made by hand\n 10\r\n# between\n20.5\n");
    EXPECT_EQ(readReferenceFile(path, "dark").values, (std::vector<double>{10, 20.5}));
}

TEST_F(ReferenceFile, BadOrMissingSettingIsNamed) {
    const QByteArray all = "# device: D\n# layout: single\n# elements: 2\n# integration_ms: 5\n"
                           "# averaging: 1\n";
    const struct {
        QByteArray text;
        QString why;
    } cases[] = {
        {QByteArray(all).replace("single", "triple"), "line 2 has no valid layout"},
        {QByteArray(all).replace("# elements: 2", "# elements: 0"), "line 3 has no valid elements"},
        {QByteArray(all).replace("5", "5 ms"), "line 4 has no valid integration_ms"},
        {QByteArray(all).replace("# averaging: 1\n", ""), "its settings lack averaging"},
    };
    for (const auto& c : cases) {
        // Two value lines follow so that only the settings line can be at fault; a missing setting
        // is named by name, not by line.
        writeText(c.text + "1\n2\n");
        EXPECT_EQ(failureOf("dark"),
                  QString("Could not read the dark reference file \"%1\": %2").arg(path, c.why))
            << c.text.toStdString();
    }
}

TEST(ReferenceMismatch, IntegrationDeviceLayoutOrElementsRefuseAveragingDoesNot) {
    const auto with = [](auto change) {
        ReferenceSettings used = Taken;
        change(used);
        return referenceMismatch("The dark reference", Taken, used);
    };
    // Only averaging differs here, so no message comes back.
    EXPECT_FALSE(with([](ReferenceSettings& s) { s.averaging = 64; }));
    EXPECT_EQ(with([](ReferenceSettings& s) { s.integrationMs = 1; }),
              QString("The dark reference was taken with Halvane Simulator, halves, 2048 elements, "
                      "20 ms; this measurement is with Halvane Simulator, halves, 2048 elements, "
                      "1 ms."));
    EXPECT_TRUE(with([](ReferenceSettings& s) { s.device = "Other"; }));
    EXPECT_TRUE(with([](ReferenceSettings& s) { s.layout = "single"; }));
    EXPECT_TRUE(with([](ReferenceSettings& s) { s.elements = 1024; }));
}

TEST_F(ReferenceFile, LineThatIsNoFiniteNumberIsNamed) {
    // An empty line and a comma decimal are refused like letters; inf and nan are refused as not
    // finite.
    for (const QByteArray& bad : {QByteArray("12abc"), QByteArray(""), QByteArray("inf"),
                                  QByteArray("nan"), QByteArray("1,5")}) {
        writeText("# dark\n10\n" + bad + "\n");
        EXPECT_EQ(failureOf("dark"),
                  QString("Could not read the dark reference file \"%1\": line 3 is not a number")
                      .arg(path))
            << bad.toStdString();
    }
}

TEST_F(ReferenceFile, ValueBeyondAnyCountIsNamed) {
    writeText("# dark\n9007199254740992\n-9007199254740992\n9007199254740994\n");
    EXPECT_EQ(failureOf("dark"),
              QString("Could not read the dark reference file \"%1\": line 4 is beyond +-2^53")
                  .arg(path));
}

TEST_F(ReferenceFile, NameWithControlCharactersIsShownEscaped) {
    // The newline and escape character in the name come back as \x0a and \x1b, so the message
    // holds no raw control characters.
    path = folder.filePath("a\nb\x1b[31m.ref");
    EXPECT_EQ(failureOf("white"),
              QString("Could not read the white reference file \"%1\": it cannot be opened")
                  .arg(folder.filePath("a\\x0ab\\x1b[31m.ref")));
}

TEST_F(ReferenceFile, MissingFileSaysSo) {
    EXPECT_THROW(readReferenceFile(path, "dark"), UnreadableFile);
    EXPECT_EQ(
        failureOf("dark"),
        QString("Could not read the dark reference file \"%1\": it cannot be opened").arg(path));
}

} // namespace
