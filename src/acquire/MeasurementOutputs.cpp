#include "acquire/MeasurementOutputs.h"

#include "files/CsvTable.h"
#include "files/DisplayFile.h"
#include "files/SeriesFile.h"
#include "session/Session.h"

#include <QDateTime>
#include <QLocale>

CsvOutput::CsvOutput(const QString& path, bool numbered) : stream_(path), numbered_(numbered) {}

void CsvOutput::begin(Session&) {
    stream_.open();
    stream_.write(CsvHeader(numbered_));
}

void CsvOutput::measured(const Session& session, std::int64_t number) {
    const WavelengthTables& tables = session.wavelengths();
    const bool nm = tables.WavelengthCalibrated;
    const CsvMeasurement rows{
        session.device().PixelCount, session.singleChannel(), session.plotValues(),
        nm ? std::span<const double>(tables.Ch1Wavelengths) : std::span<const double>(),
        nm ? std::span<const double>(tables.Ch2Wavelengths) : std::span<const double>()};
    stream_.write(CsvRows(rows, numbered_ ? std::optional(number) : std::nullopt));
}

DisplayFileOutput::DisplayFileOutput(QString path) : path_(std::move(path)) {}

void DisplayFileOutput::measured(const Session& session, std::int64_t) {
    block_ = session.scanBlock(0);
}

void DisplayFileOutput::finish(const Session& session) {
    const std::int32_t pixels = session.device().PixelCount;
    if (!path_.isEmpty()) {
        writeDisplayFile(path_, pixels, block_);
        return;
    }
    OutputStream out(path_);
    out.open();
    out.write(DisplayFileText(pixels, block_));
}

SeriesOutput::SeriesOutput(const QString& path) : stream_(path) {}

// A series until interrupted ends where its block numbers do.
std::int64_t SeriesOutput::measurements(std::int64_t count) const {
    return count == 0 ? MaxSeriesBlocks : count;
}

void SeriesOutput::begin(Session&) {
    stream_.open();
    stream_.write(
        SeriesHeader(seriesDateTimeLine(QDateTime::currentDateTime(), QLocale::system())));
}

void SeriesOutput::measured(const Session& session, std::int64_t number) {
    stream_.write(session.scanBlock(static_cast<std::uint16_t>(number)));
}
