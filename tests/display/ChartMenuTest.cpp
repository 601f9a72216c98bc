#include "display/ChartMenu.h"
#include "base/Error.h"
#include "base/NumberText.h"
#include "display/ChartImage.h"
#include "display/DrawnLines.h"
#include "display/PeakLabels.h"
#include "display/SpectrumChart.h"
#include "processing/SpectrumTransforms.h"
#include "support/QtApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

constexpr double Gap = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t Points = 200;

double gaussian(double x, double centre, double height) {
    return height * std::exp(-std::pow((x - centre) / 3.0, 2));
}

// A chart of 200 pixels with its menu, as the window makes it.
class ChartMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        series1.appendPoints(Points);
        series2.appendPoints(Points);
        for (std::size_t k = 0; k < Points; ++k) {
            series1.x[k] = series2.x[k] = static_cast<double>(k);
            series1.y[k] = 100.0 + gaussian(k, 50, 800) + gaussian(k, 120, 400);
            series2.y[k] = 50.0 + gaussian(k, 80, 300);
        }
        series1.drawFirst(Points);
        chart = std::make_unique<SpectrumChart>(series1, series2);
        chart->resize(800, 500);
        chart->show();
        chart->setBottomRange(0.0, Points - 1.0);
        chart->setLeftRange(0.0, 2000.0);
        menu = new ChartMenu(*chart, series1, series2);
        menu->setWavelengthUnits(false);
        chart->replot();
    }

    void trigger(const char* name) { action(name)->trigger(); }
    QAction* action(const char* name) const {
        auto* found = menu->findChild<QAction*>(QString::fromLatin1(name));
        if (!found)
            throw std::logic_error(std::string("no action ") + name);
        return found;
    }
    PeakLabels* peakLabels() const { return chart->findChild<PeakLabels*>("PeakLabels"); }
    const std::vector<PeakLabels::Label>& labels() {
        chart->replot();
        return peakLabels()->labels();
    }
    QStringList legendNames() const {
        QStringList names;
        for (int k = 0; k < chart->legend->itemCount(); ++k)
            if (auto* item = qobject_cast<QCPPlottableLegendItem*>(chart->legend->item(k)))
                names << item->plottable()->name();
        return names;
    }
    // The data of an overlay graph as (x, y) pairs, NaN included.
    std::vector<std::pair<double, double>> dataOf(int graph) const {
        std::vector<std::pair<double, double>> points;
        for (const auto& point : *chart->graph(graph)->data())
            points.emplace_back(point.key, point.value);
        return points;
    }

    ChartSeries series1, series2;
    std::unique_ptr<SpectrumChart> chart;
    ChartMenu* menu = nullptr;
};

TEST_F(ChartMenuTest, ItemsInOrderWithTheirTexts) {
    QStringList texts;
    for (QAction* item : menu->actions())
        texts << (item->isSeparator() ? QString("-") : item->text());
    EXPECT_EQ(texts, QStringList({"Absorbance", "Smoothing", "Export...", "Calibrate from lamp...",
                                  "-", "Fit y to the data", "Design axes", "-", "Keep as overlay",
                                  "Clear overlays", "-", "Label peaks", "-", "Copy image",
                                  "Save image..."}));
    EXPECT_TRUE(action("LabelPeaksAction")->isCheckable());
    EXPECT_TRUE(action("AbsorbanceAction")->isCheckable());

    auto* smoothing = menu->findChild<QMenu*>("SmoothingMenu");
    ASSERT_NE(smoothing, nullptr);
    QStringList choices;
    for (QAction* item : smoothing->actions()) {
        choices << item->text();
        EXPECT_TRUE(item->isCheckable());
        ASSERT_NE(item->actionGroup(), nullptr);
        EXPECT_TRUE(item->actionGroup()->isExclusive());
    }
    EXPECT_EQ(choices,
              QStringList({"Off", "3 points", "5 points", "9 points", "15 points", "25 points"}));
    EXPECT_TRUE(action("Smoothing1Action")->isChecked());
    EXPECT_FALSE(action("ClearOverlaysAction")->isEnabled());
    EXPECT_TRUE(action("KeepOverlayAction")->statusTip().contains("cleared when the x units"));
}

