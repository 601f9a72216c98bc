/*
 * Reads and writes a device's settings as sixteen text lines, one value per line in a fixed order,
 * with switches as 0 or 1 and the calibration file name last. parseDeviceProperties and
 * devicePropertiesText walk the same order, so a field that moves in one must move in the other.
 * readDeviceProperties wraps the parse in readTextFile. A file that does not open is reported as
 * Missing. A std::runtime_error is reported as Bad with its message, the values are reset to
 * defaults and the file is renamed with a ".bad" suffix.
 */
#include "files/DevicePropertiesFile.h"

#include "base/NumberText.h"
#include "files/WholeFile.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <stdexcept>

namespace {

// A line past the end of the text is handed to parseFileInteger as an empty byte array.
std::int32_t integerLine(TextLines& text) {
    return parseFileInteger(text.next().value_or(QByteArray()));
}

// Any nonzero integer counts as on; switchText only ever writes 0 or 1.
bool switchLine(TextLines& text) {
    return integerLine(text) != 0;
}

double floatLine(TextLines& text, QChar decimalSeparator) {
    return parseFileFloat(text.next().value_or(QByteArray()), decimalSeparator);
}

// Keeps the unreadable file for inspection and out of the way of the next start.
void setAside(const QString& path) {
    const QString badPath = path + QStringLiteral(".bad");
    // An older ".bad" copy is removed first, because QFile::rename does not overwrite an existing
    // file.
    QFile::remove(badPath);
    QFile::rename(path, badPath);
}

QString switchText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

DeviceProperties parseDeviceProperties(TextLines& text, QChar decimalSeparator) {
    // Read in the order of the lines, so the first line that fails is the one reported.
    DeviceProperties values;
    values.WavelengthMin = floatLine(text, decimalSeparator);
    values.WavelengthMax = floatLine(text, decimalSeparator);
    values.PortAddress = integerLine(text);
    values.ClockSpeed = integerLine(text);
    values.Resolution = integerLine(text);
    values.PixelCount = integerLine(text);
    values.SingleChannel = switchLine(text);
    values.Averaging = integerLine(text);
    values.IntegrationTime = integerLine(text);
    values.AveragingLimitDivisor = integerLine(text);
    values.ScansToSave = integerLine(text);
    values.DisplayCh1 = switchLine(text);
    values.DisplayCh2 = switchLine(text);
    values.WavelengthUnits = switchLine(text);
    values.TriggerMode = integerLine(text);
    // The whole line is taken as UTF-8, and a missing line gives an empty name.
    values.CalibrationFileName = QString::fromUtf8(text.next().value_or(QByteArray()));
    return values;
}

ReadResult readDeviceProperties(const QString& path, QChar decimalSeparator) {
    ReadResult result;
    try {
        const bool opened =
            readTextFile(path, QStringLiteral("device properties file"), [&](TextLines& text) {
                // result.values is assigned only once the parse has returned, so a throw part way
                // through leaves it as it was.
                result.values = parseDeviceProperties(text, decimalSeparator);
            });
        // When the file cannot be opened the callback never runs, and the values stay
        // default-constructed.
        result.outcome = opened ? ReadOutcome::Read : ReadOutcome::Missing;
    } catch (const std::runtime_error& error) {
        // The values are reset so that a Bad result always carries defaults, whatever the callback
        // may have stored.
        result.values = DeviceProperties();
        result.outcome = ReadOutcome::Bad;
        result.error = QString::fromUtf8(error.what());
        setAside(path);
    }
    return result;
}

// Each value is formatted to match what the reader expects, with floats using the same decimal
// separator that parseFileFloat is given.
QByteArray devicePropertiesText(const DeviceProperties& values, QChar decimalSeparator) {
    const QStringList lines = {
        formatGeneral(values.WavelengthMin, decimalSeparator),
        formatGeneral(values.WavelengthMax, decimalSeparator),
        QString::number(values.PortAddress),
        QString::number(values.ClockSpeed),
        QString::number(values.Resolution),
        QString::number(values.PixelCount),
        switchText(values.SingleChannel),
        QString::number(values.Averaging),
        QString::number(values.IntegrationTime),
        QString::number(values.AveragingLimitDivisor),
        QString::number(values.ScansToSave),
        switchText(values.DisplayCh1),
        switchText(values.DisplayCh2),
        switchText(values.WavelengthUnits),
        QString::number(values.TriggerMode),
        values.CalibrationFileName,
    };
    QByteArray content;
    // Every line, the last one included, ends with CR LF.
    for (const QString& line : lines)
        content += line.toUtf8() + "\r\n";
    return content;
}

void writeDeviceProperties(const QString& path, const DeviceProperties& values,
                           QChar decimalSeparator) {
    writeWholeFile(path, devicePropertiesText(values, decimalSeparator), "device properties file");
}
