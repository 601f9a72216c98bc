#include "acquire/OutputStream.h"

#include <stdexcept>
#include <unistd.h>

OutputStream::OutputStream(QString path) : path_(std::move(path)) {}

void OutputStream::open() {
    const bool opened =
        path_.isEmpty()
            ? file_.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered)
            : (file_.setFileName(path_),
               file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    if (!opened)
        throw std::runtime_error(
            QString("cannot create \"%1\": %2").arg(path_, file_.errorString()).toStdString());
}

void OutputStream::write(const QByteArray& bytes) {
    const qint64 before = path_.isEmpty() ? -1 : file_.size();
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 n = file_.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const QString reason = file_.errorString();
            if (before >= 0 && written > 0)
                file_.resize(before);
            throw std::runtime_error(
                QString("cannot write \"%1\": %2")
                    .arg(path_.isEmpty() ? QString("standard output") : path_, reason)
                    .toStdString());
        }
        written += n;
    }
}
