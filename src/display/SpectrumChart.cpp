/*
 * Sets up a spectrum chart on QCustomPlot: a gradient background, a title row above the axis
 * rectangle, and two series plottables. The ranges the program gives are stored apart from the
 * axes, so a zoom can always be undone back to them. refresh() holds redraws to at most one per
 * screen frame and puts them off while the chart cannot be seen. Printing lays the chart out for
 * the page at screen proportions and then restores the screen layout. The mouse handlers limit
 * rectangle zooming to the left button and turn a backward drag or a double click into undoing the
 * zoom.
 */
#include "display/SpectrumChart.h"

#include <QScreen>
#include <QTimer>

#include "display/ChartParts.h"

#include <QFont>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPrinter>

#include <cmath>
#include <utility>

namespace {

// Pixel sizes keep the on-screen texts the same size whatever the screen's DPI; PointFont serves
// the titles the user sizes in points.
QFont PixelFont(const QFont& base, int pixels) {
    QFont font(base);
    font.setPixelSize(pixels);
    return font;
}

QFont PointFont(const QFont& base, int points) {
    QFont font(base);
    font.setPointSize(points);
    return font;
}

// Any count of a 16-bit detector fits until the set-up chooses the maximum for the resolution.
constexpr double InitialLeftMaximum = 65550.0;
// Fraction of the viewport left empty on each side by updateLayout; an 800-pixel-wide chart gets
// 16-pixel side margins.
constexpr double OuterMarginFraction = 0.02;

} // namespace

SpectrumChart::SpectrumChart(const ChartSeries& series1, const ChartSeries& series2,
                             QWidget* parent)
    : QCustomPlot(parent) {
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);

    QLinearGradient gradient(0.0, 0.0, 0.0, 1.0);
    // In object mode the gradient's 0..1 span covers the background's own height, so it stretches
    // with the widget.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0.0, QColor(192, 192, 192));
    gradient.setColorAt(0.53, Qt::white);
    gradient.setColorAt(1.0, QColor(128, 128, 128));
    setBackground(QBrush(gradient));

    // The new row 0 takes the title, moving the axis rectangle down to row 1.
    plotLayout()->insertRow(0);
    auto* title =
        new QCPTextElement(this, QStringLiteral("Corvane Devices"), PixelFont(font(), 16));
    title->setTextColor(Qt::white);
    plotLayout()->addElement(0, 0, title);
    // Without this the layout would work out its own margins and override those set in
    // updateLayout.
    plotLayout()->setAutoMargins(QCP::msNone);

    // Kept as members so the tick setters below can change them after they are attached to the
    // axes.
    m_leftTicker = QSharedPointer<ChartTicker>::create();
    m_leftTicker->setMinorTicks(10);
    m_bottomTicker = QSharedPointer<ChartTicker>::create();
    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->setVisible(true);
        axis->setTickLabelFont(PixelFont(font(), 13));
        axis->setLabelFont(PixelFont(font(), 16));
    }
    yAxis->setTicker(m_leftTicker);
    yAxis->setLabelPadding(11);
    xAxis->setTicker(m_bottomTicker);

    m_plot0 = new SeriesPlottable(xAxis, yAxis, series1);
    m_plot0->setName(QStringLiteral("PlotValues1"));
    m_plot0->setPen(QPen(Qt::red));
    m_plot1 = new SeriesPlottable(xAxis, yAxis, series2);
    m_plot1->setPen(QPen(Qt::green));

    // These become the program's ranges; undoZoom puts them on the axes.
    m_bottomRange = QCPRange(0.0, 1.0);
    m_leftRange = QCPRange(0.0, InitialLeftMaximum);
    undoZoom();

    // Only the program moves the axes; the user zooms with a red rectangle.
    setInteractions(QCP::Interactions());
    // The axes the selection rectangle zooms, the only zooming left to the user.
    axisRect()->setRangeZoomAxes(xAxis, yAxis);
    setSelectionRectMode(QCP::srmZoom);
    selectionRect()->setPen(QPen(Qt::red));
    selectionRect()->setBrush(Qt::NoBrush);
}

SeriesPlottable* SpectrumChart::plottable(int index) const {
    if (index == 0)
        return m_plot0;
    if (index == 1)
        return m_plot1;
    // No plottable for any other index, so setSeriesColor then does nothing.
    return nullptr;
}

