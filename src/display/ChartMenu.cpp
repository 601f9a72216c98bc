#include "display/ChartMenu.h"

#include "display/ChartImage.h"
#include "display/ChartOverlays.h"
#include "display/PeakLabels.h"
#include "display/SpectrumChart.h"

#include <QTime>

#include <cmath>

namespace {

constexpr double FitMargin = 0.05;
// A flat trace gets a band of this fraction of its value around it, or 1 at zero.
constexpr double FlatMargin = 0.05;

const QString OverlayTip = QStringLiteral(
    "Keeps the shown traces on the chart in grey (at most 8). Overlays are cleared when the x "
    "units change between pixels and nm.");

} // namespace

std::optional<QCPRange> fittedLeftRange(QCustomPlot& chart) {
    const QCPRange view = chart.xAxis->range();
    std::optional<QCPRange> found;
    for (int k = 0; k < chart.plottableCount(); ++k) {
        QCPAbstractPlottable* plottable = chart.plottable(k);
        if (!plottable->visible())
            continue;
        bool any = false;
        const QCPRange range = plottable->getValueRange(any, QCP::sdBoth, view);
        if (!any || !std::isfinite(range.lower) || !std::isfinite(range.upper))
            continue;
        if (found)
            found->expand(range);
        else
            found = range;
    }
    if (!found)
        return std::nullopt;
    const double span = found->size();
    const double margin = span > 0.0
                              ? span * FitMargin
                              : (found->lower != 0.0 ? std::abs(found->lower) * FlatMargin : 1.0);
    return QCPRange(found->lower - margin, found->upper + margin);
}

ChartMenu::ChartMenu(SpectrumChart& chart, const ChartSeries& series1, const ChartSeries& series2)
    : QMenu(&chart), chart_(chart), overlays_(new ChartOverlays(chart, series1, series2)),
      peakLabels_(new PeakLabels(chart, series1, series2)) {
    setObjectName("ChartMenu");
    setToolTipsVisible(true);

    // Later items go first, above the axes.
    connect(addItem("FitYAction", "Fit y to the data", "Fits the left axis to the points shown"),
            &QAction::triggered, this, &ChartMenu::fitLeftAxis);
    connect(addItem("DesignAxesAction", "Design axes", "Back to the axes the program set"),
            &QAction::triggered, this, &ChartMenu::designAxes);
    addSeparator();
    connect(addItem("KeepOverlayAction", "Keep as overlay", OverlayTip), &QAction::triggered, this,
            [this] { overlays_->keep(QTime::currentTime().toString("hh:mm:ss")); });
    QAction* clear = addItem("ClearOverlaysAction", "Clear overlays", OverlayTip);
    clear->setEnabled(false);
    connect(clear, &QAction::triggered, overlays_, &ChartOverlays::clear);
    connect(overlays_, &ChartOverlays::countChanged, clear,
            [clear](std::size_t count) { clear->setEnabled(count > 0); });
    addSeparator();
    QAction* label = addItem("LabelPeaksAction", "Label peaks",
                             "Marks the peaks that stand out with their x value");
    label->setCheckable(true);
    connect(label, &QAction::toggled, peakLabels_, &PeakLabels::setShown);
    addSeparator();
    connect(addItem("CopyImageAction", "Copy image", "Copies the chart as a picture"),
            &QAction::triggered, this, [this] { copyChartImage(chart_); });
    saveImage_ =
        addItem("SaveImageAction", "Save image...", "Saves the chart as a PNG, SVG or PDF file");

    chart_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&chart_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup(chart_.mapToGlobal(pos)); });
}

QAction* ChartMenu::addItem(const char* name, const QString& text, const QString& tip) {
    QAction* action = addAction(text);
    action->setObjectName(name);
    action->setToolTip(tip);
    action->setStatusTip(tip);
    return action;
}

void ChartMenu::setWavelengthUnits(bool wavelengths) {
    if (wavelengths_ && *wavelengths_ != wavelengths)
        overlays_->clear();
    wavelengths_ = wavelengths;
    peakLabels_->setWavelengthUnits(wavelengths);
}

void ChartMenu::fitLeftAxis() {
    if (const std::optional<QCPRange> range = fittedLeftRange(chart_)) {
        chart_.yAxis->setRange(*range);
        chart_.replot();
    }
}

void ChartMenu::designAxes() {
    chart_.undoZoom();
    chart_.replot();
}
