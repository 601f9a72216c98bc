/*
 * Builds the Python extension module: the exception classes, the mapping of engine error kinds
 * onto them, value conversions, and the Spectrometer and Stream classes. Every call that waits for
 * the camera uses a PythonWaiter. The waiter releases the interpreter lock while the event loop
 * runs, and it moves a pending signal's exception out of the interpreter so that waited() can
 * raise it once the call has finished. A Stream holds a reference to its Spectrometer and pulls
 * records through Spectrometer::next until the run is over. Closing the stream, or dropping it,
 * stops the run. The global errorTypes is filled at import, and errorTypeOf reads it.
 */
#include "python/Bindings.h"

#include "base/VisibleText.h"

#include <cmath>
#include <limits>

// Filled when the module is imported. errorTypeOf dereferences it, so an error can only be mapped
// after the import has run.
ErrorTypes* errorTypes = nullptr;

namespace {

// reinterpret_steal takes ownership of the new reference that PyErr_NewExceptionWithDoc returns. A
// null result means Python has already set an error, and error_already_set carries that error to
// the caller.
py::object newErrorType(py::module_& module, const char* name, const char* doc, PyObject* base) {
    const std::string qualified = std::string("halvane.") + name;
    py::object type = py::reinterpret_steal<py::object>(
        PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr));
    if (!type)
        throw py::error_already_set();
    // For example, the name "DeviceError" gives the class the full name "halvane.DeviceError",
    // while the module attribute keeps the short name "DeviceError".
    module.attr(name) = type;
    return type;
}

// Waiting in Python: the interpreter's lock is released while the loop runs, so other threads
// run; Ctrl+C is the interpreter's pending signal, whose exception (KeyboardInterrupt) is kept
// until the run has ended.
class PythonWaiter : public Waiter {
public:
    // Pass false for waits that must run to the end without taking a pending signal, such as
    // stopping a stream from a destructor or from close().
    explicit PythonWaiter(bool watchInterrupts = true) : watchInterrupts_(watchInterrupts) {}
    // Drops the references of an interrupt that was fetched but never raised.
    ~PythonWaiter() override {
        Py_XDECREF(type_);
        Py_XDECREF(value_);
        Py_XDECREF(traceback_);
    }
    PythonWaiter(const PythonWaiter&) = delete;
    PythonWaiter& operator=(const PythonWaiter&) = delete;

    // The lock is released only while loop() runs. It is taken back when `released` leaves scope,
    // even if loop throws.
    void run(const std::function<void()>& loop) override {
        py::gil_scoped_release released;
        loop();
    }
    // This is called from the event loop while the lock is released, so it takes the lock for the
    // check. PyErr_CheckSignals runs pending Python signal handlers and returns nonzero when one
    // of them raised. That exception is moved out of the interpreter's error indicator, so the run
    // can end before Python sees it. A true result tells the caller to stop the run.
    bool interrupted() override {
        if (!watchInterrupts_)
            return false;
        py::gil_scoped_acquire held;
        if (PyErr_CheckSignals() == 0)
            return false;
        // runLoop stops asking after the first true result of a run, so these fields are written
        // once per waiter and run.
        PyErr_Fetch(&type_, &value_, &traceback_);
        return true;
    }
    // Raises the interrupt's exception, if one came.
    void raiseInterrupt() {
        // With no interrupt pending, the caller's own result or exception stands.
        if (!type_)
            return;
        // PyErr_Restore takes over the three references. The fields are nulled so the destructor
        // does not release them a second time.
        PyErr_Restore(type_, value_, traceback_);
        type_ = value_ = traceback_ = nullptr;
        throw py::error_already_set();
    }

private:
    bool watchInterrupts_;
    // The exception triple fetched by interrupted(). All three are null while no interrupt is
    // pending.
    PyObject* type_ = nullptr;
    PyObject* value_ = nullptr;
    PyObject* traceback_ = nullptr;
};

