/*
 * Exposes lamp wavelength calibration to Python. calibrate checks the lamp name and the unit, then
 * splits the flat values into channels. It picks the clipping level from the device's resolution
 * or from the data, runs CalibrateFromLamp without the GIL, and keeps the result with the lamp
 * name; a result without coefficients raises CalibrationError. bindCalibration derives that
 * exception from errorTypes->base, so errorTypes must be set before it runs. calibrate returns
 * only results that have coefficients, which coefficientsOf and save dereference without checking.
 */
#include "python/Bindings.h"

#include <pybind11/stl/filesystem.h>

#include "files/CalibrationFile.h"
#include "files/WholeFile.h"
#include "session/LampCalibration.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

namespace {

// Made once at import and kept, as the module's other exception classes.
PyObject* calibrationError = nullptr;

// The lamps as halvane-acquire --lamp names them.
constexpr std::array<std::pair<const char*, LampKind>, 3> Lamps{
    {{"hg-ar", LampKind::MercuryArgon},
     {"fluorescent", LampKind::Fluorescent},
     {"neon", LampKind::Neon}}};

// The fit result together with the lamp name as the caller gave it; only reprOf reads the name.
struct Calibration {
    LampCalibration result;
    std::string lamp;
};

// An exact, case-sensitive match against the three names; anything else, including an empty
// string, is a ValueError.
LampKind lampOf(const std::string& name) {
    for (const auto& [lamp, kind] : Lamps)
        if (name == lamp)
            return kind;
    throw py::value_error("lamp " + name + " is none of hg-ar, fluorescent, neon.");
}

// Each channel's values in pixel order, as halvane-acquire takes them from the session.
std::vector<std::vector<double>> channelsOf(const SpectrumRecord& m) {
    // A negative pixel count is treated as 0. For two channels each gets half the pixels, capped
    // by the values held: with 2048 pixels and 2048 values perChannel is 1024, channel 2 being
    // values 1024 to 2047.
    const auto pixels = static_cast<std::size_t>(std::max(0, m.pixels));
    const std::size_t perChannel = std::min(m.singleChannel ? pixels : pixels / 2, m.values.size());
    std::vector<std::vector<double>> channels{
        std::vector<double>(m.values.begin(), m.values.begin() + std::ptrdiff_t(perChannel))};
    // Channel 2 is left out when the values run short: with 2048 pixels but 1500 values,
    // perChannel is 1024 and only channel 1 is returned.
    if (!m.singleChannel && m.values.size() >= 2 * perChannel)
        channels.emplace_back(m.values.begin() + std::ptrdiff_t(perChannel),
                              m.values.begin() + std::ptrdiff_t(2 * perChannel));
    return channels;
}

Calibration calibrate(const SpectrumRecord& m, const std::string& lamp) {
    const LampKind kind = lampOf(lamp);
    // Checked before translated, so the caller gets a plain ValueError rather than a module error.
    if (m.unit != ValueUnit::Counts)
        throw py::value_error(m.unit == ValueUnit::Percent
                                  ? "calibrate needs counts; the measurement is in percent of the "
                                    "white reference."
                                  : "calibrate needs counts; the measurement is in absorbance.");
    Calibration calibration{
        translated([&] {
            const auto channels = channelsOf(m);
            // A resolution of 0 marks a measurement read from a file, whose clipping level must be
            // judged from the values themselves.
            const double saturation =
                m.resolution > 0 ? deviceSaturation(m.resolution) : displayFileSaturation(channels);
            // The GIL is released only after all work that could touch Python. The guard's
            // destructor retakes it as an exception leaves the lambda, so translated's handlers
            // can set the Python error.
            py::gil_scoped_release released;
            return CalibrateFromLamp(channels, saturation, m.halvesOfOneDetector, kind);
        }),
        lamp};
    // An empty coefficients result carries its reason in failure, which becomes the
    // CalibrationError text.
    if (!calibration.result.coefficients) {
        PyErr_SetString(calibrationError, calibration.result.failure.toUtf8().constData());
        throw py::error_already_set();
    }
    return calibration;
}

py::array_t<double> coefficientsOf(const Calibration& c) {
    // Always shape (2, 4), channel 1 in row 0 and channel 2 in row 1.
    py::array_t<double> out({2, 4});
    auto view = out.mutable_unchecked<2>();
    for (py::ssize_t j = 0; j < 4; ++j) {
        view(0, j) = c.result.coefficients->ch1[std::size_t(j)];
        view(1, j) = c.result.coefficients->ch2[std::size_t(j)];
    }
    return out;
}

py::list linesOf(const Calibration& c) {
    py::list lines;
    for (const LampCalibration::Line& line : c.result.lines)
        lines.append(py::make_tuple(line.channel + 1, line.pixel, line.wavelength, line.residual));
    return lines;
}

void save(const Calibration& c, const std::filesystem::path& path) {
    translated([&] {
        // Any writer exception except bad_alloc becomes a File Error, which translated raises as
        // the module's file exception. Out-of-memory is rethrown so it is not reported as a file
        // fault.
        try {
            writeWholeFile(QFile::decodeName(QByteArray::fromStdString(path.native())),
                           CalibrationText(*c.result.coefficients), "calibration file");
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            throw Error(ErrorKind::File, QString::fromUtf8(error.what()));
        }
    });
}

std::string reprOf(const Calibration& c) {
    QStringList rms;
    for (double value : c.result.rms)
        rms << QString::number(value, 'f', 4);
    // The trailing comma makes a single RMS read as a Python one-tuple, e.g. rms_nm=(0.1234,).
    return QString("<halvane.Calibration lamp='%1' lines=%2 rms_nm=(%3)>")
        .arg(QString::fromStdString(c.lamp))
        .arg(c.result.lines.size())
        .arg(rms.join(", ") + (rms.size() == 1 ? "," : ""))
        .toStdString();
}

} // namespace

