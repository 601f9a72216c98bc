/*
 * Builds the JCAMP-DX text of a measurement as one byte array. JcampText checks the measurement,
 * then piecesOf splits each channel into pieces: one points table, one even run per stretch of
 * finite values, or one empty table. dataBlock writes each piece through Writer, which cuts every
 * labelled record to 80 characters and ends it with CR LF. A single piece is the whole file, while
 * several pieces are wrapped in a LINK block. Within a block the table is built before the
 * settings, because evenTable and pointsTable also write the factor and x records that must come
 * before it.
 */
#include "files/JcampFile.h"

#include "base/NumberChars.h"
#include "files/WholeFile.h"
#include "processing/Resampling.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace {

// Writer truncates records to this length, and evenTable wraps its data lines at it.
constexpr qsizetype MaxLine = 80;
// Only its length is used, to leave room for the label in block titles.
const QByteArray TitleLabel = "##TITLE=";

// AFFN: the standard's exponent is an 'E'.
QByteArray number(double value) {
    // shortestChars returns the end of the text it wrote, which gives the length.
    char text[NumberCharsRoom];
    QByteArray out(text, shortestChars(text, value) - text);
    return out.replace('e', 'E');
}

QByteArray whole(std::int64_t value) {
    // 24 characters are enough for a sign and the up to 20 digits of a 64-bit magnitude. Negating
    // in unsigned arithmetic makes the minimum int64 value work: 0 - 2^63 is 2^63.
    char text[24];
    char* at = text;
    if (value < 0)
        *at++ = '-';
    return QByteArray(
        text,
        unsignedChars(at, value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value)) - text);
}

// The standard's files are printable ASCII, and "$$" would start a comment in a value.
QByteArray asciiText(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const char kept = u >= 0x20 && u < 0x7f ? char(u) : '?';
        // A run of dollars collapses to one, so "a$$$b" is written as "a$b".
        if (kept == '$' && out.endsWith('$'))
            continue;
        out.append(kept);
    }
    return out;
}

class Writer {
public:
    void record(const char* label, const QByteArray& value) {
        QByteArray line = QByteArray("##") + label + '=' + value;
        // The cut falls before the CR LF, so an overlong record loses the end of its value but
        // keeps its line ending.
        line.truncate(MaxLine);
        out_ += line + "\r\n";
    }
    void record(const char* label, const QString& value) { record(label, asciiText(value)); }
    // Lines already ended.
    void raw(const QByteArray& lines) { out_ += lines; }
    QByteArray text() const { return out_; }

private:
    QByteArray out_;
};

// Counts falls through to ARBITRARY UNITS.
const char* yUnitName(JcampYUnit unit) {
    switch (unit) {
    case JcampYUnit::Percent:
        return "TRANSMITTANCE";
    case JcampYUnit::Absorbance:
        return "ABSORBANCE";
    case JcampYUnit::Counts:
        break;
    }
    return "ARBITRARY UNITS";
}

QByteArray longDate(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    // offsetFromUtc is in seconds. For example, 19800 s is 330 minutes, written " +0530", and
    // -3600 s is written " -0100".
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toLatin1() +
           (offset < 0 ? " -" : " +") + QByteArray::number(minutes / 60).rightJustified(2, '0') +
           QByteArray::number(minutes % 60).rightJustified(2, '0');
}

void header(Writer& w, const JcampMeasurement& m, const QByteArray& title, const char* dataType) {
    w.record("TITLE", title);
    w.record("JCAMP-DX", QByteArray("5.01"));
    w.record("DATA TYPE", QByteArray(dataType));
    w.record("ORIGIN", m.origin);
    w.record("OWNER", QByteArray());
    w.record("LONGDATE", longDate(m.time));
}

QByteArray yesNo(bool value) {
    return value ? "YES" : "NO";
}

// The value as written: percent as the standard's fraction.
double written(const JcampMeasurement& m, double value) {
    // For example, 45 percent is written as 0.45.
    return m.yUnit == JcampYUnit::Percent ? value / 100.0 : value;
}

// Values evenly spaced: value i at x = (first + i) * step.
struct EvenRun {
    // The x index of the first value, in units of step.
    std::int64_t first = 0;
    double step = 1;
    std::span<const double> values;
};

