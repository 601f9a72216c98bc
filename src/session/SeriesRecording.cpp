/*
 * Manages the series file. choose creates a missing file empty and marks it chosen; start opens a
 * SeriesFile and writes its date line; append writes and counts blocks up to ScansToRecord; stop
 * closes the file and clears the choice. SeriesFile errors are rethrown as Error of kind File.
 */
#include "session/SeriesRecording.h"

#include "base/Error.h"
#include "base/VisibleText.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

void SeriesRecording::choose(const QString& path) {
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw Error(ErrorKind::File,
                        QString("Cannot create %1: %2").arg(visibleText(path), file.errorString()));
    }
    path_ = path;
    SeriesFileReady = true;
}

// A file that cannot be created starts no recording.
void SeriesRecording::start() {
    auto file = std::make_unique<SeriesFile>(path_);
    try {
        file->start(seriesDateTimeLine(QDateTime::currentDateTime(), QLocale::system()));
    } catch (const SeriesFileError& error) {
        throw Error(ErrorKind::File, "File io error\n" + error.detail());
    }
    // Kept only after start succeeded, so a failure leaves Recording false.
    file_ = std::move(file);
    Recording = true;
    RecordedScans = 0;
}

void SeriesRecording::append(const QByteArray& block) {
    try {
        // Needs start first: file_ is null otherwise.
        file_->append(block);
    } catch (const SeriesFileError& error) {
        stop();
        throw Error(ErrorKind::File, QString::fromUtf8(error.what()));
    }
    ++RecordedScans;
    // With ScansToRecord 0, the first block ends the recording.
    if (RecordedScans >= ScansToRecord)
        stop();
}

void SeriesRecording::stop() {
    Recording = false;
    if (file_)
        file_->close();
    file_.reset();
    SeriesFileReady = false;
}
