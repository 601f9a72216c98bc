#pragma once

// A small JCAMP-DX reader written from the standard (JCAMP-DX 4.24 and 5.01) alone, to check what
// the program writes: labelled data records (##LABEL=value, the value going on over the lines up
// to the next ##), "$$" comments, labels compared without blanks, '-', '/' and '_', case
// ignored; ##XYPOINTS=(XY..XY) tables of AFFN pairs ("x,y" or "x y", pairs apart by blanks or
// ';', '?' a missing value) scaled by XFACTOR and YFACTOR; ##XYDATA=(X++(Y..Y)) tables in AFFN
// form (each line an X check, then ordinates apart by blanks or ',', '?' a missing value), whose
// X checks, NPOINTS, FIRSTX, LASTX and FIRSTY must agree with the ordinates; and compound files,
// whose LINK block holds complete blocks, each from ##TITLE to its ##END.

#include <QByteArray>
#include <QList>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct JcampBlock {
    // Labels as the standard compares them: upper case, without blanks, '-', '/' and '_'.
    std::vector<std::pair<QByteArray, QByteArray>> records;
    std::vector<std::pair<double, double>> points;
    std::vector<JcampBlock> blocks;

    static QByteArray labelKey(QByteArray label) {
        label = label.toUpper();
        for (char c : {' ', '-', '/', '_', '\t'})
            label.replace(c, QByteArray());
        return label;
    }
    std::optional<QByteArray> value(const char* label) const {
        const QByteArray key = labelKey(label);
        for (const auto& [name, text] : records)
            if (name == key)
                return text;
        return std::nullopt;
    }
    // A spectrum's blocks: a simple file's own, a compound file's inner ones.
    std::vector<const JcampBlock*> spectra() const {
        if (blocks.empty())
            return {this};
        std::vector<const JcampBlock*> inner;
        for (const JcampBlock& block : blocks)
            inner.push_back(&block);
        return inner;
    }
    // A channel's points (##$CHANNEL, from 1) over its blocks, in order.
    std::vector<std::pair<double, double>> channelPoints(int channel) const {
        std::vector<std::pair<double, double>> points;
        for (const JcampBlock* block : spectra())
            if (block->value("$CHANNEL") == QByteArray::number(channel))
                points.insert(points.end(), block->points.begin(), block->points.end());
        return points;
    }
    int count(const char* label) const {
        const QByteArray key = labelKey(label);
        int n = 0;
        for (const auto& record : records)
            n += record.first == key;
        return n;
    }
};

