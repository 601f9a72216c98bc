#pragma once

#include "processing/ChartPoints.h"

#include <qcustomplot.h>

#include <QMenu>

#include <optional>

class ChartOverlays;
class PeakLabels;
class QCustomPlot;
class SpectrumChart;

// The chart's context menu, opened with the right mouse button: the left axis fitted to the data
// or back to the program's, overlays of the shown traces, peak labels, the chart as an image.
// Every item works on whatever the chart shows: a run, a stopped one, a loaded display file.
class ChartMenu : public QMenu {
    Q_OBJECT
public:
    ChartMenu(SpectrumChart& chart, const ChartSeries& series1, const ChartSeries& series2);

    // The bottom axis's units as the program set them. Overlays of the other units would lie
    // at meaningless places, so a change clears them.
    void setWavelengthUnits(bool wavelengths);

    // Saving asks for a file, which the window does.
    QAction* saveImageAction() const { return saveImage_; }

private:
    QAction* addItem(const char* name, const QString& text, const QString& tip);
    void fitLeftAxis();
    void designAxes();

    SpectrumChart& chart_;
    ChartOverlays* overlays_;
    PeakLabels* peakLabels_;
    std::optional<bool> wavelengths_;
    QAction* saveImage_ = nullptr;
};

// The left axis's range fitted to the drawn points within the bottom axis's view, NaN and gaps
// left out, with a margin of 5 % of their span on each side; nothing when no point is in view.
std::optional<QCPRange> fittedLeftRange(QCustomPlot& chart);