TEST_F(ChartMenuTest, RightButtonOpensTheMenuAndDoesNotZoom) {
    const QPoint inside = chart->axisRect()->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, inside, chart->mapToGlobal(inside), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart.get(), &press);
    const QPoint moved = inside + QPoint(120, 80);
    QMouseEvent move(QEvent::MouseMove, moved, chart->mapToGlobal(moved), Qt::NoButton,
                     Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart.get(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, moved, chart->mapToGlobal(moved),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart.get(), &release);
    QContextMenuEvent context(QContextMenuEvent::Mouse, moved, chart->mapToGlobal(moved));
    QCoreApplication::sendEvent(chart.get(), &context);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(chart->xAxis->range(), QCPRange(0.0, Points - 1.0));
    EXPECT_EQ(chart->yAxis->range(), QCPRange(0.0, 2000.0));
    menu->close();
}

struct FitCase {
    std::string name;
    // Applied to the chart before the fit.
    std::function<void(ChartSeries&, ChartSeries&, SpectrumChart&)> arrange;
    double lower, upper;
};

class FitY : public ChartMenuTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitY, SetsTheLeftAxisToTheShownPointsWithAFivePercentMargin) {
    GetParam().arrange(series1, series2, *chart);
    trigger("FitYAction");
    EXPECT_NEAR(chart->yAxis->range().lower, GetParam().lower, 1e-6);
    EXPECT_NEAR(chart->yAxis->range().upper, GetParam().upper, 1e-6);
    // The program's axes stay as they were, for Design axes.
    trigger("DesignAxesAction");
    EXPECT_EQ(chart->yAxis->range(), QCPRange(0.0, 2000.0));
    EXPECT_EQ(chart->xAxis->range(), QCPRange(0.0, Points - 1.0));
}

void setAll(ChartSeries& series, double value) {
    std::fill(series.y.begin(), series.y.end(), value);
}

INSTANTIATE_TEST_SUITE_P(
    Data, FitY,
    ::testing::Values(FitCase{"OneChannel",
                              [](ChartSeries& s1, ChartSeries&, SpectrumChart&) {
                                  setAll(s1, 100.0);
                                  s1.y[10] = 500.0;
                              },
                              80.0, 520.0},
                      FitCase{"GapsNaNAndUndrawnPointsLeftOut",
                              [](ChartSeries& s1, ChartSeries&, SpectrumChart&) {
                                  setAll(s1, 100.0);
                                  s1.y[10] = 500.0;
                                  s1.y[20] = Gap;
                                  s1.y[30] = 1e9;
                                  s1.drawn[30] = false;
                              },
                              80.0, 520.0},
                      FitCase{"BothChannels",
                              [](ChartSeries& s1, ChartSeries& s2, SpectrumChart&) {
                                  setAll(s1, 100.0);
                                  setAll(s2, 300.0);
                                  s2.drawFirst(Points);
                              },
                              90.0, 310.0},
                      FitCase{"OnlyPointsInTheZoomedView",
                              [](ChartSeries& s1, ChartSeries&, SpectrumChart& chart) {
                                  setAll(s1, 100.0);
                                  s1.y[150] = 900.0;
                                  s1.y[20] = 200.0;
                                  chart.xAxis->setRange(0.0, 100.0);
                              },
                              95.0, 205.0},
                      FitCase{
                          "FlatDataGetsABandAroundIt",
                          [](ChartSeries& s1, ChartSeries&, SpectrumChart&) { setAll(s1, 200.0); },
                          190.0, 210.0}),
    [](const auto& info) { return info.param.name; });

TEST_F(ChartMenuTest, FitYWithNoPointShownLeavesTheAxis) {
    series1.drawFirst(0);
    trigger("FitYAction");
    EXPECT_EQ(chart->yAxis->range(), QCPRange(0.0, 2000.0));
}

