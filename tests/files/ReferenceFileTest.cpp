#include "files/ReferenceFile.h"
#include "files/TextLines.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ReferenceFile : public testing::Test {
protected:
    QTemporaryDir folder;
    QString path = folder.filePath("dark.ref");

    void writeText(const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString failureOf(const QString& kind) {
        try {
            readReferenceFile(path, kind);
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }
};

TEST_F(ReferenceFile, ValuesComeBackExactly) {
    const std::vector<double> values{1155, 0.01, 1.0 / 3.0, 65535, 12.5};
    writeReferenceFile(path, "white", values);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readLine().startsWith("# Halvane white reference, 5 elements"));
    EXPECT_EQ(readReferenceFile(path, "white"), values);
}

TEST_F(ReferenceFile, CommentsAndBlanksAroundNumbersArePassedOver) {
    writeText("# made by hand\n 10\r\n# between\n20.5\n");
    EXPECT_EQ(readReferenceFile(path, "dark"), (std::vector<double>{10, 20.5}));
}

TEST_F(ReferenceFile, LineThatIsNoFiniteNumberIsNamed) {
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