// A call that waits for the camera; an interrupt during it wins over what it returned or threw.
template <class Call> auto waited(PythonWaiter& waiter, Call call) {
    // A pending interrupt takes precedence in both paths. After a normal return, raiseInterrupt
    // throws instead of returning the result. After a Python error, it throws the interrupt in
    // place of the caught error. Without an interrupt, the result is returned or the error is
    // rethrown unchanged.
    try {
        auto result = translated(call);
        waiter.raiseInterrupt();
        return result;
    } catch (const py::error_already_set&) {
        waiter.raiseInterrupt();
        throw;
    }
}

// The iterator of Spectrometer.stream(). The run ends when the stream is over, closed, or
// dropped (a loop left by break).
class Stream {
public:
    // Holds a reference, not ownership. keep_alive<0, 1> on stream() keeps the Python Spectrometer
    // alive as long as this object.
    explicit Stream(Spectrometer& spectrometer) : spectrometer_(spectrometer) {}
    // A stream dropped before its end, for example by breaking out of a for loop, stops its run
    // here. The waiter does not watch signals, so a pending Ctrl+C stays for the interpreter.
    // Exceptions are swallowed because a destructor must not throw.
    ~Stream() {
        if (finished_)
            return;
        try {
            PythonWaiter waiter(false);
            spectrometer_.stopStream(waiter);
        } catch (...) {
            // Nobody is left to tell of a failure at the end of an abandoned stream.
        }
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Once the run is over, every further call raises StopIteration. Each call gets its own
    // waiter, so an interrupt is reported for the wait that saw it.
    SpectrumRecord next() {
        if (finished_)
            throw py::stop_iteration();
        PythonWaiter waiter;
        std::optional<SpectrumRecord> record;
        try {
            record = waited(waiter, [&] { return spectrometer_.next(waiter); });
        } catch (...) {
            // Any exception, KeyboardInterrupt included, ends iteration. Neither close() nor the
            // destructor then asks for a stop again.
            finished_ = true;
            throw;
        }
        // An empty result from Spectrometer::next means the run is over: its count was reached, or
        // it was stopped.
        if (!record) {
            finished_ = true;
            throw py::stop_iteration();
        }
        return std::move(*record);
    }
    // finished_ is set before stopping, so a stop that throws is not retried by a second close()
    // or by the destructor.
    void close() {
        if (finished_)
            return;
        finished_ = true;
        PythonWaiter waiter(false);
        translated([&] { spectrometer_.stopStream(waiter); });
    }

private:
    Spectrometer& spectrometer_;
    bool finished_ = false;
};

} // namespace

// The kind of an engine error decides its class: a device that is not there, the camera
// server failing, a file; anything else is the base class.
PyObject* errorTypeOf(ErrorKind kind) {
    // NoWhiteReference, Other and any kind not listed get the base class halvane.Error. The three
    // other classes derive from it, so one except clause catches all four.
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

// Puts a multi-line message on one line before visibleText is applied: "Could not open\nfile"
// becomes "Could not open: file".
std::string shownText(const char* text) {
    return visibleText(QString::fromUtf8(text).replace('\n', QStringLiteral(": "))).toStdString();
}

// bool is a subclass of int in Python, so PyBool_Check turns away True and False, which
// PyLong_Check would accept. For example, 1.5 passed as "averaging" raises "averaging takes a
// whole number (int), not float.".
std::int64_t wholeNumber(const py::handle& value, const char* name) {
    if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
        throw py::type_error(QString("%1 takes a whole number (int), not %2.")
                                 .arg(QLatin1String(name), QString::fromStdString(py::str(
                                                               value.get_type().attr("__name__"))))
                                 .toStdString());
    // Values outside the int64 range saturate instead of raising. For example, 10**30 becomes the
    // int64 maximum, which the setter's own range check then refuses with ValueError.
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow != 0)
        return overflow > 0 ? std::numeric_limits<std::int64_t>::max()
                            : std::numeric_limits<std::int64_t>::min();
    return number;
}

// None becomes an empty wide string. Given text is read as UTF-8.
std::wstring wide(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text).toStdWString() : std::wstring();
}

