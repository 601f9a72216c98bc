#pragma once

#include "processing/SpectrumTransforms.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <span>

class Session;

enum class ExportFormat { Csv, Jcamp };

// The format a chosen file name asks for: .jdx, .dx and .jcamp are JCAMP-DX, any other CSV.
ExportFormat exportFormatOf(const QString& path);

// The session's last measurement as its chart shows it, transformed (absorbance, then smoothing)
// channel by channel: CSV as halvane-acquire writes one measurement, with wavelengths where a
// calibration gives them; or JCAMP-DX with the measurement's settings, the calibration's
// coefficients, and the smoothing in its label.
QByteArray exportText(const Session& session, const ValueTransform& transform, ExportFormat format,
                      const QDateTime& time = QDateTime::currentDateTime());

// The points of a loaded display file as its chart shows them (the file's first channel), with the
// bottom axis's unit and the left axis's (percent or counts) as the window names them.
struct DisplayPoints {
    QString title;
    std::span<const double> x, y;
    bool nanometres = false;
    bool percent = false;
};

// The points transformed as above: CSV with the x in the pixel or the wavelength column, or
// JCAMP-DX titled by the file, without settings (the file holds none).
QByteArray exportText(const DisplayPoints& points, const ValueTransform& transform,
                      ExportFormat format, const QDateTime& time = QDateTime::currentDateTime());

// The format of the name's suffix written; an existing file is replaced only once all of it is
// written, a failure throws std::runtime_error naming the file.
void writeExport(const QString& path, const Session& session, const ValueTransform& transform);
void writeExport(const QString& path, const DisplayPoints& points, const ValueTransform& transform);
