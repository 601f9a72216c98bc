#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

// A window's parts, found by the names they carry, as tools that drive a window find them.
template <class Part> Part* part(const QObject& window, const char* name) {
    auto* found = window.findChild<Part*>(QString::fromLatin1(name));
    if (!found)
        throw std::logic_error(std::string("the window has no part named ") + name);
    return found;
}
