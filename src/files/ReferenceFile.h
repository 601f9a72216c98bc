#pragma once

#include "files/TextLines.h"

#include <QByteArray>
#include <QString>

#include <span>
#include <vector>

// A dark or white reference kept in a file: a comment line naming it, then the value of each
// element of the detector, one per line, in element order ('.' as decimal separator), so
// numpy.loadtxt reads it as it is.
QByteArray ReferenceText(const QString& kind, std::span<const double> values);

// Writes the reference file whole (see writeWholeFile); throws std::runtime_error with the reason.
void writeReferenceFile(const QString& path, const QString& kind, std::span<const double> values);

// Reads a reference file of `kind` ("dark", "white"): lines starting with '#' are passed over,
// every other line is one number. Throws std::runtime_error naming the file and the line when a
// line is no finite number or one beyond +-2^53, and UnreadableFile when the file cannot be read at
// all (missing, not a regular file, a line without end).
std::vector<double> readReferenceFile(const QString& path, const QString& kind);
// The same of a text, named `name` in messages (such as `the dark reference file "/d.ref"`).
std::vector<double> readReference(TextLines& text, const QString& name);