TEST_F(ChartMenuTest, KeptOverlayIsAGreyCopyThatIgnoresLaterDataNamedByTheTime) {
    series1.drawn[100] = false;
    trigger("KeepOverlayAction");
    ASSERT_EQ(chart->graphCount(), 1);
    const auto kept = dataOf(0);
    // 199 points and the NaN that breaks the line where a point was not drawn.
    ASSERT_EQ(kept.size(), Points);
    EXPECT_EQ(kept[50], std::make_pair(50.0, series1.y[50]));
    EXPECT_DOUBLE_EQ(kept[100].first, 100.0);
    EXPECT_TRUE(std::isnan(kept[100].second));
    EXPECT_EQ(kept[101], std::make_pair(101.0, series1.y[101]));
    const QColor pen = chart->graph(0)->pen().color();
    EXPECT_TRUE(pen.red() == pen.green() && pen.green() == pen.blue()) << pen.name().toStdString();

    setAll(series1, 7.0);
    chart->replot();
    ASSERT_EQ(dataOf(0).size(), kept.size());
    EXPECT_DOUBLE_EQ(dataOf(0)[50].second, kept[50].second);
    EXPECT_TRUE(chart->legend->visible());
    ASSERT_EQ(legendNames().size(), 1);
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(legendNames()[0]).hasMatch());
    EXPECT_TRUE(action("ClearOverlaysAction")->isEnabled());
}

TEST_F(ChartMenuTest, TwoChannelsMakeOneOverlayWithOneLegendEntry) {
    series2.drawFirst(Points);
    trigger("KeepOverlayAction");
    EXPECT_EQ(chart->graphCount(), 2);
    EXPECT_EQ(legendNames().size(), 1);
    EXPECT_EQ(chart->graph(1)->data()->size(), static_cast<int>(Points));
}

TEST_F(ChartMenuTest, NothingShownKeepsNothing) {
    series1.drawFirst(0);
    trigger("KeepOverlayAction");
    EXPECT_EQ(chart->graphCount(), 0);
    EXPECT_FALSE(action("ClearOverlaysAction")->isEnabled());
}

TEST_F(ChartMenuTest, AtMostEightOverlaysTheOldestDropped) {
    for (int k = 0; k < 11; ++k) {
        setAll(series1, 10.0 * k);
        trigger("KeepOverlayAction");
    }
    ASSERT_EQ(chart->graphCount(), 8);
    EXPECT_EQ(legendNames().size(), 8);
    // The oldest left is the fourth kept (10 * 3), the newest the last and the darkest.
    EXPECT_DOUBLE_EQ(dataOf(0)[0].second, 30.0);
    EXPECT_DOUBLE_EQ(dataOf(7)[0].second, 100.0);
    EXPECT_LT(chart->graph(7)->pen().color().lightness(),
              chart->graph(0)->pen().color().lightness());
}

TEST_F(ChartMenuTest, ClearOverlaysRemovesThemAndIsThenDisabled) {
    trigger("KeepOverlayAction");
    trigger("KeepOverlayAction");
    trigger("ClearOverlaysAction");
    EXPECT_EQ(chart->graphCount(), 0);
    EXPECT_EQ(chart->legend->itemCount(), 0);
    EXPECT_FALSE(chart->legend->visible());
    EXPECT_FALSE(action("ClearOverlaysAction")->isEnabled());
    // The live traces are still drawn.
    EXPECT_EQ(chart->plottableCount(), 2);
}

TEST_F(ChartMenuTest, AChangeOfXUnitsClearsTheOverlaysTheSameUnitsKeepThem) {
    trigger("KeepOverlayAction");
    menu->setWavelengthUnits(false);
    EXPECT_EQ(chart->graphCount(), 1);
    menu->setWavelengthUnits(true);
    EXPECT_EQ(chart->graphCount(), 0);
    EXPECT_FALSE(action("ClearOverlaysAction")->isEnabled());
}

TEST_F(ChartMenuTest, PeakLabelsNameEachPeakByItsXAndGoWhenUnchecked) {
    series2.drawFirst(Points);
    action("LabelPeaksAction")->setChecked(true);
    QStringList texts;
    for (const auto& label : labels())
        texts << label.text;
    EXPECT_EQ(texts, QStringList({"50", "120", "80"}));

    action("LabelPeaksAction")->setChecked(false);
    EXPECT_TRUE(labels().empty());
}

