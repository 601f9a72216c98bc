/*
 * Writes a reference, one value per line, after "# key: value" comment lines that give the
 * settings it was taken with, and reads such files back. readReference takes every line that is
 * not a comment as a finite number within ±2^53 and collects the recognised setting lines. Either
 * none of the five settings appears, and the settings stay unset, or all five must appear, each
 * checked as it is read. referenceMismatch compares stored settings with those of the current
 * measurement, leaving averaging out.
 */
#include "files/ReferenceFile.h"

#include "base/VisibleText.h"
#include "files/TextLines.h"
#include "files/WholeFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

// 2^53.
constexpr double MaxReferenceValue = 0x1p53;

} // namespace

namespace {

// The index is the key: 0 is device, 1 is layout, and 2 to 4 must be whole numbers.
// readReference's checks and the construction of ReferenceSettings depend on this order.
constexpr const char* SettingKeys[] = {"device", "layout", "elements", "integration_ms",
                                       "averaging"};
constexpr const char* LayoutNames[] = {"single", "halves", "dual"};

// The text of a "# key: value" comment line of one of the settings' keys, with its key.
std::optional<std::pair<int, QByteArray>> settingLine(const QByteArray& line) {
    for (int key = 0; key < int(std::size(SettingKeys)); ++key) {
        // The match is exact, including the single spaces, so "#device: x" is treated as a plain
        // comment and ignored.
        const QByteArray prefix = QByteArray("# ") + SettingKeys[key] + ": ";
        if (line.startsWith(prefix))
            return std::pair(key, line.mid(prefix.size()));
    }
    return std::nullopt;
}

std::optional<std::int32_t> wholeNumber(const QByteArray& text) {
    std::int32_t value = 0;
    const char* end = text.constData() + text.size();
    const auto result = std::from_chars(text.constData(), end, value);
    // Only whole numbers of at least 1 pass. "0", "-3", "+3" and " 3" are all refused.
    if (text.isEmpty() || result.ec != std::errc() || result.ptr != end || value < 1)
        return std::nullopt;
    return value;
}

} // namespace

QString scanLayoutName(bool singleChannel, bool halvesOfOneDetector) {
    // A single channel takes precedence over halves.
    return QLatin1String(singleChannel         ? LayoutNames[0]
                         : halvesOfOneDetector ? LayoutNames[1]
                                               : LayoutNames[2]);
}

QString describeReferenceSettings(const ReferenceSettings& settings) {
    return QString("%1, %2, %3 elements, %4 ms")
        .arg(settings.device, settings.layout)
        .arg(settings.elements)
        .arg(settings.integrationMs);
}

std::optional<QString> referenceMismatch(const QString& name, const ReferenceSettings& taken,
                                         const ReferenceSettings& used) {
    // Averaging is left out of the comparison, so references taken with different averaging still
    // match.
    if (taken.device == used.device && taken.layout == used.layout &&
        taken.elements == used.elements && taken.integrationMs == used.integrationMs)
        return std::nullopt;
    return QString("%1 was taken with %2; this measurement is with %3.")
        .arg(name, describeReferenceSettings(taken), describeReferenceSettings(used));
}

QByteArray ReferenceText(const QString& kind, std::span<const double> values,
                         const ReferenceSettings& settings) {
    // This first line counts the values actually written, independently of the elements setting;
    // lines end with LF only.
    QByteArray out = "# Halvane " + kind.toUtf8() + " reference, " +
                     QByteArray::number(static_cast<qulonglong>(values.size())) + " elements\n";
    out += "# device: " + settings.device.toUtf8() + "\n";
    out += "# layout: " + settings.layout.toUtf8() + "\n";
    out += "# elements: " + QByteArray::number(settings.elements) + "\n";
    out += "# integration_ms: " + QByteArray::number(settings.integrationMs) + "\n";
    out += "# averaging: " + QByteArray::number(settings.averaging) + "\n";
    char text[32];
    for (double value : values) {
        // to_chars without a precision writes the shortest text that from_chars reads back as the
        // same double, which 32 characters hold.
        const auto result = std::to_chars(text, text + sizeof text, value);
        out.append(text, result.ptr - text);
        out.append('\n');
    }
    return out;
}