// Converts the engine's wide strings back to UTF-8 for Python.
std::string utf8(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

// Runs once at import. The exception classes are made before anything is bound, because any
// translated call may need errorTypeOf.
PYBIND11_MODULE(halvane, module) {
    module.doc() = "Line-array spectrometers through Halvane's acquisition engine: the devices, "
                   "measurements as numpy arrays, dark and white references, calibrations.";

    // base is created first, since each of the other three passes base.ptr() as its parent class.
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

    // Listing starts a session of its own, so it works without an open Spectrometer. Each wide
    // device name is converted to UTF-8.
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
    bindFiles(module);
    bindCalibration(module);

    // __iter__ and __enter__ both return the same object, which makes a Stream its own iterator
    // and its own context manager.
    py::class_<Stream>(module, "Stream",
                       "The measurements of a continuous run, from Spectrometer.stream(); use "
                       "it in a for loop or a with block.")
        .def(
            "__iter__", [](Stream& s) -> Stream& { return s; },
            py::return_value_policy::reference_internal, "Returns the stream itself.")
        .def("__next__", &Stream::next, "The next Measurement, as it arrives.")
        .def("close", &Stream::close,
             "Stops the run after the measurement in flight. Calling it again does nothing.")
        .def(
            "__enter__", [](Stream& s) -> Stream& { return s; },
            py::return_value_policy::reference_internal, "Returns the stream itself.")
        .def(
            "__exit__",
            [](Stream& s, py::args) {
                // Returning False lets an exception raised in the with block propagate. The stream
                // is closed either way.
                s.close();
                return false;
            },
            "Closes the stream.");

    py::class_<Spectrometer>(
        module, "Spectrometer",
        "A spectrometer opened as halvane-acquire opens it: Spectrometer(device=None, "
        "thermal=False). device names one of halvane.devices() (default the first); thermal "
        "uses the thermal build's detector. Use it in a with block, or call close().")
        .def(py::init([](std::optional<std::string> device, bool thermal,
                         std::optional<std::string> gain) {
                 // The gain name is checked inside the Spectrometer constructor before the device
                 // is opened, so a bad gain opens nothing.
                 return translated([&] {
                     return std::make_unique<Spectrometer>(
                         wide(device), thermal ? BuildKind::Thermal : BuildKind::Standard, gain);
                 });
             }),
             py::arg("device") = py::none(), py::arg("thermal") = false,
             py::arg("gain") = py::none(),
             "Opens the device; raises NoDeviceError, DeviceError or FileError. gain, "
             "\"normal\" or \"high\", is the thermal detector's, sent with the first settings.")
        .def(
            "close", [](Spectrometer& s) { translated([&] { s.close(); }); },
            "Closes the device (the thermal detector gets its end code). Calling it again does "
            "nothing. During measure() or a stream (from another thread, a signal handler or a "
            "Qt timer) it returns at once and ends the measurement in flight: that call then "
            "closes the device and raises halvane.Error.")
        .def(
            "__enter__", [](Spectrometer& s) -> Spectrometer& { return s; },
            py::return_value_policy::reference, "Returns the spectrometer itself.")
        .def(
            "__exit__",
            [](Spectrometer& s, py::args) {
                // close() run during a measurement only asks for the close. An error raised by
                // closing propagates out of the with block.
                translated([&] { s.close(); });
                return false;
            },
            "Closes the spectrometer.")
        .def_property_readonly(
            "device", [](const Spectrometer& s) { return utf8(s.deviceName()); },
            "The name of the open device.")
        .def_property(
            "integration_ms", &Spectrometer::integrationMs,
            [](Spectrometer& s, const py::object& ms) {
                // The type check runs before translated, so a float or bool raises TypeError. The
                // range check is made by setIntegrationMs.
                const std::int64_t number = wholeNumber(ms, "integration_ms");
                translated([&] { s.setIntegrationMs(number); });
            },
            "Integration time in ms, a whole number of at least 1; a bad value raises ValueError, "
            "one that is not an int TypeError. Refused while measuring.")
        .def_property(
            "averaging", &Spectrometer::averaging,
            [](Spectrometer& s, const py::object& n) {
                // Same scheme as integration_ms. The range depends on the device's element count.
                const std::int64_t number = wholeNumber(n, "averaging");
                translated([&] { s.setAveraging(number); });
            },
            "Scans averaged per measurement: averaging x elements at most 2^26; a bad value "
            "raises ValueError, one that is not an int TypeError. Refused while measuring.")
        .def_property(
            "trigger", &Spectrometer::trigger,
            [](Spectrometer& s, const std::string& mode) {
                // setTrigger refuses names other than internal, external and multiple.
                translated([&] { s.setTrigger(mode); });
            },
            "\"internal\", \"external\" or \"multiple\".")
        .def_property(
            "calibration",
            [](const Spectrometer& s) -> py::object {
                // An unset calibration, which is held as an empty path, reads as None.
                const auto path = s.calibration();
                return path ? py::object(py::str(path->toStdString())) : py::object(py::none());
            },
            [](Spectrometer& s, std::optional<std::string> path) {
                translated([&] {
                    // None and an empty string both clear the calibration. Either way the device
                    // is opened again.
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
                // A fresh waiter per call, so only a signal that arrives during this measurement
                // is raised after it.
                PythonWaiter waiter;
                return waited(waiter, [&] { return s.measure(waiter); });
            },
            "Takes one measurement with the current settings and returns a Measurement, which "
            "carries the settings it was started with. Other Python threads, signal handlers "
            "and Qt timers run while the camera measures; a setting, a reference or another "
            "measurement asked of this spectrometer meanwhile raises halvane.Error, and close() "
            "ends the measurement, which then raises halvane.Error. Ctrl+C raises "
            "KeyboardInterrupt once the measurement in flight has ended. Raises DeviceError when "
            "the camera server fails.")
        .def(
            "stream",
            [](Spectrometer& s, std::optional<std::int64_t> count, std::optional<double> interval) {
                // None becomes count 0 in startStream, which streams until stopped. This check
                // gives Python callers the ValueError message here.
                if (count && *count < 1)
                    throw py::value_error(
                        QString("count %1 is not a whole number of at least 1; None streams "
                                "until the loop ends.")
                            .arg(*count)
                            .toStdString());
                // A day in seconds, the largest interval accepted.
                constexpr double Day = 86400;
                // The negated comparison also refuses NaN, because every comparison with NaN is
                // false.
                if (interval && !(*interval >= 0.001 && *interval <= Day))
                    throw py::value_error(
                        QString("interval %1 is not a number of seconds from 0.001 to %2.")
                            .arg(*interval)
                            .arg(Day)
                            .toStdString());
                // Seconds become rounded milliseconds: 0.25 gives 250, and 0.0014 gives 1.4, which
                // rounds to 1.
                const std::optional<std::int64_t> intervalMs =
                    interval ? std::optional(std::llround(*interval * 1000)) : std::nullopt;
                // The run is started before the Stream exists, so a failed start leaves no Stream
                // whose destructor would try to stop it.
                translated([&] { s.startStream(count.value_or(0), intervalMs); });
                return std::make_unique<Stream>(s);
            },
            py::arg("count") = py::none(), py::arg("interval") = py::none(), py::keep_alive<0, 1>(),
            "A continuous run at the device's rate: an iterator of count Measurements, or of "
            "Measurements until the loop ends (break) when count is None. With interval, in "
            "seconds, the measurements start on the grid of the first start plus whole "
            "intervals, as halvane-acquire --interval; one whose slot has passed starts at once, "
            "and the next waits for its own slot. "
            "Leaving the loop, or closing the iterator, stops the run after the measurement in "
            "flight, and ends a wait for the next at once; so does Ctrl+C, which then raises "
            "KeyboardInterrupt. Settings and references stay as they are while it runs.")
        .def_property(
            "gain", &Spectrometer::gain,
            [](Spectrometer& s, const std::string& gain) { translated([&] { s.setGain(gain); }); },
            "The thermal detector's gain, \"normal\" or \"high\" (None for other detectors); "
            "setting it without thermal=True raises ValueError.")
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
