/*
 * Reads and writes the eight calibration coefficients, channel 1's four before channel 2's, each
 * on its own line. Only the first 25 characters of each line are converted. A conversion error is
 * thrown again carrying the line number and the text's name. CalibrationText writes the
 * coefficients in the same order, so its output reads back into the same fields.
 */
#include "files/CalibrationFile.h"

#include "base/NumberText.h"
#include "base/VisibleText.h"

namespace {

// Used both as the byte limit for next() and as the number of characters converted.
constexpr qsizetype ValueChars = 25;
// Enough bytes for 25 characters in UTF-8.
constexpr qsizetype ValueBytes = ValueChars * 4;

} // namespace

void readCalibration(TextLines& text, QChar decimalSeparator,
                     CalibrationCoefficients& coefficients) {
    for (std::array<double, 4>* channel : {&coefficients.ch1, &coefficients.ch2}) {
        for (double& coefficient : *channel) {
            // A line that is not there becomes an empty array, and its conversion then fails.
            const QByteArray line = text.next(ValueBytes).value_or(QByteArray());
            try {
                coefficient = parseFileFloat(firstCharacters(line, ValueChars), decimalSeparator);
            } catch (const ConversionError& error) {
                // Which file and which line, so the user can mend it.
                throw ConversionError(QStringLiteral("%1 (line %2 of %3)")
                                          .arg(QString::fromUtf8(error.what()))
                                          .arg(text.lineNumber())
                                          .arg(text.name()));
            }
        }
    }
}

QByteArray CalibrationText(const CalibrationCoefficients& coefficients) {
    QByteArray text;
    // The same order readCalibration fills, so written text reads back into the same fields.
    for (const auto* channel : {&coefficients.ch1, &coefficients.ch2})
        for (double c : *channel)
            // 17 significant digits and an exponent stay within 25 characters.
            text += QByteArray::number(c, 'g', 17) + "\r\n";
    return text;
}

CalibrationReadOutcome readCalibrationFile(const QString& path, QChar decimalSeparator,
                                           CalibrationCoefficients& coefficients) {
    const bool opened =
        readTextFile(path, QStringLiteral("calibration file"), [&](TextLines& text) {
            readCalibration(text, decimalSeparator, coefficients);
        });
    return opened ? CalibrationReadOutcome::Read : CalibrationReadOutcome::NotOpened;
}
