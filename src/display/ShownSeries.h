#pragma once

#include "processing/ChartPoints.h"
#include "processing/SpectrumTransforms.h"

#include <QObject>

#include <functional>

class SpectrumChart;

// Channel 1 (index 0) or 2 as the points of the exact values, which the transforms work on
// where the program's own points are rounded.
using ExactPoints = std::function<const ChartSeries&(int)>;

// What the chart draws of the session's two series: the series themselves, or, with absorbance
// or smoothing chosen, transformed copies of the exact points made once per redraw. The
// session's points stay as measured, so the display and series files keep their values.
class ShownSeries : public QObject {
    Q_OBJECT
public:
    // Without exact points the transforms work on the series themselves.
    ShownSeries(SpectrumChart& chart, const ChartSeries& series1, const ChartSeries& series2,
                ExactPoints exact = {});

    void setTransform(const ValueTransform& transform);
    const ValueTransform& transform() const { return transform_; }
    bool transformed() const { return transform_.absorbance || transform_.smoothing > 1; }

    // Channel 1 (index 0) or 2 as drawn.
    const ChartSeries& series(int index) const;
    // The copies made again from the session's points, when there are any; a redraw does this
    // by itself.
    void update();

private:
    void transformInto(const ChartSeries& from, ChartSeries& to) const;

    SpectrumChart& chart_;
    const ChartSeries& series1_;
    const ChartSeries& series2_;
    ExactPoints exact_;
    ChartSeries shown1_, shown2_;
    ValueTransform transform_;
};
