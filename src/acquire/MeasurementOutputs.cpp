#include "acquire/MeasurementOutputs.h"

#include "base/VisibleText.h"
#include "files/CsvTable.h"
#include "files/DisplayFile.h"
#include "files/SeriesFile.h"
#include "files/WholeFile.h"
#include "processing/Resampling.h"
#include "session/MeasurementExport.h"
#include "session/Session.h"

#include <QDateTime>
#include <QLocale>

namespace {

ValueTransform transformOf(const AcquireRequest& request) {
    return {request.absorbance, static_cast<std::size_t>(request.smoothing)};
}

} // namespace

CsvOutput::CsvOutput(const AcquireRequest& request)
    : stream_(request.output), numbered_(request.count != 1),
      timed_(request.intervalMs.has_value()), transform_(transformOf(request)) {}

void CsvOutput::checkOutput() {
    stream_.check();
}

void CsvOutput::measured(const Session& session, std::int64_t number) {
    const ExactChannels exact = exactChannels(session, transform_);
    const QByteArray block =
        CsvRows(csvRowsOf(session, exact), numbered_ ? std::optional(number) : std::nullopt,
                timed_ ? std::optional(startedAt_) : std::nullopt);
    stream_.write(number == 0 ? CsvHeader(numbered_, timed_) + block : block);
}

JcampOutput::JcampOutput(const AcquireRequest& request)
    : request_(request), stream_(request.output) {}

void JcampOutput::checkOutput() {
    if (request_.output.isEmpty())
        stream_.check();
    else
        checkWholeFileWritable(request_.output, QStringLiteral("JCAMP-DX file"));
}

void JcampOutput::begin(Session& session) {
    if (!request_.resamplingStep)
        return;
    try {
        for (int k = 0; k < (session.singleChannel() ? 1 : 2); ++k)
            checkResampling(session.exactWavelengths(k), *request_.resamplingStep);
    } catch (const std::invalid_argument& error) {
        throw BadInput(QStringLiteral("--resample %1 with the calibration \"%2\": %3")
                           .arg(*request_.resamplingStep)
                           .arg(visibleText(request_.calibration), QString::fromUtf8(error.what()))
                           .toStdString());
    }
}

// The file a window's Export... writes of the same measurement.
void JcampOutput::measured(const Session& session, std::int64_t) {
    text_ =
        exportText(session, transformOf(request_), ExportFormat::Jcamp, request_.resamplingStep);
}

void JcampOutput::finish(const Session&) {
    if (request_.output.isEmpty())
        stream_.write(text_);
    else
        writeWholeFile(request_.output, text_, QStringLiteral("JCAMP-DX file"));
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
