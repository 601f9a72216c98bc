/*
 * Splits a device's bytes into lines, reading 64 KiB chunks. A line whose LF lies in the current
 * chunk comes back as a view into that chunk. A line that runs past the chunk is gathered into its
 * own array across reads, and each read refills chunk_ and resets pos_. readTextFile opens a path
 * without blocking, refuses anything but a regular file and hands its lines to a callback.
 */
#include "files/TextLines.h"

#include "base/VisibleText.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr qsizetype ChunkBytes = 64 * 1024;

} // namespace

TextLines::TextLines(QIODevice& in, QString name) : in_(in), name_(std::move(name)) {}

std::optional<QByteArray> TextLines::next(qsizetype keep) {
    const std::optional<QByteArrayView> line = nextView(keep);
    return line ? std::optional(line->toByteArray()) : std::nullopt;
}

std::optional<QByteArrayView> TextLines::nextView(qsizetype keep) {
    const char* begin = chunk_.constData() + pos_;
    const auto* lineFeed =
        static_cast<const char*>(std::memchr(begin, '\n', std::size_t(chunk_.size() - pos_)));
    // No LF in the rest of the chunk, or nothing left of it: the line spans reads, so it is copied
    // into gathered_, which the returned view points at until the next call.
    if (!lineFeed || pos_ >= chunk_.size()) {
        std::optional<QByteArray> line = gather(keep);
        if (!line)
            return std::nullopt;
        gathered_ = std::move(*line);
        return QByteArrayView(gathered_);
    }
    ++lineNumber_;
    const qsizetype length = lineFeed - begin;
    pos_ += length + 1;
    // The CR of a CR LF is dropped only when the whole line is kept: with "ab\r" and keep 8,
    // length 3 gives "ab".
    if (length <= keep)
        return QByteArrayView(begin, length > 0 && begin[length - 1] == '\r' ? length - 1 : length);
    return QByteArrayView(begin, keep);
}

std::optional<QByteArray> TextLines::gather(qsizetype keep) {
    ++lineNumber_;
    QByteArray kept;
    qsizetype length = 0; // bytes before the LF
    char last = 0;
    bool any = false;
    while (pos_ < chunk_.size() || fill()) {
        any = true;
        const char* begin = chunk_.constData() + pos_;
        const qsizetype available = chunk_.size() - pos_;
        const auto* lineFeed = static_cast<const char*>(std::memchr(begin, '\n', available));
        const qsizetype take = lineFeed ? lineFeed - begin : available;
        // The length is counted across every chunk whatever keep is, so a 2 MiB line read with
        // keep 10 still throws.
        if (take > MaxLineBytes - length)
            fail(QStringLiteral("line %1 is longer than %2 bytes")
                     .arg(lineNumber_)
                     .arg(MaxLineBytes));
        kept.append(begin, std::min(take, keep - kept.size()));
        if (take > 0)
            last = begin[take - 1];
        length += take;
        pos_ += take;
        if (lineFeed) {
            ++pos_;
            break;
        }
    }
    // Not one byte before the end of the device gives no line rather than an empty one; a last
    // line without an LF is still returned.
    if (!any)
        return std::nullopt;
    // A CR past the kept bytes was never kept, so only a line kept whole loses it.
    if (last == '\r' && kept.size() == length)
        kept.chop(1);
    return kept;
}

void TextLines::fail(const QString& reason) const {
    throw UnreadableFile(QStringLiteral("Could not read %1: %2").arg(name_, reason).toStdString());
}

bool TextLines::fill() {
    chunk_.resize(ChunkBytes);
    pos_ = 0;
    const qint64 n = in_.read(chunk_.data(), ChunkBytes);
    if (n < 0)
        fail(in_.errorString());
    chunk_.resize(n);
    return n > 0;
}

bool readTextFile(const QString& path, const QString& what,
                  const std::function<void(TextLines&)>& read) {
    // The system would see the name only up to a NUL: no file of the whole name can exist.
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    const QByteArray native = QFile::encodeName(path);
    // Without O_NONBLOCK opening a FIFO waits for a writer.
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    const QString name = QStringLiteral("the %1 \"%2\"").arg(what, visibleText(path));
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw NotARegularFile(
            QStringLiteral("Could not read %1: it is not a regular file").arg(name).toStdString());
    }
    // Some file systems (FUSE) hand O_NONBLOCK on to every read.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile file;
    // AutoCloseHandle gives the descriptor to the file, which closes it when it goes; only a
    // failed open leaves it to be closed here.
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    TextLines lines(file, name);
    read(lines);
    return true;
}
