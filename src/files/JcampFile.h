#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One measurement as an IUPAC JCAMP-DX 5.01 file of DATA TYPE UV/VIS SPECTRUM, for other programs
// to read.

enum class JcampXUnit {
    Nanometres, // x is each point's wavelength
    Pixels      // x is the pixel number within its channel, from 0 (ARBITRARY UNITS)
};

enum class JcampYUnit {
    Counts,    // ARBITRARY UNITS
    Percent,   // TRANSMITTANCE, written as the standard's fraction: the value / 100
    Absorbance // ABSORBANCE
};

struct JcampChannel {
    // The values in the measurement's unit; NaN is a gap.
    std::span<const double> values;
    // Nanometres: a wavelength per value.
    std::span<const double> wavelengths;
    // The calibration's cubic a0..a3 (channel 1) or b0..b3 (channel 2), when it has one.
    std::optional<std::array<double, 4>> coefficients;
};

// What the file tells besides the values; a setting not known (a measurement read from a file)
// is left out.
struct JcampMeasurement {
    QString title;
    // The program that wrote the data.
    QString origin;
    QDateTime time;
    QString device;
    JcampXUnit xUnit = JcampXUnit::Pixels;
    JcampYUnit yUnit = JcampYUnit::Counts;
    // One or two.
    std::vector<JcampChannel> channels;
    std::optional<std::int32_t> integrationMs;
    std::optional<std::int32_t> averaging;
    // "internal", "external", "multiple"; empty when not known.
    QString trigger;
    std::optional<bool> darkApplied;
    std::optional<bool> whiteApplied;
    // Points of the moving average the values were smoothed with; 1: not smoothed.
    std::int32_t smoothing = 1;
};

// The file's text. One channel is a simple file; two are a compound file: a LINK block
// (##BLOCKS=2) holding one complete block per channel, ##BLOCK_ID 1 and 2, each with its own
// ##END=, then the link block's ##END=.
//
// Each block gives ##TITLE, ##JCAMP-DX=5.01, ##DATA TYPE, ##ORIGIN, ##OWNER (empty, for the user
// to fill), ##LONGDATE (YYYY/MM/DD HH:MM:SS and the UTC offset, +HHMM), ##SPECTROMETER/DATA
// SYSTEM, ##XUNITS, ##YUNITS, ##XFACTOR=1, ##YFACTOR=1, ##FIRSTX, ##LASTX, ##NPOINTS, the private
// labels of the settings (##$INTEGRATION TIME MS, ##$AVERAGING, ##$TRIGGER MODE, ##$DEVICE,
// ##$DARK APPLIED and ##$WHITE APPLIED as YES or NO, ##$SMOOTHING as NONE or "MOVING AVERAGE n",
// ##$CHANNEL, and ##$CALIBRATION A0..A3 or B0..B3), then ##XYPOINTS=(XY..XY), one "x,y" pair per
// line, and ##END=. A gap (NaN, or a wavelength that is no number) is left out of XYPOINTS;
// NPOINTS counts the pairs written, FIRSTX and LASTX are the first and last of them, and a block
// without any leaves both out. Numbers are the shortest text that reads back as the same double
// (an exponent as 'E'); texts are printable ASCII ('?' for any other character), cut to keep every
// line within 80 characters. Lines end with CR LF. Throws std::invalid_argument for no channel or
// more than two, or wavelengths fewer than values in nanometres.
QByteArray JcampText(const JcampMeasurement& measurement);

// Writes JcampText as the file's new content; an existing file is replaced only once everything
// has been written, so a failure throws std::runtime_error and leaves it as it was.
void writeJcampFile(const QString& path, const JcampMeasurement& measurement);
