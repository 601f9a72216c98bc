#include "display/ChartOverlays.h"

#include <qcustomplot.h>

#include <cmath>
#include <limits>

namespace {

const QString OverlayLayer = QStringLiteral("overlays");

} // namespace

ChartOverlays::ChartOverlays(QCustomPlot& chart, const ShownSeries& shown)
    : QObject(&chart), chart_(chart), shown_(shown) {
    // The live traces stay off the legend, which names the overlays only, and are drawn above
    // them.
    for (int k = 0; k < chart_.plottableCount(); ++k)
        chart_.plottable(k)->removeFromLegend();
    chart_.setAutoAddPlottableToLegend(false);
    chart_.addLayer(OverlayLayer, chart_.layer(QStringLiteral("main")), QCustomPlot::limBelow);
    chart_.legend->setVisible(false);
    chart_.legend->setBrush(QColor(255, 255, 255, 220));
    QFont font = chart_.legend->font();
    font.setPixelSize(12);
    chart_.legend->setFont(font);
}

// The drawn points in index order; a NaN between two runs breaks the line there.
QCPGraph* ChartOverlays::copyOf(const ChartSeries& series) {
    QVector<double> keys, values;
    bool gap = false;
    const std::size_t n = std::min({series.x.size(), series.y.size(), series.drawn.size()});
    for (std::size_t k = 0; k < n; ++k) {
        if (!series.drawn[k] || !std::isfinite(series.x[k]) || !std::isfinite(series.y[k])) {
            gap = !keys.isEmpty();
            continue;
        }
        if (gap) {
            keys.append((keys.last() + series.x[k]) / 2.0);
            values.append(std::numeric_limits<double>::quiet_NaN());
            gap = false;
        }
        keys.append(series.x[k]);
        values.append(series.y[k]);
    }
    if (keys.isEmpty())
        return nullptr;
    QCPGraph* graph = chart_.addGraph(chart_.xAxis, chart_.yAxis);
    graph->setLayer(OverlayLayer);
    graph->setData(keys, values);
    return graph;
}

void ChartOverlays::keep(const QString& name) {
    std::vector<QCPGraph*> graphs;
    for (const ChartSeries* series : {&shown_.series(0), &shown_.series(1)})
        if (QCPGraph* graph = copyOf(*series))
            graphs.push_back(graph);
    if (graphs.empty())
        return;
    graphs.front()->setName(name);
    graphs.front()->addToLegend();
    overlays_.push_back(std::move(graphs));
    while (overlays_.size() > MaximumCount)
        removeOldest();
    recolour();
    chart_.legend->setVisible(true);
    chart_.replot(QCustomPlot::rpQueuedReplot);
    emit countChanged(count());
}

void ChartOverlays::removeOldest() {
    for (QCPGraph* graph : overlays_.front())
        chart_.removeGraph(graph);
    overlays_.pop_front();
}

void ChartOverlays::clear() {
    if (overlays_.empty())
        return;
    while (!overlays_.empty())
        removeOldest();
    chart_.legend->setVisible(false);
    chart_.replot(QCustomPlot::rpQueuedReplot);
    emit countChanged(0);
}

// Greys spread from dark (the newest) to light (the oldest), so each stands apart from the
// others and from the traces' colours.
void ChartOverlays::recolour() {
    constexpr int Darkest = 50;
    constexpr int Lightest = 190;
    const auto n = static_cast<int>(overlays_.size());
    for (int k = 0; k < n; ++k) {
        const int grey = n == 1 ? Darkest : Darkest + (Lightest - Darkest) * (n - 1 - k) / (n - 1);
        for (QCPGraph* graph : overlays_[static_cast<std::size_t>(k)])
            graph->setPen(QPen(QColor(grey, grey, grey)));
    }
}