void SpectrumChart::setSeriesColor(int index, const QColor& color) {
    if (SeriesPlottable* p = plottable(index))
        p->setPen(QPen(color));
}

void SpectrumChart::setShownSeries(const ChartSeries* series1, const ChartSeries* series2) {
    // Both pointers are dereferenced, so neither may be null.
    m_plot0->setSeries(*series1);
    m_plot1->setSeries(*series2);
}

void SpectrumChart::setBottomRange(double minimum, double maximum) {
    m_bottomRange.lower = minimum;
    m_bottomRange.upper = maximum;
    xAxis->setRange(minimum, maximum);
}

// The minimum and the maximum are set one at a time, so each setter applies the pair as the
// program last gave it; an inverted pair in between does not survive the second call.
void SpectrumChart::setBottomMinimum(double minimum) {
    setBottomRange(minimum, m_bottomRange.upper);
}

void SpectrumChart::setBottomMaximum(double maximum) {
    setBottomRange(m_bottomRange.lower, maximum);
}

void SpectrumChart::setLeftRange(double minimum, double maximum) {
    m_leftRange.lower = minimum;
    m_leftRange.upper = maximum;
    yAxis->setRange(minimum, maximum);
}

void SpectrumChart::setLeftMinimum(double minimum) {
    setLeftRange(minimum, m_leftRange.upper);
}

void SpectrumChart::setLeftMaximum(double maximum) {
    setLeftRange(m_leftRange.lower, maximum);
}

// Goes back to the stored ranges whatever the axes show now, which also applies the stored ranges
// after a zoom.
void SpectrumChart::undoZoom() {
    xAxis->setRange(m_bottomRange.lower, m_bottomRange.upper);
    yAxis->setRange(m_leftRange.lower, m_leftRange.upper);
}

void SpectrumChart::setLeftTitle(const QString& title) {
    yAxis->setLabel(title);
}

QString SpectrumChart::leftTitle() const {
    return yAxis->label();
}

void SpectrumChart::setLeftTitleFontSize(int points) {
    yAxis->setLabelFont(PointFont(yAxis->labelFont(), points));
}

void SpectrumChart::setBottomTitle(const QString& title) {
    xAxis->setLabel(title);
}

void SpectrumChart::setBottomTitleFontSize(int points) {
    xAxis->setLabelFont(PointFont(xAxis->labelFont(), points));
}

void SpectrumChart::setLeftMinorTicks(int count) {
    m_leftTicker->setMinorTicks(count);
}

void SpectrumChart::setBottomMinorTicks(int count) {
    m_bottomTicker->setMinorTicks(count);
}

void SpectrumChart::setLeftIncrement(double increment) {
    m_leftTicker->setIncrement(increment);
}

bool SpectrumChart::unseen() const {
    // window() is the top-level window, whose minimised state also hides this chart.
    return !isVisible() || window()->isMinimized();
}

void SpectrumChart::refresh() {
    if (unseen()) {
        m_refreshUnseen = true;
        return;
    }
    // A redraw already waiting covers this request too, so repeated calls make only one replot.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // An unknown rate counts as 60 Hz. Then frame = 16 ms; if the last replot began 5 ms ago the
    // wait is 11 ms, and after 16 ms or more, or before any replot, it is 0. The cast truncates,
    // so 144 Hz gives 6 ms.
    const double rate = screen() && screen()->refreshRate() > 0 ? screen()->refreshRate() : 60.0;
    const auto frame = static_cast<qint64>(1000.0 / rate);
    const qint64 wait =
        m_sinceReplot.isValid() ? std::max<qint64>(0, frame - m_sinceReplot.elapsed()) : 0;
    // The chart may have been hidden or minimised while the timer ran, so visibility is checked
    // again before drawing.
    QTimer::singleShot(wait, this, [this] {
        m_refreshPending = false;
        if (unseen()) {
            m_refreshUnseen = true;
            return;
        }
        // Timed from the start of the replot, so the next frame's wait counts from there.
        m_sinceReplot.start();
        replot();
    });
}

void SpectrumChart::showEvent(QShowEvent* event) {
    QCustomPlot::showEvent(event);
    // The window's state changes (a minimised window restored) reach its top level only.
    window()->installEventFilter(this);
    // Clears the flag and redraws only if a refresh was asked for while hidden.
    if (std::exchange(m_refreshUnseen, false))
        refresh();
}

