#pragma once

#include "processing/SpectrumTransforms.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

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

// The format of the name's suffix written; an existing file is replaced only once all of it is
// written, a failure throws std::runtime_error naming the file.
void writeExport(const QString& path, const Session& session, const ValueTransform& transform);
