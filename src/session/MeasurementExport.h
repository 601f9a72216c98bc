#pragma once

#include "files/CsvTable.h"
#include "processing/SpectrumTransforms.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <span>
#include <vector>

class Session;

enum class ExportFormat { Csv, Jcamp };

// The format a chosen file name asks for: .jdx, .dx and .jcamp are JCAMP-DX, any other CSV.
ExportFormat exportFormatOf(const QString& path);

// The session's last measurement as our own outputs give it: each channel's exact values (the
// mean of the scans, the dark subtracted with its sign, percent of the white), transformed, and
// its wavelengths unrounded where a calibration gives them.
struct ExactChannels {
    std::size_t channels = 1;
    std::size_t perChannel = 0;
    // Channel after channel.
    std::vector<double> values;
    // Empty without a calibration.
    std::vector<double> ch1Wavelengths, ch2Wavelengths;
};
ExactChannels exactChannels(const Session& session, const ValueTransform& transform);
// The rows halvane-acquire's CSV and the window's export write of them.
CsvMeasurement csvRowsOf(const Session& session, const ExactChannels& exact);

// The session's last measurement as its chart shows it, transformed (absorbance, then smoothing)
// channel by channel: CSV as halvane-acquire writes one measurement, with wavelengths where a
// calibration gives them; or JCAMP-DX with the measurement's settings, the calibration's
// coefficients, and the smoothing in its label. A JCAMP-DX file of wavelengths given a
// resamplingStep has its values moved onto the multiples of it (JcampMeasurement::resamplingStep).
QByteArray exportText(const Session& session, const ValueTransform& transform, ExportFormat format,
                      std::optional<double> resamplingStep = std::nullopt,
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
                      ExportFormat format, std::optional<double> resamplingStep = std::nullopt,
                      const QDateTime& time = QDateTime::currentDateTime());

// What a JCAMP-DX export of these wavelengths offers for its even grid, in nm: the step first
// offered, about as fine as their spacing, and the largest step taken.
struct ResamplingOffer {
    double suggested = 1;
    double largest = 1;
};
ResamplingOffer resamplingOffer(std::span<const double> wavelengths);

// The format of the name's suffix written; an existing file is replaced only once all of it is
// written, a failure throws std::runtime_error naming the file.
void writeExport(const QString& path, const Session& session, const ValueTransform& transform,
                 std::optional<double> resamplingStep = std::nullopt);
void writeExport(const QString& path, const DisplayPoints& points, const ValueTransform& transform,
                 std::optional<double> resamplingStep = std::nullopt);
