#pragma once

#include "display/ShownSeries.h"

#include <QObject>
#include <QString>

#include <deque>
#include <vector>

class QCPGraph;
class QCustomPlot;

// Copies of the shown traces that stay on the chart in grey, the newest darkest, each named in
// the legend by the time it was kept. They follow neither later data nor the axes' units.
class ChartOverlays : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t MaximumCount = 8;

    ChartOverlays(QCustomPlot& chart, const ShownSeries& shown);

    // Keeps the drawn points of both series under the name given; the oldest overlay goes
    // beyond MaximumCount. Nothing is kept when no point is drawn.
    void keep(const QString& name);
    void clear();
    std::size_t count() const { return overlays_.size(); }

signals:
    void countChanged(std::size_t count);

private:
    QCPGraph* copyOf(const ChartSeries& series);
    void removeOldest();
    void recolour();

    QCustomPlot& chart_;
    const ShownSeries& shown_;
    // One entry per keep: the graphs of the channels that had points, the first in the legend.
    std::deque<std::vector<QCPGraph*>> overlays_;
};
