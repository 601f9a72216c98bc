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
    // Nanometres: each channel moved onto the multiples of this step in nm (resampledLinear of
    // processing/Resampling.h); none: each value at its own wavelength.
    std::optional<double> resamplingStep;
};

// The file's text: one block per channel of XYPOINTS, one per run of values between gaps (NaN)
// of a channel of XYDATA, channel 1's first. One block is a simple file; more are a compound file:
// a LINK block (##BLOCKS=n) holding the complete blocks, ##BLOCK_ID 1 to n, each with its own
// ##END=, then the link block's ##END=. Blocks are titled by the title, then ", channel k" where
// there are two channels and ", part i of n" where gaps cut a channel. A channel without any
// value is one block of an empty ##XYPOINTS=(XY..XY) table.
//
// Evenly spaced x (pixel numbers, or a resampling step) are written as ##XYDATA=(X++(Y..Y)) in
// the standard's AFFN form: each line starts with the x of its first value (its X check, in units
// of XFACTOR: the pixel number, XFACTOR 1, or the multiple of the step, XFACTOR the step), then
// as many values as fit, blank-separated, none repeated on the next line (the repeated Y check
// is DIF form's). XYDATA has no way to skip a point but '?', which some readers drop, moving the
// later values, hence a block per run. The values are whole numbers times YFACTOR, a power of two:
// the coarsest, at most 1, that holds every value of the block exactly (1 for whole counts, 0.25
// for counts averaged over 4), or, where values of very different size leave no such factor
// within 53 bits, the one that holds the largest exactly and rounds the others to it, by at most
// 2^-53 of the largest. Without a decimal point or an exponent letter (which the compressed forms
// take for a SQZ digit), every reader gets the same doubles however it converts decimals.
// FIRSTX, LASTX, DELTAX, NPOINTS and FIRSTY are the block's first and last x, the step, the count
// of values and the first value.
//
// Wavelengths of a calibration (uneven) are written as ##XYPOINTS=(XY..XY), one "x,y" pair per
// line, XFACTOR and YFACTOR 1, gaps left out; NPOINTS counts the pairs, FIRSTX and LASTX are the
// first and last of them, and a block without any leaves both out. A wavelength that is no number
// leaves its point out too.
//
// Each block gives ##TITLE, ##JCAMP-DX=5.01, ##DATA TYPE, ##ORIGIN, ##OWNER (empty, for the user
// to fill), ##LONGDATE (YYYY/MM/DD HH:MM:SS and the UTC offset, +HHMM), ##SPECTROMETER/DATA
// SYSTEM, ##XUNITS, ##YUNITS, the factors and the x and y records above, the private labels of
// the settings (##$INTEGRATION TIME MS, ##$AVERAGING, ##$TRIGGER MODE, ##$DEVICE, ##$DARK APPLIED
// and ##$WHITE APPLIED as YES or NO, ##$SMOOTHING as NONE or "MOVING AVERAGE n", ##$RESAMPLING as
// NONE or "LINEAR INTERPOLATION", ##$CHANNEL, and ##$CALIBRATION A0..A3 or B0..B3), the table, and
// ##END=. Numbers outside the tables are the shortest text that reads back as the same double (an
// exponent as 'E'); texts are printable ASCII ('?' for any other character), cut to keep every
// line within 80 characters. Lines end with CR LF. Throws std::invalid_argument for no channel or
// more than two, wavelengths fewer than values in nanometres, a resampling step in pixels, and as
// checkResampling for wavelengths that cannot be resampled with the step.
QByteArray JcampText(const JcampMeasurement& measurement);

// Writes JcampText as the file's new content; an existing file is replaced only once everything
// has been written, so a failure throws std::runtime_error and leaves it as it was.
void writeJcampFile(const QString& path, const JcampMeasurement& measurement);