// What one block holds of its channel.
struct Piece {
    enum class Table { Even, Points, Empty };
    std::size_t channel = 0; // from 0
    Table table = Table::Empty;
    // Even: values between gaps.
    EvenRun run;
    // Set by piecesOf, counting from 1 within the piece's channel.
    int part = 1;
    int parts = 1;
};

// The exponent k of YFACTOR = 2^k: the largest that leaves every value a whole number (at most 0,
// so counts stay counts), or, where that number would need more than 53 bits for the largest
// value, the one that gives the largest value 53 bits. Every whole number is then below 2^53, so
// a reader's double holds it and its product with 2^k exactly.
int ordinateExponent(std::span<const double> values) {
    // finest starts at 0, so without the 53-bit cap the exponent is never above 0. Only the cap at
    // the end can raise it above 0.
    int finest = 0;
    int top = INT_MIN;
    for (const double value : values) {
        if (value == 0)
            continue;
        int exponent = 0;
        // frexp gives |value| = m * 2^exponent with m in [0.5, 1), so shifting by 53 - exponent
        // makes the mantissa a whole number. Its trailing zero bits give the lowest set bit.
        std::frexp(value, &exponent);
        top = std::max(top, exponent);
        // The value is a whole number of 53 bits times 2^(exponent - 53).
        const auto bits = static_cast<std::uint64_t>(std::ldexp(std::abs(value), 53 - exponent));
        finest = std::min(finest, exponent - 53 + std::countr_zero(bits));
    }
    // For example, {3, 0.25}: 3 gives exponents 2 and 51 trailing zeros, a candidate of 0; 0.25
    // gives -1 and 52, a candidate of -2. The result is max(-2, 2 - 53) = -2, so YFACTOR is 0.25
    // and the ordinates are 12 and 1. All-zero input gives 0.
    return top == INT_MIN ? 0 : std::max(finest, top - 53);
}

// The records of an even run up to FIRSTY; returns its ##XYDATA=(X++(Y..Y)) table.
QByteArray evenTable(Writer& w, const JcampMeasurement& m, const EvenRun& run) {
    std::vector<double> values(run.values.size());
    // Percent is converted before the factor is chosen, so the factor fits the fractions that are
    // actually written.
    std::transform(run.values.begin(), run.values.end(), values.begin(),
                   [&m](double value) { return written(m, value); });
    const int exponent = ordinateExponent(values);
    const double yFactor = std::ldexp(1.0, exponent);
    const std::int64_t last = run.first + std::int64_t(values.size()) - 1;
    w.record("XFACTOR", number(run.step));
    w.record("YFACTOR", number(yFactor));
    // For example, a first index of 400 with a step of 0.5 gives FIRSTX 200.
    w.record("FIRSTX", number(double(run.first) * run.step));
    w.record("LASTX", number(double(last) * run.step));
    w.record("DELTAX", number(run.step));
    w.record("NPOINTS", QByteArray::number(qulonglong(values.size())));

    QByteArray table = "##XYDATA=(X++(Y..Y))\r\n";
    QByteArray line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The division is exact unless the cap applied, in which case nearbyint rounds the smaller
        // values to the factor.
        const auto ordinate =
            static_cast<std::int64_t>(std::nearbyint(std::ldexp(values[i], -exponent)));
        if (i == 0)
            w.record("FIRSTY", number(double(ordinate) * yFactor));
        const QByteArray y = whole(ordinate);
        // A line always takes at least one value after its x, and it wraps only when adding a
        // space and the next value would pass 80 characters.
        if (!line.isEmpty() && line.size() + 1 + y.size() > MaxLine) {
            table += line + "\r\n";
            line.clear();
        }
        if (line.isEmpty())
            line = whole(run.first + std::int64_t(i));
        line += ' ' + y;
    }
    return table + line + "\r\n";
}

