/*
 * Turns the session's last measurement, or a loaded display file's points, into CSV or JCAMP-DX
 * bytes and writes them to a file. exportFormatOf picks the format from the name's suffix.
 * exactChannels gathers the transformed exact values and the unrounded wavelengths, which
 * csvRowsOf passes to CsvRows or jcampOf packs with the session's settings and coefficients. The
 * display-file exportText builds the same two outputs from one channel of points, with no device
 * settings. writeExport chains the format choice, the text and writeWholeFile.
 */
#include "session/MeasurementExport.h"

#include "files/CsvTable.h"
#include "files/JcampFile.h"
#include "files/WholeFile.h"
#include "measurement/TriggerModes.h"
#include "processing/Resampling.h"
#include "session/Session.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Absorbance takes precedence over percent, and percent over counts: a transform with absorbance
// set reports Absorbance even when percent is true.
JcampYUnit yUnitOf(const ValueTransform& transform, bool percent) {
    return transform.absorbance ? JcampYUnit::Absorbance
           : percent            ? JcampYUnit::Percent
                                : JcampYUnit::Counts;
}

QByteArray jcampOf(const Session& session, const ExactChannels& exact,
                   const ValueTransform& transform, std::optional<double> resamplingStep,
                   const QDateTime& time) {
    // Wavelengths exist only with a calibration; when channel 1 has none, the x axis is pixels and
    // the coefficients and resampling step are left out.
    const bool nm = !exact.ch1Wavelengths.empty();
    const ReferenceFlags& flags = session.flags();
    // Percent needs a valid white and the plot out of raw mode; the same value is written as
    // whiteApplied, so the y unit and the label agree.
    const bool percent = flags.WhiteValid && !flags.RawMode;
    const std::size_t channels = exact.channels;
    const std::size_t perChannel = exact.perChannel;
    const QString device = QString::fromStdWString(session.device().DeviceName);
    const CalibrationCoefficients coefficients = session.calibrationCoefficients();

    JcampMeasurement m;
    m.title = device;
    m.origin = QStringLiteral("Halvane");
    m.time = time;
    m.device = device;
    m.xUnit = nm ? JcampXUnit::Nanometres : JcampXUnit::Pixels;
    m.yUnit = yUnitOf(transform, percent);
    const std::span<const double> all(exact.values);
    // Values lie channel after channel, so channel k is the perChannel values from k * perChannel
    // on. With 2048 pixels in two channels, channel 2 is values 1024 to 2047.
    for (std::size_t k = 0; k < channels; ++k) {
        const std::vector<double>& wavelengths =
            k == 0 ? exact.ch1Wavelengths : exact.ch2Wavelengths;
        JcampChannel channel{all.subspan(k * perChannel, perChannel),
                             nm ? std::span<const double>(wavelengths) : std::span<const double>(),
                             std::nullopt};
        // Coefficients go only with wavelengths; index 0 takes ch1's, any other ch2's.
        if (nm)
            channel.coefficients = k == 0 ? coefficients.ch1 : coefficients.ch2;
        m.channels.push_back(channel);
    }
    const TMeasurementParameters& settings = session.settings();
    m.integrationMs = settings.IntegrationTime;
    m.averaging = settings.Averaging;
    const std::string_view trigger = triggerModeName(settings.TriggerMode);
    // The string_view is passed with its size, since it need not end in a NUL.
    m.trigger = QString::fromLatin1(trigger.data(), qsizetype(trigger.size()));
    m.darkApplied = flags.DarkValid;
    m.whiteApplied = percent;
    m.smoothing = static_cast<std::int32_t>(transform.smoothing);
    // A resampling step applies only on a wavelength axis; a pixel export drops it.
    if (nm)
        m.resamplingStep = resamplingStep;
    return JcampText(m);
}

void writeExportText(const QString& path, ExportFormat format, const QByteArray& text) {
    writeWholeFile(path, text,
                   format == ExportFormat::Jcamp ? QStringLiteral("JCAMP-DX file")
                                                 : QStringLiteral("CSV file"));
}

} // namespace

