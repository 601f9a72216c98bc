#include "acquire/OutputStream.h"

#include "acquire/InterruptSignals.h"
#include "base/VisibleText.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a reader may keep a block waiting once the user interrupted.
constexpr qint64 ReaderGraceMs = 1000;

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isRegular(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// O_NONBLOCK: opening a FIFO must not wait for a reader.
int openForWriting(const QString& path, int flags) {
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A file that is not there yet needs a folder that takes new files.
int folderRefusal(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::access(folder.constData(), W_OK | X_OK) == 0 ? 0 : errno;
}

} // namespace

OutputStream::OutputStream(QString path) : path_(std::move(path)) {}

OutputStream::~OutputStream() {
    if (fd_ >= 0 && !path_.isEmpty())
        ::close(fd_);
}

void OutputStream::check() {
    checked_ = true;
    if (path_.isEmpty()) {
        fd_ = STDOUT_FILENO;
        regular_ = isRegular(fd_);
        return;
    }
    fd_ = openForWriting(path_, 0);
    if (fd_ >= 0) {
        regular_ = isRegular(fd_);
        return;
    }
    if (errno == ENXIO)
        fail("write", QStringLiteral("no process reads it"));
    if (errno != ENOENT)
        fail("create", systemReason(errno));
    if (const int refusal = folderRefusal(path_))
        fail("create", systemReason(refusal));
}

void OutputStream::create() {
    if (!checked_)
        check();
    if (fd_ < 0) {
        fd_ = openForWriting(path_, O_CREAT);
        const int error = errno;
        if (fd_ < 0 && error == ENXIO)
            fail("write", QStringLiteral("no process reads it"));
        if (fd_ < 0)
            fail("create", systemReason(error));
        regular_ = isRegular(fd_);
    }
    // What the user redirected standard output to is the shell's to empty.
    if (regular_ && !path_.isEmpty() && ::ftruncate(fd_, 0) != 0)
        fail("create", systemReason(errno));
    created_ = true;
}

void OutputStream::write(const QByteArray& bytes) {
    if (!created_)
        create();
    if (regular_)
        writeToFile(bytes);
    else
        writeToStream(bytes);
}

void OutputStream::writeToFile(const QByteArray& bytes) {
    struct stat before {};
    const bool cutBack = !path_.isEmpty() && ::fstat(fd_, &before) == 0;
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd_, bytes.constData() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString reason = n < 0 ? systemReason(errno) : QStringLiteral("nothing written");
            if (cutBack && written > 0 && ::ftruncate(fd_, before.st_size) == 0)
                ::lseek(fd_, before.st_size, SEEK_SET);
            fail("write", reason);
        }
        written += n;
    }
}

// A pipe that polls writable takes PIPE_BUF bytes without waiting, so no write waits longer
// than poll() lets it.
void OutputStream::writeToStream(const QByteArray& bytes) {
    for (qsizetype written = 0; written < bytes.size();) {
        waitUntilWritable();
        const auto chunk = std::min<qsizetype>(bytes.size() - written, PIPE_BUF);
        const ssize_t n = ::write(fd_, bytes.constData() + written, chunk);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            fail("write", n < 0 ? systemReason(errno) : QStringLiteral("nothing written"));
        written += n;
    }
}

void OutputStream::waitUntilWritable() {
    for (;;) {
        const bool interrupted = InterruptSignals::received();
        if (interrupted && giveUpAtMs_ == 0)
            giveUpAtMs_ = QDeadlineTimer::current().deadline() + ReaderGraceMs;
        pollfd waits[2] = {{fd_, POLLOUT, 0}, {InterruptSignals::descriptor(), POLLIN, 0}};
        const int timeout =
            interrupted
                ? int(std::max<qint64>(0, giveUpAtMs_ - QDeadlineTimer::current().deadline()))
                : -1;
        const int ready = ::poll(waits, interrupted ? 1 : 2, timeout);
        if (ready < 0 && errno != EINTR)
            fail("write", systemReason(errno));
        if (ready > 0 && waits[0].revents != 0)
            return;
        if (ready == 0)
            throw Interrupted("interrupted while the reader took nothing");
    }
}

void OutputStream::fail(const char* action, const QString& reason) const {
    const QString name =
        path_.isEmpty() ? QStringLiteral("standard output") : '"' + visibleText(path_) + '"';
    throw std::runtime_error(
        QStringLiteral("cannot %1 %2: %3").arg(QLatin1String(action), name, reason).toStdString());
}
