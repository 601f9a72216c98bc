/*
 * Draws labels over the peaks of both shown series as a chart layer, working them out afresh on
 * every draw. Each draw collects the peaks of channel 1 and then channel 2 that lie inside the
 * bottom axis's current view. It sorts them by height and places each label just above its peak,
 * kept inside the axis rectangle. A label that would overlap one already placed, or the visible
 * legend, is dropped. labels_ keeps what the last draw placed, and hiding the layer empties it.
 */
#include "display/PeakLabels.h"

#include "base/NumberText.h"
#include "processing/PeakFinder.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Between a label and its peak, in pixels.
constexpr double LabelGap = 3.0;

} // namespace

// Sits on the plot's "axes" layer. It starts hidden, so nothing is drawn and labels_ stays empty
// until setShown(true).
PeakLabels::PeakLabels(QCustomPlot& chart, const ShownSeries& shown)
    : QCPLayerable(&chart, QStringLiteral("axes")), chart_(chart), shown_(shown),
      font_(chart.font()) {
    setObjectName(QStringLiteral("PeakLabels"));
    font_.setPixelSize(11);
    setVisible(false);
}

void PeakLabels::setShown(bool shown) {
    setVisible(shown);
    // A hidden layer is not drawn, so clearing here keeps labels() from reporting labels that are
    // no longer on screen; showing again refills it at the next draw.
    if (!shown)
        labels_.clear();
    chart_.replot(QCustomPlot::rpQueuedReplot);
}

void PeakLabels::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    applyAntialiasingHint(painter, true, QCP::aeOther);
}

// Clips drawing to the axis rectangle; place() already clamps every label inside it.
QRect PeakLabels::clipRect() const {
    return chart_.axisRect()->rect();
}

QString PeakLabels::textOf(double x) const {
    // For example, x = 532.46 gives "532.5" in wavelength units and "532" otherwise; the separator
    // swap only changes the wavelength form, since a whole number has no point.
    const QString text = wavelengths_ ? QString::number(x, 'f', 1)
                                      : QString::number(static_cast<long long>(std::lround(x)));
    return QString(text).replace(QLatin1Char('.'), systemDecimalSeparator());
}

// The peaks among the drawn points in the bottom axis's view; the others are gaps.
void PeakLabels::addPeaksOf(const ChartSeries& series, std::vector<Label>& candidates) const {
    const QCPRange view = chart_.xAxis->range();
    // Uses the shortest of the three arrays, so series with mismatched lengths are never read past
    // their end.
    const std::size_t n = std::min({series.x.size(), series.y.size(), series.drawn.size()});
    // values_ has the series' own indexing, so a peak's index points straight back into series.x
    // and series.y.
    values_.assign(n, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t k = 0; k < n; ++k)
        if (series.drawn[k] && view.contains(series.x[k]))
            values_[k] = series.y[k];
    for (const Peak& peak : findPeaks(values_))
        candidates.push_back(
            {textOf(series.x[peak.index]), series.x[peak.index], series.y[peak.index], QRectF()});
}

// Higher peaks first, each label above its peak and inside the plot, unless it would overlap
// one placed before or the legend.
void PeakLabels::place(std::vector<Label> candidates, const QFontMetricsF& metrics) {
    // Tallest first, so higher peaks claim space before lower ones; stable_sort keeps equal
    // heights in the order they were collected, channel 1 first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Label& a, const Label& b) { return a.y > b.y; });
    const QRectF area = chart_.axisRect()->rect();
    labels_.clear();
    // The legend of the overlays is no place for a label either.
    std::vector<QRectF> taken;
    if (chart_.legend->visible())
        taken.push_back(chart_.legend->outerRect());
    for (Label& label : candidates) {
        // Two pixels of extra width keep the text off the rectangle's edges.
        const QSizeF size = metrics.boundingRect(label.text).size() + QSizeF(2.0, 0.0);
        const QPointF peak(chart_.xAxis->coordToPixel(label.x),
                           chart_.yAxis->coordToPixel(label.y));
        // Centred on the peak, with its bottom LabelGap above it; a 30×14 label over a peak at
        // pixel (200, 150) gets left 185 and top 133.
        QRectF rect(QPointF(peak.x() - size.width() / 2.0, peak.y() - LabelGap - size.height()),
                    size);
        // Clamped into the plot; a label wider than the area ends up at area.left() because the
        // max is applied last. A label clamped at the top may cover its own peak.
        rect.moveLeft(std::max(area.left(), std::min(rect.left(), area.right() - rect.width())));
        rect.moveTop(std::max(area.top(), std::min(rect.top(), area.bottom() - rect.height())));
        const bool overlaps = std::any_of(taken.begin(), taken.end(), [&](const QRectF& other) {
            return other.intersects(rect);
        });
        if (overlaps)
            continue;
        label.rect = rect;
        taken.push_back(rect);
        labels_.push_back(label);
    }
}

void PeakLabels::draw(QCPPainter* painter) {
    std::vector<Label> candidates;
    addPeaksOf(shown_.series(0), candidates);
    addPeaksOf(shown_.series(1), candidates);
    painter->setFont(font_);
    place(std::move(candidates), QFontMetricsF(font_, painter->device()));
    painter->setPen(Qt::black);
    for (const Label& label : labels_)
        painter->drawText(label.rect, Qt::AlignCenter, label.text);
}
