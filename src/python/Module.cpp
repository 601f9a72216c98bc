// Python's headers come before Qt's, which define "slots" as a word of their own.
#include <pybind11/chrono.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "python/Spectrometer.h"
#include "session/AsError.h"

#include <QDateTime>

namespace py = pybind11;

namespace {

// The module's exception classes, made once at import and kept for the life of the process.
struct ErrorTypes {
    py::object base;
    py::object device;
    py::object file;
    py::object noDevice;
};
ErrorTypes* errorTypes = nullptr;

py::object newErrorType(py::module_& module, const char* name, const char* doc, PyObject* base) {
    const std::string qualified = std::string("halvane.") + name;
    py::object type = py::reinterpret_steal<py::object>(
        PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr));
    if (!type)
        throw py::error_already_set();
    module.attr(name) = type;
    return type;
}

// The kind of an engine error decides its class: a device that is not there, the camera
// server failing, a file; anything else is the base class.
PyObject* errorTypeOf(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::NoDevice:
    case ErrorKind::UnknownDevice:
        return errorTypes->noDevice.ptr();
    case ErrorKind::ServerNotStarted:
    case ErrorKind::Camera:
        return errorTypes->device.ptr();
    case ErrorKind::File:
        return errorTypes->file.ptr();
    case ErrorKind::NoWhiteReference:
    case ErrorKind::Other:
        break;
    }
    return errorTypes->base.ptr();
}

std::wstring wide(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text).toStdWString() : std::wstring();
}

std::string utf8(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

// Channel 1 is row 0; a table of wavelengths holds one entry per pixel of its channel.
py::array_t<double> channelRows(const SpectrumRecord& m, const std::vector<double>& ch1,
                                const std::vector<double>* ch2) {
    const auto pixels = static_cast<py::ssize_t>(m.pixels);
    const py::ssize_t rows = m.singleChannel ? 1 : 2;
    const py::ssize_t perChannel = m.singleChannel ? pixels : pixels / 2;
    py::array_t<double> out({rows, perChannel});
    auto view = out.mutable_unchecked<2>();
    for (py::ssize_t j = 0; j < perChannel; ++j)
        view(0, j) = ch1[static_cast<std::size_t>(j)];
    if (rows == 2)
        for (py::ssize_t j = 0; j < perChannel; ++j)
            view(1, j) = ch2 ? (*ch2)[static_cast<std::size_t>(j)]
                             : ch1[static_cast<std::size_t>(perChannel + j)];
    return out;
}

const char* triggerName(std::int32_t mode) {
    switch (mode) {
    case 3:
        return "external";
    case 4:
        return "multiple";
    default:
        return "internal";
    }
}

py::dict settingsOf(const SpectrumRecord& m) {
    py::dict settings;
    settings["device"] = utf8(m.device);
    settings["integration_ms"] = m.integrationMs;
    settings["averaging"] = m.averaging;
    settings["trigger"] = triggerName(m.triggerMode);
    settings["calibration"] = m.calibration.isEmpty()
                                  ? py::object(py::none())
                                  : py::object(py::str(m.calibration.toStdString()));
    settings["dark"] = m.dark;
    settings["white"] = m.white;
    return settings;
}

std::string reprOf(const SpectrumRecord& m) {
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(m.time.time_since_epoch()).count());
    return QString("<halvane.Measurement device='%1' shape=(%2, %3) unit='%4' time=%5>")
        .arg(QString::fromStdWString(m.device))
        .arg(m.singleChannel ? 1 : 2)
        .arg(m.singleChannel ? m.pixels : m.pixels / 2)
        .arg(m.percent ? "percent" : "counts")
        .arg(time.toString(Qt::ISODateWithMs))
        .toStdString();
}

template <class Call> auto translated(Call call) {
    try {
        return call();
    } catch (const Error& error) {
        PyErr_SetString(errorTypeOf(error.kind()), error.what());
        throw py::error_already_set();
    } catch (const BadSetting& error) {
        throw py::value_error(error.what());
    } catch (const std::exception&) {
        const Error error = asError(std::current_exception());
        PyErr_SetString(errorTypeOf(error.kind()), error.what());
        throw py::error_already_set();
    }
}

} // namespace

