/*
 * Tests a chart widget that draws two point series, run under gtest with one shared Qt
 * application. The fixture builds the chart over two series, gives both axes a 0–100 range,
 * appends 102 points to each series and colours them green and red. Most tests then fill in
 * coordinates, mark a prefix of points as drawn, and render to an image to look for a colour near
 * chart coordinates. Mouse helpers send synthetic events straight to the widget to drive zoom and
 * undo. A parameterised suite counts replots while the window is hidden or minimised.
 */
#include "display/SpectrumChart.h"
#include "display/DrawnLines.h"
#include "support/QtApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <string>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    // Runs once before any test, so every QWidget in the tests is created after the application
    // object exists.
    void SetUp() override { qtApp(); }
};

// gtest takes ownership of the environment; the returned pointer is kept only to force
// registration at static-initialisation time.
[[maybe_unused]] const ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);

class SpectrumChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        chart = std::make_unique<SpectrumChart>(series1, series2);
        chart->resize(800, 600);
        chart->show();
        chart->setBottomRange(0.0, 100.0);
        chart->setLeftRange(0.0, 100.0);
        series1.appendPoints(102);
        series2.appendPoints(102);
        chart->setSeriesColor(0, Green);
        chart->setSeriesColor(1, Red);
    }

    // Whether a pixel of colour lies within 2 pixels of the chart point (x, y).
    bool colourNear(const QImage& image, double x, double y, const QColor& colour) const {
        // Rounds to the nearest pixel, then scans a 5×5 window around it; valid() skips positions
        // that fall off the image near its edges.
        const int px = static_cast<int>(std::lround(chart->xAxis->coordToPixel(x)));
        const int py = static_cast<int>(std::lround(chart->yAxis->coordToPixel(y)));
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                if (image.valid(px + dx, py + dy) &&
                    image.pixelColor(px + dx, py + dy).rgb() == colour.rgb())
                    return true;
        return false;
    }

    QImage render() {
        chart->replot();
        return chart->toPixmap().toImage();
    }

    void sendMouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        // The fourth argument is the button that caused the event, so moves pass NoButton; the
        // fifth is the buttons held, which is LeftButton until the release.
        QMouseEvent event(type, QPointF(pos), QPointF(chart->mapToGlobal(pos)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(chart.get(), &event);
    }

    void drag(QPoint from, QPoint to) {
        sendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        // An intermediate move at the midpoint gives the chart a drag path rather than a jump from
        // press to release.
        sendMouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        sendMouse(QEvent::MouseMove, to, Qt::LeftButton);
        sendMouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    QPoint at(double x, double y) const {
        // Truncates rather than rounds, unlike colourNear; the drag assertions allow a tolerance
        // of one unit for this.
        return QPoint(static_cast<int>(chart->xAxis->coordToPixel(x)),
                      static_cast<int>(chart->yAxis->coordToPixel(y)));
    }

    // Declared before chart, so the chart is destroyed before the series it was built over.
    ChartSeries series1, series2;
    std::unique_ptr<SpectrumChart> chart;
};

TEST_F(SpectrumChartTest, DrawsBothSeriesInTheirColours) {
    // Fills points 0 to 100, so 101 of the 102 appended points; only these are marked as drawn.
    for (int k = 0; k <= 100; ++k) {
        series1.x[k] = k;
        series1.y[k] = 30.0;
        series2.x[k] = k;
        series2.y[k] = 70.0;
    }
    series1.drawFirst(101);
    series2.drawFirst(101);
    const QImage image = render();
    EXPECT_TRUE(colourNear(image, 50.0, 30.0, Green));
    EXPECT_TRUE(colourNear(image, 50.0, 70.0, Red));
    // y = 50 lies midway between the two lines, so no green is expected there.
    EXPECT_FALSE(colourNear(image, 50.0, 50.0, Green));
}

// A point that is not drawn ends the line; the next drawn point starts a new one.
TEST_F(SpectrumChartTest, LineBreaksAtPointsNotDrawn) {
    // The left edge moves to x = 40, so the undrawn point at x = 0 is off the plot. A segment from
    // (60, 50) to (0, 0) would cross (48, 40), since 12 units left of 60 drops 10 units in y; that
    // probe must stay empty.
    chart->setBottomRange(40.0, 100.0);
    const double xs[] = {50.0, 60.0, 0.0, 70.0, 80.0};
    for (int k = 0; k < 5; ++k) {
        series1.x[k] = xs[k];
        series1.y[k] = 50.0;
    }
    series1.drawFirst(5);
    // Point 2 (0, 0) is not drawn: no segment down to it, none from 60 straight to 70 either.
    series1.drawn[2] = false;
    const QImage image = render();
    EXPECT_TRUE(colourNear(image, 55.0, 50.0, Green));
    EXPECT_TRUE(colourNear(image, 75.0, 50.0, Green));
    EXPECT_FALSE(colourNear(image, 48.0, 40.0, Green));
    EXPECT_FALSE(colourNear(image, 65.0, 50.0, Green));
    const auto lines = DrawnLines(*chart);
    // Expected lines: {50, 60} and {70, 80}.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points.size(), 2);
    EXPECT_EQ(lines[1].points.size(), 2);
}

// Appended points are not drawn until they are marked, so a fresh set-up draws nothing.
TEST_F(SpectrumChartTest, FreshPointsDrawNothing) {
    // All 102 points were appended in SetUp, but none has been marked as drawn yet.
    EXPECT_TRUE(DrawnLines(*chart).empty());
    series1.drawFirst(102);
    EXPECT_FALSE(DrawnLines(*chart).empty());
}

// Far more points than pixel columns: a one-point spike still shows.
TEST_F(SpectrumChartTest, DensePointsKeepTheirExtremes) {
    // Adds to the 102 points already in the series; n is read back afterwards so that every point
    // gets coordinates.
    series1.appendPoints(200000);
    const std::size_t n = series1.size();
    for (std::size_t i = 0; i < n; ++i) {
        series1.x[i] = 100.0 * static_cast<double>(i) / static_cast<double>(n);
        series1.y[i] = 10.0;
    }
    // One point near x = 50 reaches y = 90; the check at y = 85 needs its vertical extent to
    // survive when many points share a pixel column.
    series1.y[n / 2] = 90.0;
    series1.drawFirst(n);
    const QImage image = render();
    EXPECT_TRUE(colourNear(image, 50.0, 85.0, Green));
    EXPECT_TRUE(colourNear(image, 20.0, 10.0, Green));
}

TEST_F(SpectrumChartTest, ProgramRangesAreKeptThroughSeparateSetters) {
    // The new maximum of 100 is below the old minimum of 500; the final range must still be
    // exactly 50 to 100.
    chart->setBottomRange(500.0, 900.0);
    chart->setBottomMaximum(100.0);
    chart->setBottomMinimum(50.0);
    EXPECT_EQ(chart->xAxis->range().lower, 50.0);
    EXPECT_EQ(chart->xAxis->range().upper, 100.0);
    EXPECT_EQ(chart->bottomMinimum(), 50.0);
    EXPECT_EQ(chart->bottomMaximum(), 100.0);
}

TEST_F(SpectrumChartTest, ZoomAndUndoByDoubleClickOrUpLeftDrag) {
    chart->replot();
    // A down-right drag zooms to the dragged box. bottomMaximum stays 100, so zooming does not
    // change the range set by the program.
    drag(at(20, 80), at(60, 20));
    EXPECT_NEAR(chart->xAxis->range().lower, 20.0, 1.0);
    EXPECT_NEAR(chart->xAxis->range().upper, 60.0, 1.0);
    EXPECT_NEAR(chart->yAxis->range().upper, 80.0, 1.0);
    EXPECT_EQ(chart->bottomMaximum(), 100.0);

    // A double-click restores the ranges set by the program.
    sendMouse(QEvent::MouseButtonDblClick, at(30, 30), Qt::LeftButton);
    EXPECT_EQ(chart->xAxis->range(), QCPRange(0.0, 100.0));
    EXPECT_EQ(chart->yAxis->range(), QCPRange(0.0, 100.0));

    chart->replot();
    drag(at(20, 80), at(60, 20));
    // Replotting after the zoom makes at() map through the zoomed axes, so the up-left drag below
    // is placed inside the current view and undoes the zoom.
    chart->replot();
    ASSERT_NE(chart->xAxis->range(), QCPRange(0.0, 100.0));
    drag(at(50, 30), at(30, 50));
    EXPECT_EQ(chart->xAxis->range(), QCPRange(0.0, 100.0));
    EXPECT_EQ(chart->yAxis->range(), QCPRange(0.0, 100.0));
}

TEST_F(SpectrumChartTest, AxisXAtExtendsBeyondThePlot) {
    chart->replot();
    const QRect plot = chart->axisRect()->rect();
    EXPECT_NEAR(chart->axisXAt(QPoint(plot.left(), 0)), 0.0, 0.5);
    // plot.right() is left + width − 1, so one pixel past it maps to the upper end, 100. Points
    // outside the plot extrapolate past 0 and 100.
    EXPECT_NEAR(chart->axisXAt(QPoint(plot.right() + 1, 0)), 100.0, 0.5);
    EXPECT_LT(chart->axisXAt(QPoint(plot.left() - 50, 0)), 0.0);
    EXPECT_GT(chart->axisXAt(QPoint(plot.right() + 50, 0)), 100.0);
}

TEST_F(SpectrumChartTest, MouseMovesAreSignalled) {
    int moves = 0;
    QObject::connect(chart.get(), &SpectrumChart::mouseMovedOverChart, [&moves] { ++moves; });
    sendMouse(QEvent::MouseMove, QPoint(100, 100), Qt::NoButton);
    sendMouse(QEvent::MouseMove, QPoint(120, 100), Qt::NoButton);
    EXPECT_EQ(moves, 2);
}

TEST_F(SpectrumChartTest, PageRenderingStaysWithinPrintMargins) {
    for (int k = 0; k <= 100; ++k) {
        series1.x[k] = k;
        series1.y[k] = 50.0;
    }
    series1.drawFirst(101);
    // For this 1000×1400 page the expected print area is a 700-pixel square: 150 pixels on each
    // side and 350 above and below.
    QImage page(1000, 1400, QImage::Format_ARGB32);
    page.fill(Qt::white);
    {
        QCPPainter painter(&page);
        chart->paintPage(painter, page.rect(), 1.0);
    }
    const QRect area = SpectrumChart::printArea(page.rect());
    EXPECT_EQ(area, QRect(150, 350, 700, 700));
    int insideNonWhite = 0;
    int outsideNonWhite = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixel(x, y) != qRgb(255, 255, 255))
                ++(area.contains(x, y) ? insideNonWhite : outsideNonWhite);
    EXPECT_GT(insideNonWhite, 1000);
    EXPECT_EQ(outsideNonWhite, 0);

    // The screen layout is back for coordinate conversion.
    const QRect plot = chart->axisRect()->rect();
    EXPECT_NEAR(chart->axisXAt(QPoint(plot.left(), 0)), 0.0, 0.5);
    EXPECT_LT(plot.width(), 800);
    EXPECT_GT(plot.width(), 500);
}

