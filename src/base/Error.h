#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

// What went wrong, so that each front end can choose how to show it.
enum class ErrorKind {
    NoDevice,         // no device is connected: "No device found !"
    NoWhiteReference, // percent asked for before a white reference: "Save White reference first"
    ServerNotStarted, // the camera-server module could not be loaded or created
    UnknownDevice,    // the device asked for is not in the camera server's list
    Camera,           // a camera-server operation failed
    File,             // a file could not be read, created or written
    Other,            // a value that does not convert, a reply of the wrong shape, no memory
};

// A failure as the engine reports it: its kind and the text the user is shown.
class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const QString& text)
        : std::runtime_error(text.toStdString()), kind_(kind) {}
    ErrorKind kind() const { return kind_; }
    QString text() const { return QString::fromUtf8(what()); }

private:
    ErrorKind kind_;
};

// Any error as an Error: one that is an Error as it is, any other of kind Other with its text
// ("Out of memory.", "Unknown error." where it has none).
Error errorOf(std::exception_ptr error);