TEST_F(ChartMenuTest, PeakLabelsInNanometresHaveOneDecimal) {
    for (std::size_t k = 0; k < Points; ++k)
        series1.x[k] = 400.0 + 0.25 * static_cast<double>(k);
    chart->setBottomRange(400.0, 450.0);
    menu->setWavelengthUnits(true);
    action("LabelPeaksAction")->setChecked(true);
    ASSERT_EQ(labels().size(), 2u);
    const QString decimal = systemDecimalSeparator();
    EXPECT_EQ(labels()[0].text, "412" + decimal + "5");
    EXPECT_EQ(labels()[1].text, "430" + decimal + "0");
}

TEST_F(ChartMenuTest, PeakLabelsFollowTheDataAtEachRedraw) {
    action("LabelPeaksAction")->setChecked(true);
    ASSERT_EQ(labels().size(), 2u);
    for (std::size_t k = 0; k < Points; ++k)
        series1.y[k] = 100.0 + gaussian(k, 150, 900);
    ASSERT_EQ(labels().size(), 1u);
    EXPECT_EQ(labels()[0].text, "150");
    // Above its peak, inside the plot.
    const double peakX = chart->xAxis->coordToPixel(150.0);
    EXPECT_NEAR(labels()[0].rect.center().x(), peakX, 1.0);
    EXPECT_LT(labels()[0].rect.bottom(), chart->yAxis->coordToPixel(1000.0));
    EXPECT_TRUE(QRectF(chart->axisRect()->rect()).contains(labels()[0].rect));
}

TEST_F(ChartMenuTest, CrowdedPeakLabelsNeverOverlapAndTheHigherPeakKeepsItsLabel) {
    // Peaks every 2 pixels, far closer than a label's width, alternately high and low.
    for (std::size_t k = 0; k < Points; ++k)
        series1.y[k] = k % 2 == 1 ? (k % 4 == 1 ? 1000.0 + k : 500.0 + k) : 100.0;
    action("LabelPeaksAction")->setChecked(true);
    const auto& placed = labels();
    ASSERT_GE(placed.size(), 3u);
    EXPECT_LT(placed.size(), 20u);
    for (std::size_t a = 0; a < placed.size(); ++a)
        for (std::size_t b = a + 1; b < placed.size(); ++b)
            EXPECT_FALSE(placed[a].rect.intersects(placed[b].rect))
                << placed[a].text.toStdString() << " and " << placed[b].text.toStdString();
    // The highest peak keeps its label; its lower neighbour, two pixels away, loses it.
    EXPECT_EQ(placed[0].text, "197");
    for (const auto& label : placed)
        EXPECT_NE(label.text, "195");
}

TEST_F(ChartMenuTest, PeakLabelsStayOffTheLegend) {
    // Peaks all along the top, where the legend sits at the right.
    for (std::size_t k = 0; k < Points; ++k)
        series1.y[k] = k % 10 == 5 ? 1900.0 : 100.0;
    trigger("KeepOverlayAction");
    action("LabelPeaksAction")->setChecked(true);
    const auto& placed = labels();
    ASSERT_FALSE(placed.empty());
    const QRectF legend = chart->legend->outerRect();
    for (const auto& label : placed)
        EXPECT_FALSE(label.rect.intersects(legend)) << label.text.toStdString();
    const std::size_t besideTheLegend = placed.size();
    // Without the legend, the peaks under it get their labels.
    trigger("ClearOverlaysAction");
    EXPECT_GT(labels().size(), besideTheLegend);
}

TEST_F(ChartMenuTest, CopyImagePutsTheChartOnTheClipboard) {
    QApplication::clipboard()->clear();
    trigger("CopyImageAction");
    const QImage image = QApplication::clipboard()->image();
    EXPECT_EQ(image.size(), chart->size());
}

struct ImageCase {
    std::string name;
    QString fileName;
    QByteArray start; // the format's signature
};