void writeReferenceFile(const QString& path, const QString& kind, std::span<const double> values,
                        const ReferenceSettings& settings) {
    writeWholeFile(path, ReferenceText(kind, values, settings), kind + " reference file");
}

Reference readReference(TextLines& text, const QString& name) {
    Reference reference;
    std::vector<double>& values = reference.values;
    std::optional<QByteArray> settings[std::size(SettingKeys)];
    int number = 0;
    auto refuse = [&](int line, const QString& why) {
        throw std::runtime_error(
            QString("Could not read %1: line %2 %3").arg(name).arg(line).arg(why).toStdString());
    };
    while (auto line = text.next()) {
        ++number;
        // The CR is chopped so that files with CR LF endings read like files with LF endings.
        if (line->endsWith('\r'))
            line->chop(1);
        const QByteArray trimmed = line->trimmed();
        if (trimmed.startsWith('#')) {
            // settingLine is given the untrimmed line, so "  # device: x" is a plain comment and
            // not a setting.
            if (auto setting = settingLine(*line)) {
                const auto [key, value] = *setting;
                // device may be any text, layout must be one of LayoutNames, and the rest must
                // pass wholeNumber.
                const bool bad =
                    key == 1   ? !std::count(std::begin(LayoutNames), std::end(LayoutNames), value)
                    : key >= 2 ? !wholeNumber(value)
                               : false;
                if (bad)
                    refuse(number, QString("has no valid %1").arg(SettingKeys[key]));
                // A repeated key replaces the earlier value.
                settings[key] = value;
            }
            continue;
        }
        double value = 0;
        const char* end = trimmed.constData() + trimmed.size();
        const auto result = std::from_chars(trimmed.constData(), end, value);
        // The whole trimmed line must be the number, so blank lines are refused as well, and "inf"
        // fails the isfinite test.
        if (trimmed.isEmpty() || result.ec != std::errc() || result.ptr != end ||
            !std::isfinite(value))
            throw std::runtime_error(QString("Could not read %1: line %2 is not a number")
                                         .arg(name)
                                         .arg(number)
                                         .toStdString());
        // Far beyond any count, and it would carry the difference from a dark level, and percent
        // of it, past the largest double.
        if (std::abs(value) > MaxReferenceValue)
            throw std::runtime_error(QString("Could not read %1: line %2 is beyond +-2^53")
                                         .arg(name)
                                         .arg(number)
                                         .toStdString());
        values.push_back(value);
    }
    const auto given = std::count_if(std::begin(settings), std::end(settings),
                                     [](const auto& setting) { return setting.has_value(); });
    // A file with no setting lines leaves reference.settings as it was default-constructed.
    if (given == 0)
        return reference;
    // When only some settings are given, the error names the first missing key in the order of
    // SettingKeys.
    for (std::size_t key = 0; key < std::size(SettingKeys); ++key)
        if (!settings[key])
            throw std::runtime_error(QString("Could not read %1: its settings lack %2")
                                         .arg(name, QLatin1String(SettingKeys[key]))
                                         .toStdString());
    reference.settings = ReferenceSettings{
        QString::fromUtf8(*settings[0]), QString::fromUtf8(*settings[1]),
        *wholeNumber(*settings[2]), *wholeNumber(*settings[3]), *wholeNumber(*settings[4])};
    return reference;
}

Reference readReferenceFile(const QString& path, const QString& kind) {
    const QString name = QString("the %1 reference file \"%2\"").arg(kind, visibleText(path));
    Reference values;
    const bool opened = readTextFile(path, kind + " reference file",
                                     [&](TextLines& text) { values = readReference(text, name); });
    // A file that cannot be opened is an error here, not an empty reference.
    if (!opened)
        throw UnreadableFile(
            QString("Could not read %1: it cannot be opened").arg(name).toStdString());
    return values;
}
