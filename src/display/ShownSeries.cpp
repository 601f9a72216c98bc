/*
 * Decides which points the chart draws for the two channels: the session's series as they are, or
 * transformed copies. Each replot first rebuilds the copies from the exact points, or from the
 * series when there are none. setTransform switches the chart's plottables between the originals
 * and the copies, so only one of the two pairs is drawn at a time.
 */
#include "display/ShownSeries.h"

#include "display/SpectrumChart.h"

#include <limits>

ShownSeries::ShownSeries(SpectrumChart& chart, const ChartSeries& series1,
                         const ChartSeries& series2, ExactPoints exact)
    : QObject(&chart), chart_(chart), series1_(series1), series2_(series2),
      exact_(std::move(exact)) {
    // beforeReplot fires ahead of every replot, so the copies are always current when drawn.
    connect(&chart_, &QCustomPlot::beforeReplot, this, &ShownSeries::update);
}

void ShownSeries::setTransform(const ValueTransform& transform) {
    transform_ = transform;
    if (transformed()) {
        update();
        // Filled before the chart gets the pointers, so the first draw never shows empty copies.
        chart_.setShownSeries(&shown1_, &shown2_);
    } else {
        chart_.setShownSeries(&series1_, &series2_);
    }
}

const ChartSeries& ShownSeries::series(int index) const {
    if (transformed())
        return index == 0 ? shown1_ : shown2_;
    return index == 0 ? series1_ : series2_;
}

void ShownSeries::update() {
    if (!transformed())
        return;
    // exact_ is called on every update, so it may hand out different series over time.
    transformInto(exact_ ? exact_(0) : series1_, shown1_);
    transformInto(exact_ ? exact_(1) : series2_, shown2_);
}

// A point not drawn holds no data of its channel; as a gap it stays out of its neighbours'
// averages.
void ShownSeries::transformInto(const ChartSeries& from, ChartSeries& to) const {
    const std::size_t n = std::min({from.x.size(), from.y.size(), from.drawn.size()});
    to.x.assign(from.x.begin(), from.x.begin() + std::ptrdiff_t(n));
    to.drawn.assign(from.drawn.begin(), from.drawn.begin() + std::ptrdiff_t(n));
    to.y.resize(n);
    for (std::size_t k = 0; k < n; ++k)
        to.y[k] = from.drawn[k] ? from.y[k] : std::numeric_limits<double>::quiet_NaN();
    to.y = transformedChannels(to.y, 1, n, transform_);
}