class SaveImage : public ChartMenuTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(SaveImage, WritesTheFormatOfTheSuffixAndNothingElse) {
    QTemporaryDir dir;
    const QString path = dir.filePath(GetParam().fileName);
    saveChartImage(*chart, path, QSize(640, 400));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(GetParam().start));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList(GetParam().fileName));
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveImage,
                         ::testing::Values(ImageCase{"Png", "chart.png", "\x89PNG"},
                                           ImageCase{"UpperCaseSuffix", "chart.PNG", "\x89PNG"},
                                           ImageCase{"Svg", "chart.svg", "<svg"},
                                           ImageCase{"Pdf", "chart.pdf", "%PDF-"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ChartMenuTest, SavedPngHasTheChosenSizeAndTheScreenKeepsItsLayout) {
    QTemporaryDir dir;
    const QRect plotBefore = chart->axisRect()->rect();
    saveChartImage(*chart, dir.filePath("chart.png"), QSize(320, 200));
    EXPECT_EQ(QImage(dir.filePath("chart.png")).size(), QSize(320, 200));
    EXPECT_EQ(chart->axisRect()->rect(), plotBefore);
}

TEST_F(ChartMenuTest, SvgHasTheChosenSize) {
    QTemporaryDir dir;
    saveChartImage(*chart, dir.filePath("chart.svg"), QSize(320, 200));
    QFile file(dir.filePath("chart.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("viewBox=\"0 0 320 200\"")) << text.left(400).toStdString();
}

struct BadSave {
    std::string name;
    QString relativePath;
    QString reason;
};

class SaveImageFails : public ChartMenuTest, public ::testing::WithParamInterface<BadSave> {};

TEST_P(SaveImageFails, WithTheReasonAndLeavesNoFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(GetParam().relativePath);
    try {
        saveChartImage(*chart, path, QSize(320, 200));
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::File);
        EXPECT_TRUE(error.text().contains(path)) << error.text().toStdString();
        EXPECT_TRUE(error.text().contains(GetParam().reason)) << error.text().toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveImageFails,
    ::testing::Values(BadSave{"MissingFolder", "missing/chart.png", "No such file or directory"},
                      BadSave{"UnknownSuffix", "chart.jpg", ".png, .svg or .pdf"},
                      BadSave{"NoSuffix", "chart", ".png, .svg or .pdf"}),
    [](const auto& info) { return info.param.name; });

// The drawn values of a series in index order, NaN where a point is not drawn.
std::vector<double> drawnValues(const ChartSeries& series) {
    std::vector<double> values(series.size(), Gap);
    for (std::size_t k = 0; k < series.size(); ++k)
        if (series.drawn[k])
            values[k] = series.y[k];
    return values;
}

// Equal, NaN where the other is NaN.
void expectSameValues(const std::vector<double>& shown, const std::vector<double>& expected,
                      const std::string& what) {
    ASSERT_EQ(shown.size(), expected.size()) << what;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        if (std::isnan(expected[k]))
            EXPECT_TRUE(std::isnan(shown[k])) << what << " at " << k << ": " << shown[k];
        else
            EXPECT_DOUBLE_EQ(shown[k], expected[k]) << what << " at " << k;
    }
}

// The chart in the corrected mode: percent from 0 to 100 with a dip to zero and below.
class AbsorbanceTest : public ChartMenuTest {
protected:
    void SetUp() override {
        ChartMenuTest::SetUp();
        for (std::size_t k = 0; k < Points; ++k) {
            series1.y[k] = 100.0 - 0.49 * static_cast<double>(k);
            series2.y[k] = 50.0;
        }
        series1.y[60] = 0.0;
        series1.y[61] = -2.0;
        series2.drawFirst(100);
        chart->setLeftRange(0.0, 110.0);
        chart->setLeftTitle("Percent");
        menu->setCorrectedMode(true);
    }
};