// The records of a channel's points at their wavelengths (or pixel numbers) up to NPOINTS;
// returns its ##XYPOINTS=(XY..XY) table.
QByteArray pointsTable(Writer& w, const JcampMeasurement& m, const JcampChannel* channel) {
    const bool nm = m.xUnit == JcampXUnit::Nanometres;
    QByteArray points;
    std::size_t count = 0;
    double firstX = 0;
    double lastX = 0;
    // A null channel, used for Empty pieces, gives a table with no pairs.
    const std::size_t size = channel ? channel->values.size() : 0;
    for (std::size_t j = 0; j < size; ++j) {
        const double x = nm ? channel->wavelengths[j] : double(j);
        const double y = written(m, channel->values[j]);
        // Non-finite x or y values are left out, so count only counts the pairs that are written.
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        if (count++ == 0)
            firstX = x;
        lastX = x;
        points += number(x) + ',' + number(y) + "\r\n";
    }
    w.record("XFACTOR", QByteArray("1"));
    w.record("YFACTOR", QByteArray("1"));
    if (count > 0) {
        w.record("FIRSTX", number(firstX));
        w.record("LASTX", number(lastX));
    }
    w.record("NPOINTS", QByteArray::number(qulonglong(count)));
    return "##XYPOINTS=(XY..XY)\r\n" + points;
}

void settings(Writer& w, const JcampMeasurement& m, const JcampChannel& channel,
              std::size_t channelNumber) {
    // The optional settings are written only when they are set; $DEVICE, $SMOOTHING, $RESAMPLING
    // and $CHANNEL are always written.
    if (m.integrationMs)
        w.record("$INTEGRATION TIME MS", QByteArray::number(*m.integrationMs));
    if (m.averaging)
        w.record("$AVERAGING", QByteArray::number(*m.averaging));
    if (!m.trigger.isEmpty())
        w.record("$TRIGGER MODE", m.trigger);
    w.record("$DEVICE", m.device);
    if (m.darkApplied)
        w.record("$DARK APPLIED", yesNo(*m.darkApplied));
    if (m.whiteApplied)
        w.record("$WHITE APPLIED", yesNo(*m.whiteApplied));
    // A smoothing of 1 or less is written as NONE.
    w.record("$SMOOTHING", m.smoothing > 1 ? "MOVING AVERAGE " + QByteArray::number(m.smoothing)
                                           : QByteArray("NONE"));
    w.record("$RESAMPLING",
             m.resamplingStep ? QByteArray("LINEAR INTERPOLATION") : QByteArray("NONE"));
    w.record("$CHANNEL", QByteArray::number(qulonglong(channelNumber)));
    if (channel.coefficients) {
        static const char* const Labels[2][4] = {
            {"$CALIBRATION A0", "$CALIBRATION A1", "$CALIBRATION A2", "$CALIBRATION A3"},
            {"$CALIBRATION B0", "$CALIBRATION B1", "$CALIBRATION B2", "$CALIBRATION B3"}};
        for (int k = 0; k < 4; ++k)
            w.record(Labels[channelNumber == 1 ? 0 : 1][k], number((*channel.coefficients)[k]));
    }
}

QByteArray blockTitle(const JcampMeasurement& m, const Piece& piece) {
    QByteArray suffix;
    if (m.channels.size() > 1)
        suffix += ", channel " + QByteArray::number(qulonglong(piece.channel + 1));
    if (piece.parts > 1)
        suffix +=
            ", part " + QByteArray::number(piece.part) + " of " + QByteArray::number(piece.parts);
    // The title is cut so that "##TITLE=", the title and the whole suffix fit in 80 characters.
    // With ", channel 2, part 3 of 4", 24 characters, 48 characters of the title remain.
    return asciiText(m.title).left(MaxLine - TitleLabel.size() - suffix.size()) + suffix;
}

void dataBlock(Writer& w, const JcampMeasurement& m, const Piece& piece, int blockId, bool inLink) {
    const JcampChannel& channel = m.channels[piece.channel];
    const bool nm = m.xUnit == JcampXUnit::Nanometres;
    header(w, m, blockTitle(m, piece), "UV/VIS SPECTRUM");
    // BLOCK_ID is written only for blocks inside a LINK.
    if (inLink)
        w.record("BLOCK_ID", QByteArray::number(blockId));
    w.record("SPECTROMETER/DATA SYSTEM", m.device);
    w.record("XUNITS", QByteArray(nm ? "NANOMETERS" : "ARBITRARY UNITS"));
    w.record("YUNITS", QByteArray(yUnitName(m.yUnit)));
    const QByteArray table =
        piece.table == Piece::Table::Even
            ? evenTable(w, m, piece.run)
            : pointsTable(w, m, piece.table == Piece::Table::Points ? &channel : nullptr);
    // Settings follow the records that evenTable or pointsTable have already written, and the
    // table text comes after them.
    settings(w, m, channel, piece.channel + 1);
    w.raw(table);
    w.record("END", QByteArray());
}

