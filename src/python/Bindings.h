#pragma once

// Python's headers come before Qt's, which define "slots" as a word of their own.
#include <pybind11/chrono.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "base/Error.h"
#include "python/Spectrometer.h"
#include "session/AsError.h"

#include <optional>
#include <string>

namespace py = pybind11;

// The module's exception classes, made once at import and kept for the life of the process.
struct ErrorTypes {
    py::object base;
    py::object device;
    py::object file;
    py::object noDevice;
};
extern ErrorTypes* errorTypes;

PyObject* errorTypeOf(ErrorKind kind);

// A failure's text as halvane-acquire prints it: one line, control characters escaped.
std::string shownText(const char* text);

std::wstring wide(const std::optional<std::string>& text);
std::string utf8(const std::wstring& text);

// Runs a call of the engine; its failures become the module's exceptions: an Error as the class
// of its kind, a refused setting as ValueError.
template <class Call> auto translated(Call call) {
    try {
        return call();
    } catch (const Error& error) {
        PyErr_SetString(errorTypeOf(error.kind()), shownText(error.what()).c_str());
        throw py::error_already_set();
    } catch (const BadSetting& error) {
        throw py::value_error(error.what());
    } catch (const std::exception&) {
        const Error error = asError(std::current_exception());
        PyErr_SetString(errorTypeOf(error.kind()), shownText(error.what()).c_str());
        throw py::error_already_set();
    }
}

// A whole number for the property `name`; anything else raises TypeError naming it.
std::int64_t wholeNumber(const py::handle& value, const char* name);

// The Measurement class.
void bindMeasurement(py::module_& module);
// read_display_file and read_series_file.
void bindFiles(py::module_& module);
// calibrate, the Calibration class and CalibrationError.
void bindCalibration(py::module_& module);
