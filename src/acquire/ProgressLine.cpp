#include "acquire/ProgressLine.h"

#include <algorithm>

QString ProgressLine(std::int64_t done, std::int64_t count, double inFlight, int width) {
    if (count <= 0)
        return QStringLiteral("%1 measurements").arg(done);
    const double part = std::clamp(inFlight, 0.0, 1.0);
    const double fraction = std::clamp((static_cast<double>(done) + part) / count, 0.0, 1.0);
    const int filled = static_cast<int>(fraction * width);
    return QStringLiteral("[%1%2] %3/%4")
        .arg(QString(filled, QChar('#')), QString(width - filled, QChar('.')))
        .arg(done)
        .arg(count);
}