namespace jcampreader {

inline double affn(const QByteArray& text) {
    if (text == "?")
        return std::numeric_limits<double>::quiet_NaN();
    const QByteArray t = text.startsWith('+') ? text.mid(1) : text;
    double value = 0;
    const auto result = std::from_chars(t.constData(), t.constData() + t.size(), value);
    if (result.ec != std::errc() || result.ptr != t.constData() + t.size())
        throw std::runtime_error("not an AFFN number: " + text.toStdString());
    return value;
}

inline double factor(const JcampBlock& block, const char* label) {
    const auto text = block.value(label);
    return text ? affn(text->trimmed()) : 1.0;
}

inline void readPoints(JcampBlock& block, const QByteArray& table) {
    const qsizetype open = table.indexOf('\n');
    if (!table.trimmed().startsWith("(XY..XY)"))
        throw std::runtime_error("XYPOINTS is not (XY..XY)");
    QByteArray data = open < 0 ? QByteArray() : table.mid(open + 1);
    for (char c : {'\r', '\n', '\t', ';'})
        data.replace(c, ' ');
    QList<QByteArray> numbers;
    for (const QByteArray& pair : data.split(' '))
        for (const QByteArray& field : pair.split(','))
            if (!field.isEmpty())
                numbers << field;
    if (numbers.size() % 2 != 0)
        throw std::runtime_error("XYPOINTS holds an x without its y");
    const double xFactor = factor(block, "XFACTOR");
    const double yFactor = factor(block, "YFACTOR");
    for (qsizetype i = 0; i < numbers.size(); i += 2)
        block.points.emplace_back(affn(numbers[i]) * xFactor, affn(numbers[i + 1]) * yFactor);
}

inline double required(const JcampBlock& block, const char* label) {
    const auto text = block.value(label);
    if (!text)
        throw std::runtime_error(std::string("XYDATA without ##") + label);
    return affn(text->trimmed());
}

// Where two abscissas differ by rounding only.
inline bool sameX(double a, double b, double spacing) {
    return std::abs(a - b) <= 1e-6 * std::abs(spacing);
}

// The x of an ordinate is its line's X check plus the ordinates before it on the line, each
// DELTAX / XFACTOR further in the table's units, times XFACTOR.
inline void readEvenData(JcampBlock& block, const QByteArray& table) {
    const qsizetype open = table.indexOf('\n');
    if (!table.trimmed().startsWith("(X++(Y..Y))"))
        throw std::runtime_error("XYDATA is not (X++(Y..Y))");
    const double xFactor = required(block, "XFACTOR");
    const double yFactor = required(block, "YFACTOR");
    const double firstX = required(block, "FIRSTX");
    const double lastX = required(block, "LASTX");
    const double firstY = required(block, "FIRSTY");
    const double npoints = required(block, "NPOINTS");
    const double deltaX = block.value("DELTAX") ? required(block, "DELTAX")
                          : npoints > 1         ? (lastX - firstX) / (npoints - 1)
                                                : 0.0;
    const double step = deltaX / xFactor;
    QByteArray data = open < 0 ? QByteArray() : table.mid(open + 1);
    for (char c : {'\r', '\t', ','})
        data.replace(c, ' ');
    std::optional<double> expectedX;
    for (const QByteArray& line : data.split('\n')) {
        QList<QByteArray> fields;
        for (const QByteArray& field : line.split(' '))
            if (!field.isEmpty())
                fields << field;
        if (fields.isEmpty())
            continue;
        if (fields.size() < 2)
            throw std::runtime_error("an XYDATA line without ordinates: " + line.toStdString());
        const double x = affn(fields[0]);
        if (expectedX && !sameX(x, *expectedX, step))
            throw std::runtime_error("an X check off its place: " + line.toStdString());
        for (qsizetype i = 1; i < fields.size(); ++i)
            block.points.emplace_back((x + double(i - 1) * step) * xFactor,
                                      affn(fields[i]) * yFactor);
        expectedX = x + double(fields.size() - 1) * step;
    }
    if (double(block.points.size()) != npoints)
        throw std::runtime_error("XYDATA holds another count of ordinates than NPOINTS");
    if (block.points.empty())
        return;
    if (!sameX(block.points.front().first, firstX, deltaX) ||
        !sameX(block.points.back().first, lastX, deltaX))
        throw std::runtime_error("XYDATA's first or last x is not FIRSTX or LASTX");
    if (block.points.front().second != firstY)
        throw std::runtime_error("XYDATA's first ordinate is not FIRSTY");
}

} // namespace jcampreader

// The outermost block of the text: a simple file's one block, or a compound file's LINK block
// with its blocks inside. Throws std::runtime_error where the text breaks the standard's form.
inline JcampBlock readJcamp(const QByteArray& text) {
    // Records first: a value runs over the lines up to the next label; comments go.
    std::vector<std::pair<QByteArray, QByteArray>> records;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (const qsizetype comment = line.indexOf("$$"); comment >= 0)
            line.truncate(comment);
        if (line.startsWith("##")) {
            const qsizetype equals = line.indexOf('=');
            if (equals < 0)
                throw std::runtime_error("a label without '=': " + line.toStdString());
            records.emplace_back(JcampBlock::labelKey(line.mid(2, equals - 2)),
                                 line.mid(equals + 1));
        } else if (!records.empty()) {
            records.back().second += '\n' + line;
        } else if (!line.trimmed().isEmpty()) {
            throw std::runtime_error("text before the first label");
        }
    }
    std::vector<JcampBlock> open;
    std::optional<JcampBlock> outermost;
    for (auto& [label, value] : records) {
        if (label == "TITLE") {
            if (outermost)
                throw std::runtime_error("a block after the outermost one ended");
            open.emplace_back();
        }
        if (open.empty())
            throw std::runtime_error("a record outside any block: " + label.toStdString());
        JcampBlock& block = open.back();
        if (label == "XYPOINTS" || label == "XYDATA") {
            if (label == "XYPOINTS")
                jcampreader::readPoints(block, value);
            else
                jcampreader::readEvenData(block, value);
            block.records.emplace_back(label, value.left(value.indexOf('\n')).trimmed());
        } else {
            block.records.emplace_back(label, value.trimmed());
        }
        if (label == "END") {
            JcampBlock done = std::move(open.back());
            open.pop_back();
            if (open.empty())
                outermost = std::move(done);
            else
                open.back().blocks.push_back(std::move(done));
        }
    }
    if (!outermost || !open.empty())
        throw std::runtime_error("a block without its ##END=");
    return *outermost;
}
