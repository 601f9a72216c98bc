/*
 * Presents SpectrumRecord to Python as the Measurement class. Values are held flat, channel 1 then
 * channel 2, each pixels/2 long when there are two; channelRows copies them into a (channels,
 * pixels) array. absorbance and smoothed return new records through transformedChannels and mark
 * the unit or smoothing, so a second identical call is refused. save_jcamp builds a
 * JcampMeasurement, checks any resampling step against its wavelengths, then writes it. Each
 * failure on that path becomes a ValueError or a module error. A setting stored as 0 means "not
 * known" and surfaces as None.
 */
#include "python/Bindings.h"

#include <pybind11/stl/filesystem.h>

#include "files/JcampFile.h"
#include "measurement/TriggerModes.h"
#include "processing/Resampling.h"
#include "processing/SpectrumTransforms.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>

#include <filesystem>
#include <new>

namespace {

// Counts breaks out to the final return, so any value not named in the switch also reads as
// "counts".
const char* unitName(ValueUnit unit) {
    switch (unit) {
    case ValueUnit::Percent:
        return "percent";
    case ValueUnit::Absorbance:
        return "absorbance";
    case ValueUnit::Counts:
        break;
    }
    return "counts";
}

std::size_t channelCount(const SpectrumRecord& m) {
    return m.singleChannel ? 1 : 2;
}

std::size_t channelLength(const SpectrumRecord& m) {
    // Integer division: 2048 pixels over two channels give 1024 each; with 2049 pixels the last
    // value is outside both channels.
    return static_cast<std::size_t>(m.pixels) / channelCount(m);
}

SpectrumRecord transformed(const SpectrumRecord& m, const ValueTransform& transform) {
    // The whole record is copied so every field but values carries over unchanged.
    SpectrumRecord out = m;
    out.values = transformedChannels(m.values, channelCount(m), channelLength(m), transform);
    return out;
}

SpectrumRecord inAbsorbance(const SpectrumRecord& m) {
    // Only percent converts; an absorbance result has its unit changed, so absorbance() on it is
    // refused here.
    if (m.unit != ValueUnit::Percent)
        throw py::value_error(QString("absorbance is made from percent of the white reference; "
                                      "the measurement is in %1.")
                                  .arg(unitName(m.unit))
                                  .toStdString());
    // The same ValueTransform serves both operations: here true with 1 point, in smoothedRecord
    // false with n points.
    SpectrumRecord out = transformed(m, {true, 1});
    out.unit = ValueUnit::Absorbance;
    return out;
}

SpectrumRecord smoothedRecord(const SpectrumRecord& m, long long n) {
    // Any n outside the offered set, including 0, negatives or sizes larger than int32, is refused
    // before it is cast.
    if (!isOfferedSmoothing(n))
        throw py::value_error(
            QString("smoothing %1 is none of 3, 5, 9, 15, 25.").arg(n).toStdString());
    // smoothing above 1 marks smoothed values, so m.smoothed(3).smoothed(5) raises.
    if (m.smoothing > 1)
        throw py::value_error(QString("the measurement is smoothed already (%1 points).")
                                  .arg(m.smoothing)
                                  .toStdString());
    SpectrumRecord out = transformed(m, {false, static_cast<std::size_t>(n)});
    out.smoothing = static_cast<std::int32_t>(n);
    return out;
}

QString triggerText(std::int32_t mode) {
    const std::string_view name = triggerModeName(mode);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

std::optional<std::int32_t> knownSetting(std::int32_t value) {
    // 0 is the record's mark for an unknown setting.
    return value == 0 ? std::nullopt : std::optional(value);
}

// The file halvane-acquire --format jcamp writes of the same measurement.
JcampMeasurement jcampOf(const SpectrumRecord& m) {
    const std::size_t perChannel = channelLength(m);
    const std::span<const double> values(m.values);
    // Checked before any subspan: with 2048 pixels over two channels and only 2000 values, this
    // raises an Error that translated turns into a module exception.
    if (values.size() < perChannel * channelCount(m))
        throw Error(ErrorKind::Other, "The measurement holds fewer values than its pixels.");
    const QString device = QString::fromStdWString(m.device);
    JcampMeasurement out;
    out.title = device.isEmpty() ? QStringLiteral("Halvane measurement") : device;
    out.origin = QStringLiteral("Halvane");
    out.time =
        m.time
            ? QDateTime::fromMSecsSinceEpoch(
                  std::chrono::duration_cast<std::chrono::milliseconds>(m.time->time_since_epoch())
                      .count())
            : QDateTime::currentDateTime();
    out.device = device;
    // The x unit follows whether channel 1 has wavelengths; channel 2's table alone does not make
    // it nanometres.
    out.xUnit = m.ch1Wavelengths ? JcampXUnit::Nanometres : JcampXUnit::Pixels;
    out.yUnit = m.unit == ValueUnit::Absorbance ? JcampYUnit::Absorbance
                : m.unit == ValueUnit::Percent  ? JcampYUnit::Percent
                                                : JcampYUnit::Counts;
    for (std::size_t k = 0; k < channelCount(m); ++k) {
        JcampChannel channel{values.subspan(k * perChannel, perChannel), {}, std::nullopt};
        if (m.ch1Wavelengths) {
            // A file's one table of wavelengths runs over both channels.
            const std::span<const double> ch1(*m.ch1Wavelengths);
            // Channel 2 takes its own table when there is one. Failing that, it takes the rest of
            // channel 1's table when that is longer than one channel: entries 1024 onward of a
            // 2048-entry table with perChannel 1024. Otherwise it gets an empty span.
            channel.wavelengths = k == 0             ? ch1
                                  : m.ch2Wavelengths ? std::span<const double>(*m.ch2Wavelengths)
                                  : ch1.size() > perChannel ? ch1.subspan(perChannel)
                                                            : std::span<const double>();
        }
        // Coefficients are optional; each channel gets its own cubic when they are present.
        if (m.coefficients)
            channel.coefficients = k == 0 ? m.coefficients->ch1 : m.coefficients->ch2;
        out.channels.push_back(channel);
    }
    out.integrationMs = knownSetting(m.integrationMs);
    out.averaging = knownSetting(m.averaging);
    out.trigger = triggerText(m.triggerMode);
    out.darkApplied = m.dark;
    out.whiteApplied = m.white;
    out.smoothing = m.smoothing;
    return out;
}

// A step refused, or wavelengths that have no even grid, are the caller's values: ValueError.
void checkResamplingOf(const JcampMeasurement& jcamp, double step) {
    // The range check comes first so the message gives the allowed bounds.
    if (!isResamplingStep(step))
        throw py::value_error(QString("resample=%1 is not a step in nm from %2 to %3.")
                                  .arg(step)
                                  .arg(MinResamplingStep)
                                  .arg(MaxResamplingStep)
                                  .toStdString());
    // Resampling needs wavelengths, which only a nanometre x unit carries.
    if (jcamp.xUnit != JcampXUnit::Nanometres)
        throw py::value_error("resample moves the values from the calibration's wavelengths onto "
                              "an even grid; the measurement has no wavelengths.");
    // checkResampling throws invalid_argument for the first channel whose wavelengths allow no
    // even grid; the caller gets it as ValueError.
    try {
        for (const JcampChannel& channel : jcamp.channels)
            checkResampling(channel.wavelengths, step);
    } catch (const std::invalid_argument& error) {
        throw py::value_error(error.what());
    }
}

void saveJcamp(const SpectrumRecord& m, const std::filesystem::path& path,
               std::optional<double> resample) {
    // jcampOf runs first because the resampling checks read the wavelength spans it builds, and a
    // value count too short for the pixels raises before them.
    JcampMeasurement jcamp = translated([&] { return jcampOf(m); });
    if (resample) {
        checkResamplingOf(jcamp, *resample);
        // The step is stored only after every check has passed.
        jcamp.resamplingStep = resample;
    }
    translated([&] {
        try {
            // A writer exception except bad_alloc becomes a File Error, raised by translated as
            // the module's file exception.
            writeJcampFile(QFile::decodeName(QByteArray::fromStdString(path.native())), jcamp);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            throw Error(ErrorKind::File, QString::fromUtf8(error.what()));
        }
    });
}

// Channel 1 is row 0; a table of wavelengths holds one entry per pixel of its channel.
py::array_t<double> channelRows(const SpectrumRecord& m, const std::vector<double>& ch1,
                                const std::vector<double>* ch2) {
    const auto pixels = static_cast<py::ssize_t>(m.pixels);
    const py::ssize_t rows = m.singleChannel ? 1 : 2;
    // Same split as channelLength, but signed as the array's dimensions need.
    const py::ssize_t perChannel = m.singleChannel ? pixels : pixels / 2;
    // One block copy per row: the copy is the whole cost of handing a spectrum to Python.
    py::array_t<double> out({rows, perChannel});
    double* row = out.mutable_data();
    std::copy_n(ch1.data(), perChannel, row);
    if (rows == 2)
        std::copy_n(ch2 ? ch2->data() : ch1.data() + perChannel, perChannel, row + perChannel);
    return out;
}

py::object triggerName(std::int32_t mode) {
    const std::string_view name = triggerModeName(mode);
    // A mode with no name is reported as None.
    return name.empty() ? py::object(py::none()) : py::object(py::str(std::string(name)));
}

// A setting a file does not tell is None.
py::object known(std::int32_t value) {
    return value == 0 ? py::object(py::none()) : py::object(py::int_(value));
}

py::dict settingsOf(const SpectrumRecord& m) {
    py::dict settings;
    settings["device"] =
        m.device.empty() ? py::object(py::none()) : py::object(py::str(utf8(m.device)));
    settings["integration_ms"] = known(m.integrationMs);
    settings["averaging"] = known(m.averaging);
    settings["trigger"] = triggerName(m.triggerMode);
    settings["calibration"] = m.calibration.isEmpty()
                                  ? py::object(py::none())
                                  : py::object(py::str(m.calibration.toStdString()));
    settings["dark"] = m.dark ? py::object(py::bool_(*m.dark)) : py::object(py::none());
    settings["white"] = m.white ? py::object(py::bool_(*m.white)) : py::object(py::none());
    return settings;
}

std::string reprOf(const SpectrumRecord& m) {
    QString time = QStringLiteral("None");
    if (m.time)
        time = QDateTime::fromMSecsSinceEpoch(
                   std::chrono::duration_cast<std::chrono::milliseconds>(m.time->time_since_epoch())
                       .count())
                   .toString(Qt::ISODateWithMs);
    const QString device =
        m.device.empty() ? QStringLiteral("None") : "'" + QString::fromStdWString(m.device) + "'";
    // The shape shown uses the same pixel split as values, so it matches values.shape.
    return QString("<halvane.Measurement device=%1 shape=(%2, %3) unit='%4' time=%5>")
        .arg(device)
        .arg(m.singleChannel ? 1 : 2)
        .arg(m.singleChannel ? m.pixels : m.pixels / 2)
        .arg(unitName(m.unit))
        .arg(time)
        .toStdString();
}

} // namespace

void bindMeasurement(py::module_& module) {
    py::class_<SpectrumRecord>(module, "Measurement",
                               "One measurement: values (channels x pixels, channel 1 in row "
                               "0), their wavelengths, unit, time and settings.")
        .def_property_readonly(
            "values", [](const SpectrumRecord& m) { return channelRows(m, m.values, nullptr); },
            "The values as halvane-acquire writes them, a float64 array of shape (channels, "
            "pixels): raw counts averaged, less the dark reference, or percent of the white "
            "reference.")
        .def_property_readonly(
            "wavelengths",
            [](const SpectrumRecord& m) -> py::object {
                if (!m.ch1Wavelengths)
                    return py::none();
                return channelRows(m, *m.ch1Wavelengths,
                                   m.ch2Wavelengths ? &*m.ch2Wavelengths : nullptr);
            },
            "The wavelength of each value in nm, the shape of values; None without a "
            "calibration.")
        .def_property_readonly(
            "unit", [](const SpectrumRecord& m) { return unitName(m.unit); },
            "\"counts\", \"percent\" of the white reference, or \"absorbance\".")
        .def_property_readonly(
            "time", [](const SpectrumRecord& m) { return m.time; },
            "When the measurement's data arrived, a datetime in local time; for one read from "
            "a file what the file tells (see read_display_file, read_series_file), or None.")
        .def_property_readonly("settings", &settingsOf,
                               "The settings it was taken with: device, integration_ms, "
                               "averaging, trigger, calibration, dark, white; None for each "
                               "one a file read does not tell.")
        .def_property_readonly(
            "smoothing",
            [](const SpectrumRecord& m) -> py::object {
                // A smoothing of 1 means unsmoothed, reported as None.
                return m.smoothing > 1 ? py::object(py::int_(m.smoothing)) : py::object(py::none());
            },
            "The points of the moving average the values were smoothed with (see smoothed()), "
            "or None.")
        .def("absorbance", &inAbsorbance,
             "A new Measurement in absorbance, -log10(percent / 100) per value, as "
             "halvane-acquire --absorbance writes it; NaN (a gap) where percent is 0. Raises "
             "ValueError unless unit is \"percent\".")
        .def("smoothed", &smoothedRecord, py::arg("n"),
             "A new Measurement whose values are the centred moving average of n points (3, 5, "
             "9, 15 or 25) of each channel, as halvane-acquire --smooth n; the window shrinks at "
             "the ends, and a gap stays a gap, left out of its neighbours' averages. "
             "halvane-acquire --absorbance --smooth n writes m.absorbance().smoothed(n). Raises "
             "ValueError for another n or a measurement smoothed already.")
        .def("save_jcamp", &saveJcamp, py::arg("path"), py::arg("resample") = py::none(),
             "Writes the measurement as a JCAMP-DX 5.01 file, as halvane-acquire --format jcamp "
             "writes it: a block per channel, or per run of values between gaps, in a compound "
             "file where there is more than one; percent is written as the standard's "
             "TRANSMITTANCE, a fraction. Pixel numbers are written as XYDATA, wavelengths as "
             "XYPOINTS; resample=STEP (nm, 0.001 to 100) moves the values onto every multiple of "
             "STEP within each channel's wavelengths, linear between them, written as XYDATA, as "
             "halvane-acquire --resample STEP. An existing file is replaced only once the new "
             "one is whole. Raises ValueError for a step out of range or a measurement without "
             "wavelengths to resample, FileError with the reason when the file cannot be "
             "written.")
        .def("__repr__", &reprOf);
}