// Each channel's blocks: its even values cut at every gap, or its points at their wavelengths.
std::vector<Piece> piecesOf(const JcampMeasurement& m, std::vector<EvenSamples>& resampled) {
    const bool nm = m.xUnit == JcampXUnit::Nanometres;
    std::vector<Piece> pieces;
    for (std::size_t k = 0; k < m.channels.size(); ++k) {
        const JcampChannel& channel = m.channels[k];
        // The default is a pixel run: index 0, step 1, over the raw values.
        EvenRun even{0, 1, channel.values};
        // Wavelengths without resampling become one Points piece per channel, and pointsTable
        // drops the gaps.
        if (nm && !m.resamplingStep) {
            pieces.push_back({k, Piece::Table::Points, {}});
            continue;
        }
        if (nm) {
            // The spans of the pieces point into resampled[k], so the vector passed in from
            // JcampText must outlive the pieces.
            resampled[k] = resampledLinear(channel.wavelengths, channel.values, *m.resamplingStep);
            even = {resampled[k].first, resampled[k].step, resampled[k].values};
        }
        const std::size_t before = pieces.size();
        const std::span<const double> values = even.values;
        // For example, {1, NaN, 2, 3} from index 0 gives a run at 0 holding [1] and a run at 2
        // holding [2, 3], so parts is 2.
        for (std::size_t i = 0; i < values.size();) {
            const double value = written(m, values[i]);
            if (!std::isfinite(value)) {
                ++i;
                continue;
            }
            std::size_t end = i + 1;
            while (end < values.size() && std::isfinite(written(m, values[end])))
                ++end;
            pieces.push_back(
                {k,
                 Piece::Table::Even,
                 {even.first + std::int64_t(i), even.step, values.subspan(i, end - i)}});
            i = end;
        }
        // A channel whose values are all gaps, or that has no values, still gets one block, with
        // an empty table.
        if (pieces.size() == before)
            pieces.push_back({k, Piece::Table::Empty, {}});
        const int parts = int(pieces.size() - before);
        for (int part = 0; part < parts; ++part) {
            pieces[before + std::size_t(part)].part = part + 1;
            pieces[before + std::size_t(part)].parts = parts;
        }
    }
    return pieces;
}

} // namespace

QByteArray JcampText(const JcampMeasurement& m) {
    if (m.channels.empty() || m.channels.size() > 2)
        throw std::invalid_argument("JcampText: a measurement has one or two channels");
    const bool nm = m.xUnit == JcampXUnit::Nanometres;
    for (const JcampChannel& channel : m.channels)
        if (nm && channel.wavelengths.size() < channel.values.size())
            throw std::invalid_argument("JcampText: fewer wavelengths than values");
    if (m.resamplingStep && !nm)
        throw std::invalid_argument("JcampText: resampling is of wavelengths, not pixel numbers");
    // Sized one per channel before piecesOf, which fills the entries for resampled channels and
    // keeps spans into them.
    std::vector<EvenSamples> resampled(m.channels.size());
    const std::vector<Piece> pieces = piecesOf(m, resampled);
    Writer w;
    // A lone piece is written without a LINK and without BLOCK_ID.
    if (pieces.size() == 1) {
        dataBlock(w, m, pieces.front(), 1, false);
        return w.text();
    }
    // The link title has no suffix; Writer cuts it to the line limit.
    header(w, m, asciiText(m.title), "LINK");
    w.record("BLOCKS", QByteArray::number(qulonglong(pieces.size())));
    for (std::size_t i = 0; i < pieces.size(); ++i)
        dataBlock(w, m, pieces[i], int(i) + 1, true);
    w.record("END", QByteArray());
    return w.text();
}

void writeJcampFile(const QString& path, const JcampMeasurement& measurement) {
    writeWholeFile(path, JcampText(measurement), QStringLiteral("JCAMP-DX file"));
}
