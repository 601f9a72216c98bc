#pragma once

#include "processing/ChartPoints.h"
#include "processing/SpectrumTransforms.h"

#include <QObject>

class SpectrumChart;

// What the chart draws of the session's two series: the series themselves, or, with absorbance
// or smoothing chosen, transformed copies made once per redraw. The session's points stay as
// measured, so the display and series files keep their values.
class ShownSeries : public QObject {
    Q_OBJECT
public:
    ShownSeries(SpectrumChart& chart, const ChartSeries& series1, const ChartSeries& series2);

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
    ChartSeries shown1_, shown2_;
    ValueTransform transform_;
};
