#include "acquire/MeasurementOutputs.h"

#include "files/CsvTable.h"
#include "files/DisplayFile.h"
#include "files/SeriesFile.h"
#include "files/WholeFile.h"
#include "session/Session.h"

#include <QDateTime>
#include <QLocale>

CsvOutput::CsvOutput(const QString& path, bool numbered) : stream_(path), numbered_(numbered) {}

void CsvOutput::checkOutput() {
    stream_.check();
}

void CsvOutput::measured(const Session& session, std::int64_t number) {
    const WavelengthTables& tables = session.wavelengths();
    const bool nm = tables.WavelengthCalibrated;
    const CsvMeasurement rows{
        session.device().PixelCount, session.singleChannel(), session.plotValues(),
        nm ? std::span<const double>(tables.Ch1Wavelengths) : std::span<const double>(),
        nm ? std::span<const double>(tables.Ch2Wavelengths) : std::span<const double>()};
    const QByteArray block = CsvRows(rows, numbered_ ? std::optional(number) : std::nullopt);
    stream_.write(number == 0 ? CsvHeader(numbered_) + block : block);
}

DisplayFileOutput::DisplayFileOutput(const QString& path) : path_(path), stream_(path) {}

void DisplayFileOutput::checkOutput() {
    if (path_.isEmpty())
        stream_.check();
    else
        checkWholeFileWritable(path_, QStringLiteral("display file"));
}

void DisplayFileOutput::measured(const Session& session, std::int64_t) {
    block_ = session.scanBlock(0);
}

void DisplayFileOutput::finish(const Session& session) {
    const std::int32_t pixels = session.device().PixelCount;
    if (path_.isEmpty())
        stream_.write(DisplayFileText(pixels, block_));
    else
        writeDisplayFile(path_, pixels, block_);
}

SeriesOutput::SeriesOutput(const QString& path) : stream_(path) {}

void SeriesOutput::checkOutput() {
    stream_.check();
}

// A series until interrupted ends where its block numbers do.
std::int64_t SeriesOutput::measurements(std::int64_t count) const {
    return count == 0 ? MaxSeriesBlocks : count;
}

// The header tells when the run started, not when its first block came.
void SeriesOutput::begin(Session&) {
    started_ = seriesDateTimeLine(QDateTime::currentDateTime(), QLocale::system());
}

void SeriesOutput::measured(const Session& session, std::int64_t number) {
    const QByteArray block = session.scanBlock(static_cast<std::uint16_t>(number));
    stream_.write(number == 0 ? SeriesHeader(started_) + block : block);
}
