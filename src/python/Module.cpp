#include "python/Bindings.h"

ErrorTypes* errorTypes = nullptr;

namespace {

py::object newErrorType(py::module_& module, const char* name, const char* doc, PyObject* base) {
    const std::string qualified = std::string("halvane.") + name;
    py::object type = py::reinterpret_steal<py::object>(
        PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr));
    if (!type)
        throw py::error_already_set();
    module.attr(name) = type;
    return type;
}

} // namespace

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

    bindMeasurement(module);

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