TEST_F(SpectrumChartTest, PrintsToPdf) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("chart.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    chart->printChart(printer);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // "%PDF" is the header every PDF file starts with; the size check rules out an empty document.
    EXPECT_TRUE(file.read(4) == "%PDF");
    EXPECT_GT(file.size(), 1000);
}

// How the chart is out of sight, and how it comes back.
struct UnseenCase {
    const char* name;
    std::function<void(SpectrumChart&)> hide;
    std::function<void(SpectrumChart&)> show;
};

class ChartOutOfSight : public SpectrumChartTest, public ::testing::WithParamInterface<UnseenCase> {
protected:
    // Redraws within the next frames.
    int replotsWithin(int ms) {
        // Processes events for ms milliseconds and counts afterReplot signals. The connection is
        // removed before returning, so the lambda never outlives replots.
        int replots = 0;
        const auto counting =
            QObject::connect(chart.get(), &QCustomPlot::afterReplot, [&replots] { ++replots; });
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(counting);
        return replots;
    }
};

TEST_P(ChartOutOfSight, RedrawsNothingUnseenAndOnceWhenSeenAgain) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
    // Drains any replots left over from showing the window, so later counts start from zero.
    replotsWithin(50);
    GetParam().hide(*chart);
    for (int k = 0; k < 5; ++k)
        chart->refresh();
    // While the chart cannot be seen, none of the five refresh requests may replot; showing it
    // again must give exactly one replot.
    EXPECT_EQ(replotsWithin(100), 0);
    GetParam().show(*chart);
    EXPECT_EQ(replotsWithin(100), 1);
    // Asked many times within one frame: drawn once.
    for (int k = 0; k < 5; ++k)
        chart->refresh();
    EXPECT_EQ(replotsWithin(100), 1);
}

// The name generator turns each case's name into the test-name suffix, such as .../Hidden and
// .../Minimised.
INSTANTIATE_TEST_SUITE_P(Ways, ChartOutOfSight,
                         ::testing::Values(UnseenCase{"Hidden", [](SpectrumChart& c) { c.hide(); },
                                                      [](SpectrumChart& c) { c.show(); }},
                                           UnseenCase{"Minimised",
                                                      [](SpectrumChart& c) { c.showMinimized(); },
                                                      [](SpectrumChart& c) { c.showNormal(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
