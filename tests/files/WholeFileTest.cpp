/*
 * Tests writeWholeFile, which replaces a file's content whole; its last argument names the file in
 * its messages. failureOf gives the runtime_error's message, or an empty string when the write
 * succeeded. The tests check that a regular file is replaced with nothing left beside it, and that
 * folders, paths through a file and device files are refused. They also check that a failed write
 * under a FileSizeLimit keeps the old content, and that a folder taking no new file is named as
 * the reason.
 */
#include "files/WholeFile.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string failureOf(const QString& path, const QByteArray& content = "new") {
    try {
        writeWholeFile(path, content, "test file");
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

} // namespace

TEST(WholeFile, ReplacesARegularFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    writeWholeFile(path, "old", "test file");
    writeWholeFile(path, "new", "test file");
    EXPECT_EQ(contentOf(path), "new");
    // Only a.txt is left, so no file used while replacing remains in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"});
}

TEST(WholeFile, RefusesAFolderAndAPathThroughAFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_NE(failureOf(dir.filePath("folder")).find("not a regular file"), std::string::npos);
    writeWholeFile(dir.filePath("plain"), "x", "test file");
    const std::string through = failureOf(dir.filePath("plain/inner.txt"));
    EXPECT_NE(through.find("Could not create the test file"), std::string::npos) << through;
}

// A device is written through, never renamed over: the device must still be there afterwards.
TEST(WholeFile, RefusesADeviceAndLeavesItInPlace) {
    QTemporaryDir dir;
    const QString device = dir.filePath("full");
    // Making the node needs privileges, so without them the test is skipped rather than failed.
    if (mknod(device.toLocal8Bit().constData(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        GTEST_SKIP() << "making a device file needs root";
    EXPECT_NE(failureOf(device).find("not a regular file"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(device.toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(WholeFile, AFailedWriteThrowsAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    writeWholeFile(path, "old", "test file");
    {
        // The braces end the limit's lifetime before the old content is read back.
        const FileSizeLimit limit(10);
        EXPECT_NE(failureOf(path, QByteArray(100, 'x')).find("Could not write the test file"),
                  std::string::npos);
    }
    EXPECT_EQ(contentOf(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"});
}

// The new content is written beside the file and renamed over it: where its folder takes no new
// file, the reason says so rather than that the file, which is there, does not exist.
TEST(WholeFile, FileWhoseFolderTakesNoNewFileSaysSo) {
    // /proc/version exists, but its folder takes no new file.
    ASSERT_TRUE(QFileInfo::exists("/proc/version"));
    const std::string failure = failureOf("/proc/version");
    // rfind from position 0 checks that the message starts with this text; the part after the
    // parenthesis is left open.
    EXPECT_EQ(failure.rfind("Could not write the test file \"/proc/version\": no new file can be "
                            "made in its folder to write it whole (",
                            0),
              0u)
        << failure;
}
