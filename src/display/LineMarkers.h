#pragma once

#include <QString>

#include <vector>

class QCPAbstractItem;
class QCustomPlot;

// Points of the chart marked with a text above them, such as a lamp's lines with their
// wavelengths.
class LineMarkers {
public:
    struct Marker {
        double x = 0.0;
        double y = 0.0;
        QString text;
    };

    explicit LineMarkers(QCustomPlot& chart) : chart_(chart) {}

    // Replaces the markers shown; an empty list takes them away.
    void show(const std::vector<Marker>& markers);
    std::size_t count() const { return items_.size() / 2; }

private:
    QCustomPlot& chart_;
    std::vector<QCPAbstractItem*> items_;
};