ExportFormat exportFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The suffix is lower-cased first, so "scan.JDX" is JCAMP-DX; no suffix, or ".txt", gives CSV.
    return suffix == "jdx" || suffix == "dx" || suffix == "jcamp" ? ExportFormat::Jcamp
                                                                  : ExportFormat::Csv;
}

ExactChannels exactChannels(const Session& session, const ValueTransform& transform) {
    // A negative PixelCount is clamped to 0, giving empty channels. An odd count over two channels
    // drops the last element: 2049 / 2 = 1024 per channel.
    const auto pixels = static_cast<std::size_t>(std::max(session.device().PixelCount, 0));
    ExactChannels exact;
    exact.channels = session.singleChannel() ? 1 : 2;
    exact.perChannel = pixels / exact.channels;
    exact.values =
        transformedChannels(session.exactValues(), exact.channels, exact.perChannel, transform);
    // Channel 2's wavelengths are fetched only on a two-channel device; a one-channel export
    // leaves them empty.
    exact.ch1Wavelengths = session.exactWavelengths(0);
    if (exact.channels == 2)
        exact.ch2Wavelengths = session.exactWavelengths(1);
    return exact;
}

CsvMeasurement csvRowsOf(const Session& session, const ExactChannels& exact) {
    return {session.device().PixelCount, exact.channels == 1, exact.values, exact.ch1Wavelengths,
            exact.ch2Wavelengths};
}

QByteArray exportText(const Session& session, const ValueTransform& transform, ExportFormat format,
                      std::optional<double> resamplingStep, const QDateTime& time) {
    const ExactChannels exact = exactChannels(session, transform);
    if (format == ExportFormat::Jcamp)
        return jcampOf(session, exact, transform, resamplingStep, time);
    // CSV takes neither the resampling step nor the time.
    return CsvHeader(false) + CsvRows(csvRowsOf(session, exact), std::nullopt);
}

QByteArray exportText(const DisplayPoints& points, const ValueTransform& transform,
                      ExportFormat format, std::optional<double> resamplingStep,
                      const QDateTime& time) {
    // A display file gives a single channel, so all its points form channel 1.
    const std::vector<double> values = transformedChannels(points.y, 1, points.y.size(), transform);
    const std::span<const double> wavelengths =
        points.nanometres ? points.x : std::span<const double>();
    if (format == ExportFormat::Csv)
        return CsvHeader(false) +
               CsvRows({static_cast<std::int32_t>(values.size()), true, values, wavelengths, {}},
                       std::nullopt);
    // Unlike jcampOf, nothing here sets device, integration, averaging, trigger or reference
    // flags.
    JcampMeasurement m;
    m.title = points.title;
    m.origin = QStringLiteral("Halvane");
    m.time = time;
    m.xUnit = points.nanometres ? JcampXUnit::Nanometres : JcampXUnit::Pixels;
    // Percent comes from the points' own axis, not from the session's flags.
    m.yUnit = yUnitOf(transform, points.percent);
    m.channels.push_back({values, wavelengths, std::nullopt});
    m.smoothing = static_cast<std::int32_t>(transform.smoothing);
    if (points.nanometres)
        m.resamplingStep = resamplingStep;
    return JcampText(m);
}

ResamplingOffer resamplingOffer(std::span<const double> wavelengths) {
    // The suggested step follows the wavelengths' spacing; the largest is the fixed
    // MaxResamplingStep.
    return {suggestedResamplingStep(wavelengths), MaxResamplingStep};
}

void writeExport(const QString& path, const Session& session, const ValueTransform& transform,
                 std::optional<double> resamplingStep) {
    const ExportFormat format = exportFormatOf(path);
    writeExportText(path, format, exportText(session, transform, format, resamplingStep));
}

void writeExport(const QString& path, const DisplayPoints& points, const ValueTransform& transform,
                 std::optional<double> resamplingStep) {
    const ExportFormat format = exportFormatOf(path);
    writeExportText(path, format, exportText(points, transform, format, resamplingStep));
}
