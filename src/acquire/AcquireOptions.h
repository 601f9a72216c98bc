#pragma once

#include "base/BuildKind.h"
#include "processing/LampLines.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

// What halvane-acquire is asked to do, read from its command line before anything starts.
struct AcquireRequest {
    enum class Outcome { Run, Print, Fail };
    enum class Action { Measure, List, SaveDark, SaveWhite, Calibrate };
    enum class Format { Single, Series, Csv, Jcamp };

    Outcome outcome = Outcome::Run;
    // For Print: the text for standard output; for Fail: the one-line error for standard error.
    QString text;

    Action action = Action::Measure;
    BuildKind kind = BuildKind::Standard;
    // Empty: the first device of the camera server.
    std::wstring device;
    std::int32_t integration = 1;
    std::int32_t averaging = 1;
    std::int32_t triggerMode = 1;
    // The thermal build's gain code, sent only when asked for.
    std::optional<std::int32_t> gainCode;
    // Measurements to take; 0: until interrupted.
    std::int64_t count = 1;
    Format format = Format::Csv;
    // Empty: standard output.
    QString output;
    QString calibration;
    QString dark;
    QString white;
    // The file a SaveDark, SaveWhite or Calibrate action writes.
    QString referenceOutput;
    // A display file to calibrate from instead of a measurement.
    QString from;
    // The lamp a calibration finds the lines of.
    LampKind lamp = LampKind::MercuryArgon;
    // The thermal detector's channels: 1 (default) or 2.
    bool twoChannels = false;
    // Values as absorbance, from percent of the white reference.
    bool absorbance = false;
    // Points of the moving average the written values are smoothed with; 1: none.
    std::int32_t smoothing = 1;
    // Milliseconds from the start of one measurement to the start of the next; none: the
    // device's own rate.
    std::optional<std::int64_t> intervalMs;
    // A JCAMP-DX file's values moved onto the multiples of this step in nm; none: each at the
    // calibration's wavelength.
    std::optional<double> resamplingStep;
};

// Block numbers of a series file have 16 bits; a run until Ctrl+C ends there too.
inline constexpr std::int64_t MaxSeriesBlocks = 65535;

// arguments as main() received them, the program name first.
AcquireRequest readAcquireCommandLine(const QStringList& arguments);

// Exit statuses.
inline constexpr int AcquireFailedStatus = 1;
inline constexpr int AcquireUsageStatus = 2;
inline constexpr int AcquireInterruptedStatus = 130;