bool SpectrumChart::eventFilter(QObject* watched, QEvent* event) {
    // Only a state change that leaves the window visible catches up on a missed refresh.
    if (watched == window() && event->type() == QEvent::WindowStateChange && !unseen() &&
        std::exchange(m_refreshUnseen, false))
        refresh();
    return QCustomPlot::eventFilter(watched, event);
}

double SpectrumChart::axisXAt(QPoint chartPos) const {
    return xAxis->pixelToCoord(chartPos.x());
}

QRect SpectrumChart::printArea(const QRect& page) {
    // A page 1000 wide and 800 high gives a 700 × 400 area starting at (150, 200).
    const int left = static_cast<int>(std::lround(page.width() * 0.15));
    const int right = static_cast<int>(std::lround(page.width() * 0.15));
    const int top = static_cast<int>(std::lround(page.height() * 0.25));
    const int bottom = static_cast<int>(std::lround(page.height() * 0.25));
    return page.adjusted(left, top, -right, -bottom);
}

void SpectrumChart::paintPage(QCPPainter& painter, const QRect& page, double deviceScale) {
    const QRect area = printArea(page);
    // !(deviceScale > 0.0) also turns away NaN.
    if (area.isEmpty() || !(deviceScale > 0.0))
        return;
    // The size the chart is laid out at, in screen pixels; a 2800-pixel area at scale 4 lays it
    // out 700 wide. The floor of 1 keeps it from reaching zero.
    const int width = std::max(1, static_cast<int>(std::lround(area.width() / deviceScale)));
    const int height = std::max(1, static_cast<int>(std::lround(area.height() / deviceScale)));
    painter.save();
    painter.setClipRect(area);
    painter.translate(area.topLeft());
    // Scaling by area/size instead of deviceScale makes up for the rounding above, so the chart
    // fills the area exactly.
    painter.scale(static_cast<double>(area.width()) / width,
                  static_cast<double>(area.height()) / height);
    toPainter(&painter, width, height);
    painter.restore();
    // Rendering laid the chart out for the page; the screen needs its own layout back for
    // coordinate conversion before the next redraw.
    updateLayout();
}

void SpectrumChart::printChart(QPrinter& printer) {
    QCPPainter painter;
    if (!painter.begin(&printer))
        return;
    // Vector drawing without pixmap caching, so the print is not built from screen bitmaps.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    // For example, a 600 DPI printer over a 96 DPI screen gives 6.25 device pixels per screen
    // pixel.
    const double scale = static_cast<double>(printer.logicalDpiX()) / logicalDpiX();
    paintPage(painter, QRect(0, 0, printer.width(), printer.height()), scale);
    painter.end();
}

void SpectrumChart::updateLayout() {
    const QRect view = viewport();
    const int horizontal = static_cast<int>(std::lround(view.width() * OuterMarginFraction));
    const int vertical = static_cast<int>(std::lround(view.height() * OuterMarginFraction));
    // Set on every layout, so the margins follow the viewport's size and print layouts get their
    // own.
    plotLayout()->setMargins(QMargins(horizontal, vertical, horizontal, vertical));
    QCustomPlot::updateLayout();
}

// Only the left button zooms; the right one opens the context menu.
void SpectrumChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Accepted without the base class, so no selection rectangle starts for these buttons.
        event->accept();
        return;
    }
    QCustomPlot::mousePressEvent(event);
}

void SpectrumChart::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
}

void SpectrumChart::mouseMoveEvent(QMouseEvent* event) {
    QCustomPlot::mouseMoveEvent(event);
    // Sent after the base class has dealt with the move.
    emit mouseMovedOverChart();
}

void SpectrumChart::mouseDoubleClickEvent(QMouseEvent* event) {
    QCustomPlot::mouseDoubleClickEvent(event);
    // A double click shows the program's ranges again, whatever was zoomed.
    undoZoom();
    replot(QCustomPlot::rpQueuedReplot);
}

// A drag that ends left of or above where it started undoes the zoom instead of zooming.
void SpectrumChart::processRectZoom(QRect rect, QMouseEvent* event) {
    // mMousePressPos is where the press began; a press at (300, 200) released at (250, 260) undoes
    // the zoom because x went down. Without an event the base class zooms.
    if (event && (event->pos().x() < mMousePressPos.x() || event->pos().y() < mMousePressPos.y())) {
        undoZoom();
        replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    QCustomPlot::processRectZoom(rect, event);
}
