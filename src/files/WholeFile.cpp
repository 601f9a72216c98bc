#include "files/WholeFile.h"

#include "base/RegularFile.h"
#include "base/VisibleText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace {

[[noreturn]] void refuse(const QString& path, const QString& what, const QString& action,
                         const QString& reason) {
    throw std::runtime_error(QStringLiteral("Could not %1 the %2 \"%3\": %4")
                                 .arg(action, what, visibleText(path), reason)
                                 .toStdString());
}

// Renaming over a device would replace the device itself.
void refuseAnyButARegularFile(const QString& path, const QString& what) {
    if (!mayReplaceWithFile(path))
        refuse(path, what, "write", "it is not a regular file");
}

} // namespace

void writeWholeFile(const QString& path, const QByteArray& content, const QString& what) {
    QSaveFile file(path);
    const auto fail = [&](const QString& action, const QString& reason) {
        refuse(path, what, action, reason);
    };
    refuseAnyButARegularFile(path, what);
    // Unbuffered, so a short write shows here: a buffered one would commit a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // The content goes into a new file beside it first: a file that is there but whose
        // folder takes no new one (as in /proc) would otherwise be said not to exist.
        if (QFileInfo::exists(path))
            fail("write", "no new file can be made in its folder to write it whole (" +
                              file.errorString() + ")");
        fail("create", file.errorString());
    }
    // A short write is followed by another, which reports the reason.
    for (qsizetype written = 0; written < content.size();) {
        const qint64 n = file.write(content.constData() + written, content.size() - written);
        if (n <= 0)
            fail("write", file.errorString());
        written += n;
    }
    if (!file.commit())
        fail("write", file.errorString());
}

void checkWholeFileWritable(const QString& path, const QString& what) {
    refuseAnyButARegularFile(path, what);
    // The new content is written beside the file and renamed over it.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        refuse(path, what, "create", QString::fromLocal8Bit(std::strerror(errno)));
}
