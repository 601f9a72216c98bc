#pragma once

#include "display/ShownSeries.h"

#include <qcustomplot.h>

#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

// Marks the peaks of the shown traces with their x value, found afresh at each redraw from the
// points in view, so the labels follow a continuous run at the chart's frame rate. Where two
// labels would overlap, the lower peak's label is left out.
class PeakLabels : public QCPLayerable {
    Q_OBJECT
public:
    struct Label {
        QString text;
        double x = 0.0;
        double y = 0.0;
        // Where the text was drawn, in the chart's pixels.
        QRectF rect;
    };

    PeakLabels(QCustomPlot& chart, const ShownSeries& shown);

    void setShown(bool shown);
    // Nanometres with one decimal, otherwise whole pixel numbers.
    void setWavelengthUnits(bool wavelengths) { wavelengths_ = wavelengths; }
    // The labels of the last redraw.
    const std::vector<Label>& labels() const { return labels_; }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;
    QRect clipRect() const override;

private:
    void addPeaksOf(const ChartSeries& series, std::vector<Label>& candidates) const;
    QString textOf(double x) const;
    void place(std::vector<Label> candidates, const QFontMetricsF& metrics);

    QCustomPlot& chart_;
    const ShownSeries& shown_;
    QFont font_;
    bool wavelengths_ = false;
    std::vector<Label> labels_;
    // Reused between redraws.
    mutable std::vector<double> values_;
};