PYBIND11_MODULE(halvane, module) {
    module.doc() = "Line-array spectrometers through Halvane's acquisition engine: the devices, "
                   "measurements as numpy arrays, dark and white references, calibrations.";

    errorTypes = new ErrorTypes;
    errorTypes->base = newErrorType(module, "Error",
                                    "A failure the program reports; its text is the program's "
                                    "own message.",
                                    PyExc_Exception);
    errorTypes->device = newErrorType(module, "DeviceError",
                                      "The camera server failed: it could not be started, or "
                                      "an operation of the device failed.",
                                      errorTypes->base.ptr());
    errorTypes->file = newErrorType(module, "FileError",
                                    "A file could not be read or written; the text is the "
                                    "reader's or writer's message.",
                                    errorTypes->base.ptr());
    errorTypes->noDevice = newErrorType(module, "NoDeviceError",
                                        "No device is connected, or the device asked for is not "
                                        "in the camera server's list.",
                                        errorTypes->base.ptr());

    module.def(
        "devices",
        [] {
            return translated([] {
                std::vector<std::pair<std::string, std::string>> list;
                for (const auto& [name, file] : Spectrometer::devices())
                    list.emplace_back(utf8(name), file);
                return list;
            });
        },
        "The camera server's devices as a list of (name, module file) tuples, as "
        "halvane-acquire --list prints them. No device is opened.");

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
                return channelRows(m, *m.ch1Wavelengths, &*m.ch2Wavelengths);
            },
            "The wavelength of each value in nm, the shape of values; None without a "
            "calibration.")
        .def_property_readonly(
            "unit", [](const SpectrumRecord& m) { return m.percent ? "percent" : "counts"; },
            "\"counts\", or \"percent\" of the white reference.")
        .def_property_readonly(
            "time", [](const SpectrumRecord& m) { return m.time; },
            "When the measurement's data arrived, a datetime in local time.")
        .def_property_readonly("settings", &settingsOf,
                               "The settings it was taken with: device, integration_ms, "
                               "averaging, trigger, calibration, dark, white.")
        .def("__repr__", &reprOf);

    py::class_<Spectrometer>(
        module, "Spectrometer",
        "A spectrometer opened as halvane-acquire opens it: Spectrometer(device=None, "
        "thermal=False). device names one of halvane.devices() (default the first); thermal "
        "uses the thermal build's detector. Use it in a with block, or call close().")
        .def(py::init([](std::optional<std::string> device, bool thermal) {
                 return translated([&] {
                     return std::make_unique<Spectrometer>(
                         wide(device), thermal ? BuildKind::Thermal : BuildKind::Standard);
                 });
             }),
             py::arg("device") = py::none(), py::arg("thermal") = false,
             "Opens the device; raises NoDeviceError, DeviceError or FileError.")
        .def(
            "close", [](Spectrometer& s) { translated([&] { s.close(); }); },
            "Closes the device (the thermal detector gets its end code). Calling it again does "
            "nothing.")
        .def(
            "__enter__", [](Spectrometer& s) -> Spectrometer& { return s; },
            py::return_value_policy::reference, "Returns the spectrometer itself.")
        .def(
            "__exit__",
            [](Spectrometer& s, py::args) {
                translated([&] { s.close(); });
                return false;
            },
            "Closes the spectrometer.")
        .def_property_readonly(
            "device", [](const Spectrometer& s) { return utf8(s.deviceName()); },
            "The name of the open device.")
        .def_property(
            "integration_ms", &Spectrometer::integrationMs,
            [](Spectrometer& s, std::int64_t ms) { translated([&] { s.setIntegrationMs(ms); }); },
            "Integration time in ms, at least 1; a bad value raises ValueError.")
        .def_property(
            "averaging", &Spectrometer::averaging,
            [](Spectrometer& s, std::int64_t n) { translated([&] { s.setAveraging(n); }); },
            "Scans averaged per measurement: averaging x elements at most 2^26; a bad value "
            "raises ValueError.")
        .def_property(
            "trigger", &Spectrometer::trigger,
            [](Spectrometer& s, const std::string& mode) {
                translated([&] { s.setTrigger(mode); });
            },
            "\"internal\", \"external\" or \"multiple\".")
        .def_property(
            "calibration",
            [](const Spectrometer& s) -> py::object {
                const auto path = s.calibration();
                return path ? py::object(py::str(path->toStdString())) : py::object(py::none());
            },
            [](Spectrometer& s, std::optional<std::string> path) {
                translated([&] {
                    s.setCalibration(path ? std::optional(QString::fromStdString(*path))
                                          : std::nullopt);
                });
            },
            "The calibration file giving wavelengths in nm, or None. Setting it reads the file "
            "as halvane-acquire --calibration does and opens the device again; a bad file "
            "raises FileError with the reader's message.")
        .def(
            "measure",
            [](Spectrometer& s) {
                return translated([&] {
                    return s.measure([](auto run) {
                        py::gil_scoped_release released;
                        run();
                    });
                });
            },
            "Takes one measurement with the current settings and returns a Measurement. Other "
            "Python threads run while the camera measures. Raises DeviceError when the camera "
            "server fails.")
        .def_property(
            "dark", [](const Spectrometer& s) { return s.hasDark(); },
            [](Spectrometer& s, const SpectrumRecord* m) { translated([&] { s.setDark(m); }); },
            "Set a Measurement as dark reference (as Save Dark keeps it), or None; the values "
            "are then less the dark. Reading it tells whether one is set.")
        .def_property(
            "white", [](const Spectrometer& s) { return s.hasWhite(); },
            [](Spectrometer& s, const SpectrumRecord* m) { translated([&] { s.setWhite(m); }); },
            "Set a Measurement as white reference (as Save White keeps it, less the dark "
            "reference), or None; the values are then percent of it. Reading it tells whether "
            "one is set.");
}
