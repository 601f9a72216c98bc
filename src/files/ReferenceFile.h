#pragma once

#include "files/TextLines.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What a reference was taken with. The device's name as messages show it (visibleText), so it
// stays one line of a file. The layout is how the scan holds its channels: "single",
// "halves" (two channels, the halves of one detector) or "dual" (two over the same range).
struct ReferenceSettings {
    QString device;
    QString layout;
    std::int32_t elements = 0;
    std::int32_t integrationMs = 0;
    std::int32_t averaging = 0;

    bool operator==(const ReferenceSettings&) const = default;
};

// The layout's name in the settings: one channel, or two as the halves of one detector, or two
// over the same range.
QString scanLayoutName(bool singleChannel, bool halvesOfOneDetector);

// The settings as a message names them: "Halvane Simulator, halves, 2048 elements, 20 ms".
QString describeReferenceSettings(const ReferenceSettings& settings);

// A reference taken with `taken` cannot correct a measurement with `used` when the device, the
// layout, the element count or the integration time differ (the averaging may: the values are
// means); the reason, naming both, or nothing when it can.
std::optional<QString> referenceMismatch(const QString& name, const ReferenceSettings& taken,
                                         const ReferenceSettings& used);

struct Reference {
    std::vector<double> values;
    // None in a file written before references kept them.
    std::optional<ReferenceSettings> settings;
};

// A dark or white reference kept in a file: comment lines naming it and its settings
// ("# device: ...", "# layout: ...", "# elements: ...", "# integration_ms: ...",
// "# averaging: ..."), then the value of each element of the detector, one per line, in element
// order ('.' as decimal separator), so numpy.loadtxt reads it as it is.
QByteArray ReferenceText(const QString& kind, std::span<const double> values,
                         const ReferenceSettings& settings);

// Writes the reference file whole (see writeWholeFile); throws std::runtime_error with the reason.
void writeReferenceFile(const QString& path, const QString& kind, std::span<const double> values,
                        const ReferenceSettings& settings);

// Reads a reference file of `kind` ("dark", "white"): lines starting with '#' are comments, of
// which the settings' are read; every other line is one number. Throws std::runtime_error naming
// the file and the line when a line is no finite number or one beyond +-2^53, or a setting is
// bad or missing beside the others, and UnreadableFile when the file cannot be read at all
// (missing, not a regular file, a line without end).
Reference readReferenceFile(const QString& path, const QString& kind);
// The same of a text, named `name` in messages (such as `the dark reference file "/d.ref"`).
Reference readReference(TextLines& text, const QString& name);
