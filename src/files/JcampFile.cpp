#include "files/JcampFile.h"

#include "files/WholeFile.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

constexpr qsizetype MaxLine = 80;
// A block's title keeps room for ", channel n".
constexpr qsizetype MaxTitle = 55;

// AFFN: the standard's exponent is an 'E'.
QByteArray number(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QByteArray(text, result.ptr - text).replace('e', 'E');
}

// The standard's files are printable ASCII, and "$$" would start a comment in a value.
QByteArray asciiText(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const char kept = u >= 0x20 && u < 0x7f ? char(u) : '?';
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
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toLatin1() +
           (offset < 0 ? " -" : " +") + QByteArray::number(minutes / 60).rightJustified(2, '0') +
           QByteArray::number(minutes % 60).rightJustified(2, '0');
}

void header(Writer& w, const JcampMeasurement& m, const QString& title, const char* dataType) {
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

void dataBlock(Writer& w, const JcampMeasurement& m, const JcampChannel& channel, int channelNumber,
               const QString& title, bool inLink) {
    const bool nm = m.xUnit == JcampXUnit::Nanometres;
    QByteArray points;
    std::size_t written = 0;
    double firstX = 0;
    double lastX = 0;
    for (std::size_t j = 0; j < channel.values.size(); ++j) {
        const double x = nm ? channel.wavelengths[j] : double(j);
        double y = channel.values[j];
        if (m.yUnit == JcampYUnit::Percent)
            y /= 100.0;
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        if (written++ == 0)
            firstX = x;
        lastX = x;
        points += number(x) + ',' + number(y) + "\r\n";
    }

    header(w, m, title, "UV/VIS SPECTRUM");
    if (inLink)
        w.record("BLOCK_ID", QByteArray::number(channelNumber));
    w.record("SPECTROMETER/DATA SYSTEM", m.device);
    w.record("XUNITS", QByteArray(nm ? "NANOMETERS" : "ARBITRARY UNITS"));
    w.record("YUNITS", QByteArray(yUnitName(m.yUnit)));
    w.record("XFACTOR", QByteArray("1"));
    w.record("YFACTOR", QByteArray("1"));
    if (written > 0) {
        w.record("FIRSTX", number(firstX));
        w.record("LASTX", number(lastX));
    }
    w.record("NPOINTS", QByteArray::number(qulonglong(written)));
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
    w.record("$SMOOTHING", m.smoothing > 1 ? "MOVING AVERAGE " + QByteArray::number(m.smoothing)
                                           : QByteArray("NONE"));
    w.record("$CHANNEL", QByteArray::number(channelNumber));
    if (channel.coefficients) {
        static const char* const Labels[2][4] = {
            {"$CALIBRATION A0", "$CALIBRATION A1", "$CALIBRATION A2", "$CALIBRATION A3"},
            {"$CALIBRATION B0", "$CALIBRATION B1", "$CALIBRATION B2", "$CALIBRATION B3"}};
        for (int k = 0; k < 4; ++k)
            w.record(Labels[channelNumber == 1 ? 0 : 1][k], number((*channel.coefficients)[k]));
    }
    w.record("XYPOINTS", QByteArray("(XY..XY)"));
    w.raw(points);
    w.record("END", QByteArray());
}

} // namespace

QByteArray JcampText(const JcampMeasurement& m) {
    if (m.channels.empty() || m.channels.size() > 2)
        throw std::invalid_argument("JcampText: a measurement has one or two channels");
    for (const JcampChannel& channel : m.channels)
        if (m.xUnit == JcampXUnit::Nanometres && channel.wavelengths.size() < channel.values.size())
            throw std::invalid_argument("JcampText: fewer wavelengths than values");
    Writer w;
    if (m.channels.size() == 1) {
        dataBlock(w, m, m.channels.front(), 1, m.title, false);
        return w.text();
    }
    header(w, m, m.title, "LINK");
    w.record("BLOCKS", QByteArray("2"));
    for (int k = 0; k < 2; ++k)
        dataBlock(w, m, m.channels[std::size_t(k)], k + 1,
                  m.title.left(MaxTitle) + QStringLiteral(", channel %1").arg(k + 1), true);
    w.record("END", QByteArray());
    return w.text();
}

void writeJcampFile(const QString& path, const JcampMeasurement& measurement) {
    writeWholeFile(path, JcampText(measurement), QStringLiteral("JCAMP-DX file"));
}
