#pragma once

#include <QString>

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
        : std::runtime_error(text.toStdString()), kind_(kind), text_(text) {}
    ErrorKind kind() const { return kind_; }
    const QString& text() const { return text_; }

private:
    ErrorKind kind_;
    QString text_;
};
