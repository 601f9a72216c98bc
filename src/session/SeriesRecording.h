#pragma once

#include "files/SeriesFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// The series recording: its file, the blocks it has written and how many it writes. A failure
// to create or write the file throws Error (kind File) with the text the user is shown.
class SeriesRecording {
public:
    // The file chosen for the next recording; one that does not exist yet is created empty.
    void choose(const QString& path);
    // Starts writing the chosen file anew: "Multiple" and the date line.
    void start();
    // Appends the block and counts it; the recording ends once it has written every block it
    // was asked for. A block that cannot be written ends it; the blocks before stay in the file.
    void append(const QByteArray& block);
    void stop();

    void setScansToRecord(std::uint16_t scans) { ScansToRecord = scans; }

    bool fileChosen() const { return SeriesFileReady; }
    bool recording() const { return Recording; }
    std::uint16_t recordedScans() const { return RecordedScans; }
    std::uint16_t scansToRecord() const { return ScansToRecord; }

private:
    bool SeriesFileReady = false;
    bool Recording = false;
    std::uint16_t RecordedScans = 0;
    std::uint16_t ScansToRecord = 0;
    QString path_;
    std::unique_ptr<SeriesFile> file_;
};
