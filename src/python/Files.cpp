/*
 * Reads display and series files into Measurement records. Each reader call goes through readFile,
 * where any failure except bad_alloc becomes a File Error that translated raises as the module's
 * exception. recordOf turns a parsed block into a SpectrumRecord with the channels laid end to
 * end. A display file's time is its modification time; a series file's blocks all share the time
 * read from its date line. A series file cut off mid-block raises a Python UserWarning before any
 * record is built.
 */
#include "python/Bindings.h"

#include <pybind11/stl/filesystem.h>

#include "base/VisibleText.h"
#include "files/SeriesFileReader.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <chrono>
#include <filesystem>
#include <new>

namespace {

using TimePoint = std::chrono::system_clock::time_point;

QString pathText(const std::filesystem::path& path) {
    // QFile::decodeName decodes the path's native bytes the way Qt decodes file names.
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// A reader's failure is the file's, with the reader's message.
template <class Read> auto readFile(Read read) {
    return translated([&] {
        try {
            return read();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            throw Error(ErrorKind::File, QString::fromUtf8(error.what()));
        }
    });
}

std::optional<TimePoint> timeOf(const QDateTime& time) {
    // An invalid time, such as an unknown modification time, becomes None.
    if (!time.isValid())
        return std::nullopt;
    // Milliseconds since the epoch, so anything finer than a millisecond is dropped.
    return TimePoint(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

// The date line as the series writer makes it in this system's locale: the short date and the
// long time, or the date alone at midnight.
std::optional<TimePoint> dateLineTime(const QString& line) {
    const QLocale locale = QLocale::system();
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    // The date with the long time is tried first, then the date alone; the first format that
    // parses wins.
    for (const QString& format : {date + u' ' + locale.timeFormat(QLocale::LongFormat), date}) {
        QDateTime time = locale.toDateTime(line, format);
        // Qt reads a year of two digits as one of the 1900s; the writer wrote this century's.
        if (time.isValid() && !format.contains(QLatin1String("yyyy")) && time.date().year() < 2000)
            time = time.addYears(100);
        if (time.isValid())
            return timeOf(time);
    }
    return std::nullopt;
}

SpectrumRecord recordOf(const ReadScanBlock& block, std::optional<TimePoint> time) {
    SpectrumRecord m;
    // One channel is a single-channel record; otherwise both channels are kept.
    m.singleChannel = block.channels.size() == 1;
    // As halvane-acquire --calibrate --from takes a file of the standard build's device.
    m.halvesOfOneDetector = !m.singleChannel;
    m.pixels = block.elements;
    // A file of averaged values does not tell how many scans went in, so averaging is 0 (None). A
    // file of individual scans gives the count of scans it holds.
    m.averaging = block.average ? 0 : static_cast<std::int32_t>(block.scans.size());
    for (const auto& channel : block.channels)
        m.values.insert(m.values.end(), channel.begin(), channel.end());
    if (!block.wavelengths.empty())
        m.ch1Wavelengths = block.wavelengths;
    m.time = time;
    // 0 marks the trigger as not known.
    m.triggerMode = 0;
    return m;
}

SpectrumRecord readDisplay(const std::filesystem::path& path) {
    const QString file = pathText(path);
    const ReadScanBlock block = readFile([&] { return readDisplayFile(file); });
    return recordOf(block, timeOf(QFileInfo(file).lastModified()));
}

std::vector<SpectrumRecord> readSeries(const std::filesystem::path& path) {
    const QString file = pathText(path);
    const SeriesFileContent content = readFile([&] { return readSeriesFile(file); });
    // A positive line number marks a file that ends inside a block; only the complete blocks are
    // returned.
    if (content.cutBlockLine > 0) {
        const QString note = QString("The series file \"%1\" ends inside the block at line %2, "
                                     "as a recording cut off leaves it; the %3 blocks before it "
                                     "are read.")
                                 .arg(visibleText(file))
                                 .arg(content.cutBlockLine)
                                 .arg(content.blocks.size());
        // A nonzero result means the warning filters turned it into an exception, which is already
        // set and must propagate.
        if (PyErr_WarnEx(PyExc_UserWarning, note.toUtf8().constData(), 1) != 0)
            throw py::error_already_set();
    }
    // Read once: every block of the file gets the same start time, or None when the line does not
    // parse.
    const std::optional<TimePoint> time = dateLineTime(content.dateTimeLine);
    std::vector<SpectrumRecord> measurements;
    measurements.reserve(content.blocks.size());
    for (const ReadScanBlock& block : content.blocks)
        measurements.push_back(recordOf(block, time));
    return measurements;
}

} // namespace

void bindFiles(py::module_& module) {
    module.def(
        "read_display_file", &readDisplay, py::arg("path"),
        "Reads a display file (halvane-acquire --format single, the window's Save Display) as a "
        "Measurement. values hold what the file holds, the numbers shown when it was saved: "
        "unit is \"counts\" whatever was shown, so a file saved in percent reads as its "
        "numbers. Of a file of individual scans, one channel reads as the scans' mean in whole "
        "counts, as the program averages them, and two as the values shown beside them. "
        "wavelengths are the file's x where they are nm (one decimal), else None; time is the "
        "file's modification time; settings give averaging for a file of individual scans "
        "and None for the rest. Raises FileError with the reader's message for a file that "
        "cannot be read or holds anything else.");
    module.def(
        "read_series_file", &readSeries, py::arg("path"),
        "Reads a series file (halvane-acquire --format series, the window's series recording) "
        "as a list of Measurement, one per scan block, each read as read_display_file reads "
        "its block. time is when the recording started, from the file's date line read in "
        "this system's locale, the same for every block; None where the line does not read as "
        "a date. A last block the file ends in, as a recording cut off leaves it, is left out "
        "with a UserWarning saying where. Raises FileError with the reader's message for a file "
        "that cannot be read or holds anything else.");
}