TEST_F(AbsorbanceTest, ShowsAbsorbanceOfThePercentWithGapsAndItsOwnAxis) {
    action("AbsorbanceAction")->setChecked(true);
    chart->replot();
    for (int k = 0; k < 2; ++k) {
        const ChartSeries& source = k == 0 ? series1 : series2;
        expectSameValues(drawnValues(menu->shown().series(k)), absorbanceOf(drawnValues(source)),
                         "channel " + std::to_string(k + 1));
    }
    EXPECT_TRUE(std::isnan(menu->shown().series(0).y[60]));
    EXPECT_TRUE(std::isnan(menu->shown().series(0).y[61]));
    EXPECT_EQ(chart->leftTitle(), "Absorbance");
    EXPECT_EQ(chart->yAxis->range(),
              QCPRange(ChartMenu::AbsorbanceMinimum, ChartMenu::AbsorbanceMaximum));
    // The session's points keep their percent.
    EXPECT_DOUBLE_EQ(series1.y[0], 100.0);

    // T <= 0 breaks channel 1's line in two; every vertex is an absorbance point.
    const auto lines = DrawnLines(*chart);
    std::vector<DataPoint> points;
    const std::vector<double> absorbance = absorbanceOf(drawnValues(series1));
    for (std::size_t k = 0; k < Points; ++k)
        if (std::isfinite(absorbance[k]))
            points.push_back({static_cast<double>(k), absorbance[k]});
    const auto red = std::count_if(lines.begin(), lines.end(), [](const DrawnLine& line) {
        return line.colour.rgb() == QColor(Qt::red).rgb();
    });
    EXPECT_EQ(red, 2);
    EXPECT_TRUE(VerticesOutside(*chart, lines, Qt::red, points).empty());
}

TEST_F(AbsorbanceTest, TurnedOffTheProgramsAxisAndTitleComeBackExactly) {
    chart->yAxis->setRange(10.0, 80.0);
    action("AbsorbanceAction")->setChecked(true);
    action("AbsorbanceAction")->setChecked(false);
    EXPECT_EQ(chart->leftTitle(), "Percent");
    EXPECT_EQ(chart->yAxis->range(), QCPRange(10.0, 80.0));
    EXPECT_EQ(chart->leftMinimum(), 0.0);
    EXPECT_EQ(chart->leftMaximum(), 110.0);
    chart->undoZoom();
    EXPECT_EQ(chart->yAxis->range(), QCPRange(0.0, 110.0));
    EXPECT_EQ(&menu->shown().series(0), &series1);
}

TEST_F(AbsorbanceTest, LeavingTheCorrectedModeTurnsItOffAndDisablesItWithTheReason) {
    action("AbsorbanceAction")->setChecked(true);
    menu->setCorrectedMode(false);
    EXPECT_FALSE(action("AbsorbanceAction")->isChecked());
    EXPECT_FALSE(action("AbsorbanceAction")->isEnabled());
    EXPECT_TRUE(action("AbsorbanceAction")->statusTip().contains("corrected mode"));
    EXPECT_EQ(chart->leftTitle(), "Percent");
    EXPECT_EQ(chart->yAxis->range(), QCPRange(0.0, 110.0));
}

class SmoothingTest : public ChartMenuTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SmoothingTest, ShowsTheMovingAverageOfTheDrawnPointsOnly) {
    series1.drawFirst(150);
    series2.drawFirst(Points);
    const std::vector<double> before = series1.y;
    action(QString("Smoothing%1Action").arg(GetParam()).toLatin1().constData())->trigger();
    chart->replot();
    for (int k = 0; k < 2; ++k) {
        const ChartSeries& source = k == 0 ? series1 : series2;
        expectSameValues(drawnValues(menu->shown().series(k)),
                         movingAverage(drawnValues(source), GetParam()),
                         "channel " + std::to_string(k + 1));
    }
    EXPECT_EQ(series1.y, before);

    // Later data are smoothed at the next redraw.
    series1.y[40] += 500.0;
    chart->replot();
    expectSameValues(drawnValues(menu->shown().series(0)),
                     movingAverage(drawnValues(series1), GetParam()), "after new data");

    trigger("Smoothing1Action");
    EXPECT_EQ(&menu->shown().series(0), &series1);
}

INSTANTIATE_TEST_SUITE_P(Points, SmoothingTest, ::testing::Values(3, 5, 9, 15, 25));

TEST_F(AbsorbanceTest, SmoothingAveragesTheAbsorbance) {
    action("AbsorbanceAction")->setChecked(true);
    trigger("Smoothing5Action");
    chart->replot();
    expectSameValues(drawnValues(menu->shown().series(0)),
                     movingAverage(absorbanceOf(drawnValues(series1)), 5), "channel 1");
}

} // namespace
