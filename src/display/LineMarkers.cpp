#include "display/LineMarkers.h"

#include <qcustomplot.h>

#include <QFontMetricsF>

#include <algorithm>

namespace {

// Between a circle and its text, in pixels.
constexpr double TextGap = 6.0;

} // namespace

// The texts stand upright above their circles. Lines closer than a text's height would put their
// texts over each other, so a text moves right of the one before it as far as it needs.
void LineMarkers::show(const std::vector<Marker>& markers) {
    for (QCPAbstractItem* item : items_)
        chart_.removeItem(item);
    items_.clear();
    QFont font = chart_.font();
    font.setPixelSize(11);
    const double textHeight = QFontMetricsF(font).height();
    std::vector<Marker> sorted = markers;
    std::sort(sorted.begin(), sorted.end(), [this](const Marker& a, const Marker& b) {
        return chart_.xAxis->coordToPixel(a.x) < chart_.xAxis->coordToPixel(b.x);
    });
    double nextFree = -1e9;
    for (const Marker& marker : sorted) {
        auto* tracer = new QCPItemTracer(&chart_);
        tracer->setStyle(QCPItemTracer::tsCircle);
        tracer->setSize(7);
        tracer->setPen(QPen(Qt::blue));
        tracer->position->setCoords(marker.x, marker.y);
        const double at = chart_.xAxis->coordToPixel(marker.x);
        const double textCentre = std::max(at, nextFree + textHeight / 2.0);
        nextFree = textCentre + textHeight / 2.0 + 1.0;
        auto* text = new QCPItemText(&chart_);
        text->setFont(font);
        text->setColor(Qt::blue);
        text->setText(marker.text);
        text->setRotation(-90);
        text->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        text->position->setParentAnchor(tracer->position);
        text->position->setType(QCPItemPosition::ptAbsolute);
        text->position->setCoords(textCentre - at, -TextGap);
        items_.push_back(tracer);
        items_.push_back(text);
    }
    chart_.replot(QCustomPlot::rpQueuedReplot);
}
