#include "files/ReferenceFile.h"

#include "base/VisibleText.h"
#include "files/TextLines.h"
#include "files/WholeFile.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

constexpr double MaxReferenceValue = 0x1p53;

} // namespace

QByteArray ReferenceText(const QString& kind, std::span<const double> values) {
    QByteArray out = "# Halvane " + kind.toUtf8() + " reference, " +
                     QByteArray::number(static_cast<qulonglong>(values.size())) + " elements\n";
    char text[32];
    for (double value : values) {
        const auto result = std::to_chars(text, text + sizeof text, value);
        out.append(text, result.ptr - text);
        out.append('\n');
    }
    return out;
}

void writeReferenceFile(const QString& path, const QString& kind, std::span<const double> values) {
    writeWholeFile(path, ReferenceText(kind, values), kind + " reference file");
}

std::vector<double> readReference(TextLines& text, const QString& name) {
    std::vector<double> values;
    int number = 0;
    while (auto line = text.next()) {
        ++number;
        const QByteArray trimmed = line->trimmed();
        if (trimmed.startsWith('#'))
            continue;
        double value = 0;
        const char* end = trimmed.constData() + trimmed.size();
        const auto result = std::from_chars(trimmed.constData(), end, value);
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
    return values;
}

std::vector<double> readReferenceFile(const QString& path, const QString& kind) {
    const QString name = QString("the %1 reference file \"%2\"").arg(kind, visibleText(path));
    std::vector<double> values;
    const bool opened = readTextFile(path, kind + " reference file",
                                     [&](TextLines& text) { values = readReference(text, name); });
    if (!opened)
        throw UnreadableFile(
            QString("Could not read %1: it cannot be opened").arg(name).toStdString());
    return values;
}