void bindCalibration(py::module_& module) {
    // Subclassing errorTypes->base lets a caller catch CalibrationError with the module's base
    // error. A null result means Python has already set the error.
    calibrationError = PyErr_NewExceptionWithDoc(
        "halvane.CalibrationError",
        "The lamp's lines give no calibration; the text is the reason halvane-acquire "
        "--calibrate prints.",
        errorTypes->base.ptr(), nullptr);
    if (!calibrationError)
        throw py::error_already_set();
    // The module takes its own reference; the static pointer keeps the new one for the life of the
    // process.
    module.attr("CalibrationError") = py::reinterpret_borrow<py::object>(calibrationError);

    py::class_<Calibration>(module, "Calibration",
                            "A wavelength calibration from a lamp's lines, as calibrate() makes "
                            "it.")
        .def_property_readonly("coefficients", &coefficientsOf,
                               "The cubics a0..a3 of channel 1 and b0..b3 of channel 2 as the "
                               "calibration file holds them, an array of shape (2, 4); a "
                               "one-channel calibration repeats channel 1's.")
        .def_property_readonly("lines", &linesOf,
                               "The lamp lines matched, a list of (channel, pixel, wavelength "
                               "nm, residual nm) with channel counted from 1.")
        .def_property_readonly(
            "rms", [](const Calibration& c) { return c.result.rms; },
            "Each channel's RMS residual in nm, a list of one or two.")
        .def_property_readonly(
            "report", [](const Calibration& c) { return c.result.report.toStdString(); },
            "What halvane-acquire --calibrate prints of it: a line per matched line, each "
            "channel's count and RMS, the lines not matched.")
        .def("save", &save, py::arg("path"),
             "Writes the calibration file as halvane-acquire --calibrate writes it; the file is "
             "replaced only once written in full. Raises FileError with the writer's message.")
        .def("__repr__", &reprOf);

    // lamp defaults to "hg-ar", the same list lampOf accepts.
    module.def("calibrate", &calibrate, py::arg("measurement"), py::arg("lamp") = "hg-ar",
               "Calibrates the wavelengths from a lamp's lines in a Measurement in counts, as "
               "halvane-acquire --calibrate does, and returns a Calibration. lamp is \"hg-ar\" (a "
               "mercury-argon pen lamp), \"fluorescent\" or \"neon\", as halvane-acquire --lamp "
               "takes it. The lines clip at the device's full scale, or for a measurement read "
               "from a file where its highest values are flat; two channels of a file are taken "
               "as the halves of one detector, as halvane-acquire --calibrate --from takes them. "
               "Raises ValueError for another lamp or a measurement in percent or absorbance, and "
               "CalibrationError, a halvane.Error, with the reason when the lines give no "
               "calibration.");
}
