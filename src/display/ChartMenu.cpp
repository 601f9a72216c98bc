#include "display/ChartMenu.h"

#include "display/ChartImage.h"
#include "display/ChartOverlays.h"
#include "display/PeakLabels.h"
#include "display/SpectrumChart.h"

#include <QActionGroup>
#include <QTime>

#include <cmath>

namespace {

constexpr double FitMargin = 0.05;
// A flat trace gets a band of this fraction of its value around it, or 1 at zero.
constexpr double FlatMargin = 0.05;

const QString OverlayTip = QStringLiteral(
    "Keeps the shown traces on the chart in grey (at most 8). Overlays are cleared when the x "
    "units change between pixels and nm.");

const QString AbsorbanceTip =
    QStringLiteral("Shows the absorbance -log10(T / 100) of the percent values; no value where "
                   "T <= 0");
const QString NoAbsorbanceTip = QStringLiteral(
    "Absorbance needs the corrected mode: save dark and white references, then Corrected");
const QString SmoothingTip = QStringLiteral(
    "A moving average of what is shown and exported; the display and series files keep the "
    "measured values");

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

ChartMenu::ChartMenu(SpectrumChart& chart, const ChartSeries& series1, const ChartSeries& series2,
                     ExactPoints exact)
    : QMenu(&chart), chart_(chart),
      shown_(new ShownSeries(chart, series1, series2, std::move(exact))),
      overlays_(new ChartOverlays(chart, *shown_)), peakLabels_(new PeakLabels(chart, *shown_)) {
    setObjectName("ChartMenu");
    setToolTipsVisible(true);

    absorbance_ = addItem("AbsorbanceAction", "Absorbance", NoAbsorbanceTip);
    absorbance_->setCheckable(true);
    absorbance_->setEnabled(false);
    connect(absorbance_, &QAction::toggled, this, &ChartMenu::showAbsorbance);
    addSmoothingMenu();
    export_ = addItem("ExportAction", "Export...",
                      "Saves what is shown as a CSV or JCAMP-DX file with the measurement's "
                      "settings");
    calibrate_ = addItem("CalibrateLampAction", "Calibrate from lamp...",
                         "Finds the lines of a lamp in the counts shown and makes a wavelength "
                         "calibration of them");
    addSeparator();
    // Later items go first, above the axes.
    connect(addItem("FitYAction", "Fit y to the data", "Fits the left axis to the points shown"),
            &QAction::triggered, this, &ChartMenu::fitLeftAxis);
    connect(addItem("DesignAxesAction", "Design axes", "Back to the axes the program set"),
            &QAction::triggered, this, &ChartMenu::designAxes);
    addSeparator();
    connect(addItem("KeepOverlayAction", "Keep as overlay", OverlayTip), &QAction::triggered, this,
            [this] {
                shown_->update();
                overlays_->keep(QTime::currentTime().toString("hh:mm:ss"));
            });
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

void ChartMenu::addSmoothingMenu() {
    QMenu* menu = addMenu("Smoothing");
    menu->setObjectName("SmoothingMenu");
    menu->setToolTipsVisible(true);
    menu->menuAction()->setToolTip(SmoothingTip);
    menu->menuAction()->setStatusTip(SmoothingTip);
    auto* group = new QActionGroup(menu);
    for (const std::size_t points : {1, 3, 5, 9, 15, 25}) {
        QAction* action = menu->addAction(points == 1 ? QStringLiteral("Off")
                                                      : QStringLiteral("%1 points").arg(points));
        action->setObjectName(QStringLiteral("Smoothing%1Action").arg(points));
        action->setStatusTip(SmoothingTip);
        action->setCheckable(true);
        action->setChecked(points == 1);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, points] { setSmoothing(points); });
    }
}

void ChartMenu::setCorrectedMode(bool corrected) {
    absorbance_->setChecked(false);
    absorbance_->setEnabled(corrected);
    const QString tip = corrected ? AbsorbanceTip : NoAbsorbanceTip;
    absorbance_->setToolTip(tip);
    absorbance_->setStatusTip(tip);
}

void ChartMenu::showAbsorbance(bool shown) {
    if (shown && absorbanceCheck_)
        if (const auto why = absorbanceCheck_()) {
            const QSignalBlocker quiet(absorbance_);
            absorbance_->setChecked(false);
            emit absorbanceRefused(*why);
            return;
        }
    ValueTransform transform = shown_->transform();
    transform.absorbance = shown;
    shown_->setTransform(transform);
    if (shown) {
        designLeft_ =
            LeftAxis{chart_.leftTitle(), QCPRange(chart_.leftMinimum(), chart_.leftMaximum()),
                     chart_.yAxis->range()};
        chart_.setLeftRange(AbsorbanceMinimum, AbsorbanceMaximum);
        chart_.setLeftTitle("Absorbance");
    } else if (designLeft_) {
        chart_.setLeftRange(designLeft_->program.lower, designLeft_->program.upper);
        chart_.yAxis->setRange(designLeft_->view);
        chart_.setLeftTitle(designLeft_->title);
        designLeft_.reset();
    }
    chart_.replot();
    emit shownChanged();
}

void ChartMenu::setSmoothing(std::size_t points) {
    ValueTransform transform = shown_->transform();
    transform.smoothing = points;
    shown_->setTransform(transform);
    chart_.replot();
    emit shownChanged();
}

void ChartMenu::setWavelengthUnits(bool wavelengths) {
    if (wavelengths_ && *wavelengths_ != wavelengths)
        overlays_->clear();
    wavelengths_ = wavelengths;
    peakLabels_->setWavelengthUnits(wavelengths);
}

void ChartMenu::fitLeftAxis() {
    shown_->update();
    if (const std::optional<QCPRange> range = fittedLeftRange(chart_)) {
        chart_.yAxis->setRange(*range);
        chart_.replot();
    }
}

void ChartMenu::designAxes() {
    chart_.undoZoom();
    chart_.replot();
}
