#include "session/MeasurementExport.h"

#include "files/CsvTable.h"
#include "files/JcampFile.h"
#include "files/WholeFile.h"
#include "measurement/TriggerModes.h"
#include "session/Session.h"

#include <QFileInfo>

namespace {

JcampYUnit yUnitOf(const ValueTransform& transform, bool percent) {
    return transform.absorbance ? JcampYUnit::Absorbance
           : percent            ? JcampYUnit::Percent
                                : JcampYUnit::Counts;
}

QByteArray jcampOf(const Session& session, const std::vector<double>& values,
                   const ValueTransform& transform, const QDateTime& time) {
    const WavelengthTables& tables = session.wavelengths();
    const bool nm = tables.WavelengthCalibrated;
    const ReferenceFlags& flags = session.flags();
    const bool percent = flags.WhiteValid && !flags.RawMode;
    const std::size_t channels = session.singleChannel() ? 1 : 2;
    const std::size_t perChannel = static_cast<std::size_t>(session.device().PixelCount) / channels;
    const QString device = QString::fromStdWString(session.device().DeviceName);
    const CalibrationCoefficients coefficients = session.calibrationCoefficients();

    JcampMeasurement m;
    m.title = device;
    m.origin = QStringLiteral("Halvane");
    m.time = time;
    m.device = device;
    m.xUnit = nm ? JcampXUnit::Nanometres : JcampXUnit::Pixels;
    m.yUnit = yUnitOf(transform, percent);
    const std::span<const double> all(values);
    for (std::size_t k = 0; k < channels; ++k) {
        const std::vector<double>& wavelengths =
            k == 0 ? tables.Ch1Wavelengths : tables.Ch2Wavelengths;
        JcampChannel channel{all.subspan(k * perChannel, perChannel),
                             nm ? std::span<const double>(wavelengths) : std::span<const double>(),
                             std::nullopt};
        if (nm)
            channel.coefficients = k == 0 ? coefficients.ch1 : coefficients.ch2;
        m.channels.push_back(channel);
    }
    const TMeasurementParameters& settings = session.settings();
    m.integrationMs = settings.IntegrationTime;
    m.averaging = settings.Averaging;
    const std::string_view trigger = triggerModeName(settings.TriggerMode);
    m.trigger = QString::fromLatin1(trigger.data(), qsizetype(trigger.size()));
    m.darkApplied = flags.DarkValid;
    m.whiteApplied = percent;
    m.smoothing = static_cast<std::int32_t>(transform.smoothing);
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
    return suffix == "jdx" || suffix == "dx" || suffix == "jcamp" ? ExportFormat::Jcamp
                                                                  : ExportFormat::Csv;
}

QByteArray exportText(const Session& session, const ValueTransform& transform, ExportFormat format,
                      const QDateTime& time) {
    const std::int32_t pixels = session.device().PixelCount;
    const std::size_t channels = session.singleChannel() ? 1 : 2;
    const std::vector<double> values = transformedChannels(
        session.plotValues(), channels, static_cast<std::size_t>(pixels) / channels, transform);
    if (format == ExportFormat::Jcamp)
        return jcampOf(session, values, transform, time);
    const WavelengthTables& tables = session.wavelengths();
    const bool nm = tables.WavelengthCalibrated;
    const CsvMeasurement rows{
        pixels, session.singleChannel(), values,
        nm ? std::span<const double>(tables.Ch1Wavelengths) : std::span<const double>(),
        nm ? std::span<const double>(tables.Ch2Wavelengths) : std::span<const double>()};
    return CsvHeader(false) + CsvRows(rows, std::nullopt);
}

QByteArray exportText(const DisplayPoints& points, const ValueTransform& transform,
                      ExportFormat format, const QDateTime& time) {
    const std::vector<double> values = transformedChannels(points.y, 1, points.y.size(), transform);
    const std::span<const double> wavelengths =
        points.nanometres ? points.x : std::span<const double>();
    if (format == ExportFormat::Csv)
        return CsvHeader(false) +
               CsvRows({static_cast<std::int32_t>(values.size()), true, values, wavelengths, {}},
                       std::nullopt);
    JcampMeasurement m;
    m.title = points.title;
    m.origin = QStringLiteral("Halvane");
    m.time = time;
    m.xUnit = points.nanometres ? JcampXUnit::Nanometres : JcampXUnit::Pixels;
    m.yUnit = yUnitOf(transform, points.percent);
    m.channels.push_back({values, wavelengths, std::nullopt});
    m.smoothing = static_cast<std::int32_t>(transform.smoothing);
    return JcampText(m);
}

void writeExport(const QString& path, const Session& session, const ValueTransform& transform) {
    const ExportFormat format = exportFormatOf(path);
    writeExportText(path, format, exportText(session, transform, format));
}

void writeExport(const QString& path, const DisplayPoints& points,
                 const ValueTransform& transform) {
    const ExportFormat format = exportFormatOf(path);
    writeExportText(path, format, exportText(points, transform, format));
}
