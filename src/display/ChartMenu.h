#pragma once

#include "display/ShownSeries.h"
#include "processing/ChartPoints.h"

#include <qcustomplot.h>

#include <QMenu>

#include <functional>
#include <optional>

class ChartOverlays;
class PeakLabels;
class QCustomPlot;
class SpectrumChart;

// The chart's context menu, opened with the right mouse button: absorbance and smoothing of what
// is drawn, export and a calibration from a lamp (which the window runs), the left axis fitted to
// the data or back to the program's, overlays of the shown traces, peak labels, the chart as an
// image.
// Every item works on whatever the chart shows: a run, a stopped one, a loaded display file.
class ChartMenu : public QMenu {
    Q_OBJECT
public:
    // The left axis of absorbance: a little below 0 so a baseline shows, up to 3 (0.1 % of the
    // white reference), past which a spectrometer's stray light leaves no meaningful value.
    static constexpr double AbsorbanceMinimum = -0.1;
    static constexpr double AbsorbanceMaximum = 3.0;

    ChartMenu(SpectrumChart& chart, const ChartSeries& series1, const ChartSeries& series2,
              ExactPoints exact = {});

    // Absorbance needs percent of a white reference. Leaving that mode, or a new chart set-up,
    // turns it off with the program's axis back, before the program sets its own.
    void setCorrectedMode(bool corrected);
    // Asked before absorbance is shown: why it cannot be (a white reference without light), or
    // nothing. Without it absorbance is always shown.
    void setAbsorbanceCheck(std::function<std::optional<QString>()> check) {
        absorbanceCheck_ = std::move(check);
    }
    // What the chart draws and the transform that makes it, for the readout and the export.
    const ShownSeries& shown() const { return *shown_; }

    // The bottom axis's units as the program set them. Overlays of the other units would lie
    // at meaningless places, so a change clears them.
    void setWavelengthUnits(bool wavelengths);

    // Saving asks for a file, which the window does.
    QAction* saveImageAction() const { return saveImage_; }
    QAction* exportAction() const { return export_; }
    QAction* calibrateAction() const { return calibrate_; }

signals:
    // Absorbance or smoothing changed what is drawn.
    void shownChanged();
    // Absorbance was asked for and refused, for this reason.
    void absorbanceRefused(const QString& why);

private:
    QAction* addItem(const char* name, const QString& text, const QString& tip);
    void fitLeftAxis();
    void designAxes();
    void addSmoothingMenu();
    void showAbsorbance(bool shown);
    void setSmoothing(std::size_t points);

    // The program's left axis while absorbance replaces it.
    struct LeftAxis {
        QString title;
        QCPRange program, view;
    };

    SpectrumChart& chart_;
    ShownSeries* shown_;
    QAction* absorbance_ = nullptr;
    std::function<std::optional<QString>()> absorbanceCheck_;
    std::optional<LeftAxis> designLeft_;
    QAction* export_ = nullptr;
    QAction* calibrate_ = nullptr;
    ChartOverlays* overlays_;
    PeakLabels* peakLabels_;
    std::optional<bool> wavelengths_;
    QAction* saveImage_ = nullptr;
};

// The left axis's range fitted to the drawn points within the bottom axis's view, NaN and gaps
// left out, with a margin of 5 % of their span on each side; nothing when no point is in view.
std::optional<QCPRange> fittedLeftRange(QCustomPlot& chart);
