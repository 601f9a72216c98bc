/*
 * Drives the main window through the fixture's fake camera server and recorded prompts. It checks
 * the Counts and Percent display, the saved white and dark references, printing, and the order of
 * a thermal two-channel scan. It also checks which vertices the chart draws for each build and
 * channel layout, and the cursor readout in the status panels. Each test calls start() to build
 * the form, then measure() to click a single measurement and wait for it to finish. Assertions
 * then read the session, the status panels and the chart.
 */
#include "base/NumberText.h"
#include "display/DrawnLines.h"
#include "display/SpectrumChart.h"
#include "setup/SetupForm.h"
#include "shell/StatusPanels.h"
#include "support/MainFormFixture.h"
#include "support/MainWindowParts.h"
#include "support/Waiting.h"

#include <QCursor>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

class PlotCommands : public MainFormFixture {
protected:
    // Blocks until the session reports no active run, so every assertion after it sees the
    // finished measurement. Because this is a void helper, a timed-out ASSERT_TRUE returns only
    // from measure() and the calling test carries on.
    void measure() {
        toolButton(*form, "SingleButton")->click();
        ASSERT_TRUE(waitUntil([this] { return !form->session().runActive(); }));
    }
};

TEST_F(PlotCommands, PercentNeedsAWhiteReferenceFirst) {
    start();
    measure();
    // Prompts from start and measure are dropped, so the count below holds only what the type
    // press raised.
    prompts.shown.clear();
    toolButton(*form, "typeButton")->click();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "Save White reference first");
    EXPECT_EQ(prompts.shown[0].caption, "Init");
    EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
    // The refused switch leaves the display in raw counts.
    EXPECT_TRUE(form->session().flags().RawMode);
    EXPECT_EQ(chartOf(*form)->leftTitle(), "Counts");
}

TEST_F(PlotCommands, WhiteThenPercentShowsHundredAndBackToCountsDropsTheReferences) {
    start();
    // White is pressed before measuring, so this measurement becomes the white reference, and
    // percent of itself gives exactly 100 at the first point.
    toolButton(*form, "WhiteButton")->click();
    measure();
    EXPECT_TRUE(form->session().flags().WhiteValid);
    toolButton(*form, "typeButton")->click();
    EXPECT_FALSE(form->session().flags().RawMode);
    EXPECT_EQ(statusPanels(*form)->text(7), "Corrected");
    EXPECT_EQ(statusPanels(*form)->text(2), "X units = nm");
    EXPECT_EQ(chartOf(*form)->leftTitle(), "Percent");
    // The left axis tops out at 110 in percent, against 65550 for raw counts further down.
    EXPECT_DOUBLE_EQ(chartOf(*form)->leftMaximum(), 110);
    EXPECT_DOUBLE_EQ(form->session().series1().y[0], 100.0);
    // The second press goes back to raw counts and invalidates both the white and the dark
    // reference.
    toolButton(*form, "typeButton")->click();
    EXPECT_TRUE(form->session().flags().RawMode);
    EXPECT_FALSE(form->session().flags().WhiteValid || form->session().flags().DarkValid);
    EXPECT_EQ(statusPanels(*form)->text(7), "Raw Data");
    EXPECT_EQ(chartOf(*form)->leftTitle(), "Counts");
    EXPECT_DOUBLE_EQ(chartOf(*form)->leftMaximum(), 65550);
}

TEST_F(PlotCommands, SaveDarkThenDisplayModeTakesTheDarkFromTheLatestMeasurement) {
    start();
    measure();
    // The dark is taken from the measurement just made, so the display subtracts that same scan
    // from itself and its first four points read 0.
    toolButton(*form, "DarkButon")->click();
    toolButton(*form, "typeButton")->click();
    EXPECT_TRUE(form->session().flags().DarkValid);
    for (int k = 0; k < 4; ++k)
        EXPECT_DOUBLE_EQ(form->session().series1().y[k], 0.0) << k;
}

TEST_F(PlotCommands, PrintCancelledPrintsNothingAndAcceptedPrintsAPage) {
    start();
    measure();
    const QString pdf = folder.filePath("chart.pdf");
    // The printer is pointed at a PDF in the fixture's folder, so an accepted dialog leaves a file
    // behind and a cancelled one must leave none.
    prompts.onPrint = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    prompts.acceptPrint = false;
    toolButton(*form, "PrintChart")->click();
    EXPECT_EQ(prompts.printDialogs, 1);
    EXPECT_FALSE(QFileInfo::exists(pdf));
    prompts.acceptPrint = true;
    toolButton(*form, "PrintChart")->click();
    // More than 1000 bytes is taken as a sign that a page with the chart was drawn.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

TEST_F(PlotCommands, ThermalTwoChannelDeviceShowsChannelTwoInPixelOrder) {
    server->pixelCount = 8;
    server->data = [](std::int32_t rows, std::int32_t pixels) {
        CountArray block = CountArray::matrix(rows, pixels);
        // Channels are interleaved in the scan: even positions 10, 11, 12, 13 are channel 1 and
        // odd positions 20, 21, 22, 23 are channel 2.
        const std::int32_t scan[] = {10, 20, 11, 21, 12, 22, 13, 23};
        std::copy(std::begin(scan), std::end(scan), block.values.begin());
        return block;
    };
    writeSettings(usualSettings(8));
    start(BuildKind::Thermal);
    ASSERT_FALSE(form->session().singleChannel());
    measure();
    // The raw counts give channel 1's four pixels in order, then channel 2 reversed (23, 22, 21,
    // 20), while seriesData()[0] keeps the scan exactly as delivered.
    EXPECT_EQ(form->session().rawCounts(),
              (std::vector<std::int64_t>{10, 11, 12, 13, 23, 22, 21, 20}));
    EXPECT_EQ(form->session().seriesData()[0],
              (std::vector<std::int32_t>{10, 20, 11, 21, 12, 22, 13, 23}));
}

namespace {

// These are the line colours expectOnlyChannelData looks for: green for channel 1, red for channel
// 2.
const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);

// Builds a path to a calibration file under the source tree's data folder.
QString ShippedCalibration(const char* name) {
    return QStringLiteral(HALVANE_SOURCE_DIR "/data/") + QString::fromLatin1(name);
}

// Element i of every scan: large, distinct counts, so a stray vertex shows in pixels.
std::int32_t Element(std::int32_t i) {
    // For example, Element(0) is 10000, Element(1) is 10020 and Element(2047) is 50940.
    return 10000 + 20 * i;
}

} // namespace

// The chart of the main window: what it draws against the channels' data as the device
// delivers them, and the readout over it.
class ChartOfTheWindow : public PlotCommands {
protected:
    // These are the device's pixels; a two-channel layout splits them into 1024 per channel.
    static constexpr std::int32_t P = 2048;

    void startWith(BuildKind kind, bool singleChannel, const char* calibration) {
        server->pixelCount = P;
        // Each row of the block gets Element(i % pixels), so every row repeats the same scan,
        // whose position k holds Element(k).
        server->data = [](std::int32_t rows, std::int32_t pixels) {
            CountArray block = CountArray::matrix(rows, pixels);
            for (std::size_t i = 0; i < block.values.size(); ++i)
                block.values[i] = Element(static_cast<std::int32_t>(i % pixels));
            return block;
        };
        DeviceProperties settings = usualSettings(P, singleChannel);
        // A calibration file is set only when one is named; without one the test expects the axis
        // to stay in pixel numbers.
        if (calibration)
            settings.CalibrationFileName = ShippedCalibration(calibration);
        writeSettings(settings);
        start(kind);
        // Shown, so the chart has its laid-out size, and within the offscreen screen, which
        // clamps the pointer to itself.
        form->move(0, 0);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // The setup dialog with the x-axis units toggled and OK.
    void toggleUnits() {
        toolButton(*form, "SetupButton")->click();
        part<QPushButton>(*setupDialog(*form), "Pixelsnm")->click();
        part<QPushButton>(*setupDialog(*form), "Button1")->click();
        // Waits for both no run and an idle camera, so the settings sent on OK are answered before
        // the next measurement.
        ASSERT_TRUE(waitUntil(
            [this] { return !form->session().runActive() && form->session().cameraIdle(); }));
    }

    // Channel 1's pixel j and channel 2's pixel j as the device delivers them. The thermal
    // build gets channel 2 last pixel first and turns it round; the standard build keeps the
    // order, which its channel-2 calibration runs against.
    double channelOne(std::int32_t j) const {
        // With one channel, pixel j is scan position j; with two, channel 1 has the even
        // positions. For example, j = 3 gives Element(6) = 10120.
        return form->session().singleChannel() ? Element(j) : Element(2 * j);
    }
    double channelTwo(std::int32_t j) const {
        // With h = 1024, the thermal build maps j = 0 to scan pixel 1023, giving Element(2047) =
        // 50940, while the standard build maps j = 0 to Element(1) = 10020.
        const std::int32_t h = P / 2;
        const std::int32_t pixel = kind == BuildKind::Thermal ? h - 1 - j : j;
        return Element(2 * pixel + 1);
    }

    std::vector<DataPoint> channelOneData() const {
        const bool nm = form->session().settings().WavelengthUnits;
        // x is the pixel index, or Ch1Wavelengths[j] once wavelength units are on; there are 2048
        // points with one channel and 1024 with two.
        const std::int32_t n = form->session().singleChannel() ? P : P / 2;
        std::vector<DataPoint> points;
        for (std::int32_t j = 0; j < n; ++j)
            points.push_back(
                {nm ? form->session().wavelengths().Ch1Wavelengths[j] : j, channelOne(j)});
        return points;
    }

    std::vector<DataPoint> channelTwoData() const {
        const bool nm = form->session().settings().WavelengthUnits;
        std::vector<DataPoint> points;
        // An empty result makes expectOnlyChannelData skip the span check for channel 2.
        if (form->session().singleChannel())
            return points;
        for (std::int32_t j = 0; j < P / 2; ++j)
            points.push_back(
                {nm ? form->session().wavelengths().Ch2Wavelengths[j] : j, channelTwo(j)});
        return points;
    }

    // Every drawn vertex is a point of its channel's data, and each channel's line spans it.
    void expectOnlyChannelData(const std::string& step) {
        SpectrumChart& chart = *chartOf(*form);
        const auto lines = DrawnLines(chart);
        const std::pair<QColor, std::vector<DataPoint>> series[] = {{Green, channelOneData()},
                                                                    {Red, channelTwoData()}};
        // This is the width of one screen pixel in axis units, used as the tolerance for where
        // each drawn line starts and ends.
        const double pixel = chart.xAxis->pixelToCoord(1.0) - chart.xAxis->pixelToCoord(0.0);
        for (const auto& [colour, data] : series) {
            const auto outside = VerticesOutside(chart, lines, colour, data);
            // The streamed message, including outside.front(), is evaluated only when the
            // expectation fails, that is, when outside is not empty.
            EXPECT_TRUE(outside.empty())
                << step << ", " << (colour == Green ? "channel 1" : "channel 2") << ": "
                << outside.size() << " vertices off the data, first at (" << outside.front().x()
                << ", " << outside.front().y() << ")";
            if (data.empty())
                continue;
            // minmax is used because the first and last x of a channel need not be in ascending
            // order.
            const auto [lo, hi] = std::minmax({data.front().x, data.back().x});
            const auto [drawnLo, drawnHi] = DrawnXRange(chart, lines, colour);
            EXPECT_NEAR(drawnLo, lo, std::abs(pixel)) << step;
            EXPECT_NEAR(drawnHi, hi, std::abs(pixel)) << step;
        }
    }

    // Runs the readout with the mouse pointer over the bottom-axis value x.
    void pointAt(double x) {
        SpectrumChart& chart = *chartOf(*form);
        // Replotting first makes coordToPixel use the current axis range.
        chart.replot();
        const int px = static_cast<int>(std::lround(chart.xAxis->coordToPixel(x)));
        QCursor::setPos(chart.mapToGlobal(QPoint(px, chart.height() / 2)));
        form->ShowCursorValues();
        // The x read back is where the pointer actually landed, after pixel rounding and the
        // screen's clamping, rounded to hundredths: 850.4567 becomes 850.46.
        cursorX = std::round(chart.axisXAt(chart.mapFromGlobal(QCursor::pos())) * 100.0) / 100.0;
    }

    // Formats a value with the system decimal separator, for comparison with the panel texts.
    QString number(double value) const { return formatGeneral(value, systemDecimalSeparator()); }

    // The channel-2 pixel whose wavelength is nearest to x.
    std::int32_t nearestChannelTwoPixel(double x) const {
        const auto& w = form->session().wavelengths().Ch2Wavelengths;
        // A linear scan over channel 2's wavelengths; on a tie the strict < keeps the lower pixel.
        std::int32_t best = 0;
        for (std::int32_t j = 1; j < P / 2; ++j)
            if (std::abs(w[j] - x) < std::abs(w[best] - x))
                best = j;
        return best;
    }

    // Tests set this before startWith, which does not store its kind argument; channelTwo reads it
    // to choose the pixel order.
    BuildKind kind = BuildKind::Standard;
    double cursorX = 0.0;
};

struct ChartCase {
    const char* name;
    BuildKind kind;
    bool singleChannel;
    const char* calibration; // none: the x axis stays in pixel numbers
};

class ChartDrawsChannelData : public ChartOfTheWindow,
                              public ::testing::WithParamInterface<ChartCase> {};

TEST_P(ChartDrawsChannelData, ThroughPixelsNanometresAndBack) {
    const ChartCase& c = GetParam();
    kind = c.kind;
    startWith(c.kind, c.singleChannel, c.calibration);
    // Wavelengths count as calibrated exactly when a calibration file was given.
    ASSERT_EQ(form->session().wavelengths().WavelengthCalibrated, c.calibration != nullptr);
    measure();
    expectOnlyChannelData("pixel numbers");

    toggleUnits();
    // Toggling to nanometres takes effect only with a calibration; otherwise the axis stays in
    // pixels.
    EXPECT_EQ(form->session().settings().WavelengthUnits, c.calibration != nullptr);
    expectOnlyChannelData("the last measurement drawn again right after the set-up");
    measure();
    expectOnlyChannelData("after the switch to nanometres");

    toggleUnits();
    EXPECT_FALSE(form->session().settings().WavelengthUnits);
    measure();
    expectOnlyChannelData("after the switch back to pixel numbers");
}

INSTANTIATE_TEST_SUITE_P(
    BuildsAndLayouts, ChartDrawsChannelData,
    ::testing::Values(
        ChartCase{"StandardTwoChannels", BuildKind::Standard, false, "calibration-halves.ini"},
        ChartCase{"StandardOneChannelUncalibrated", BuildKind::Standard, true, nullptr},
        ChartCase{"ThermalOneChannel", BuildKind::Thermal, true, "calibration-single.ini"},
        ChartCase{"ThermalTwoChannels", BuildKind::Thermal, false, "calibration-dual.ini"}),
    [](const ::testing::TestParamInfo<ChartCase>& info) { return info.param.name; });

// The halves calibration: channel 1 covers 350 to about 681 nm, channel 2 about 681 to 1000 nm.
TEST_F(ChartOfTheWindow, HalvesReadoutWritesEachChannelWhereItHasData) {
    startWith(BuildKind::Standard, false, "calibration-halves.ini");
    toggleUnits();
    ASSERT_TRUE(form->session().settings().WavelengthUnits);
    measure();

    // 850 nm lies only in channel 2's range, so panel 1 is empty and panel 2 shows channel 2's
    // value at the pixel whose wavelength is nearest.
    pointAt(850.0);
    ASSERT_NEAR(cursorX, 850.0, 2.0);
    EXPECT_EQ(statusPanels(*form)->text(0), number(cursorX));
    EXPECT_EQ(statusPanels(*form)->text(1), "");
    EXPECT_EQ(statusPanels(*form)->text(2), number(channelTwo(nearestChannelTwoPixel(cursorX))));

    pointAt(500.0);
    ASSERT_NEAR(cursorX, 500.0, 2.0);
    const auto& w1 = form->session().wavelengths().Ch1Wavelengths;
    std::int32_t i = 0;
    // Finds the first channel-1 wavelength above the cursor; this relies on one existing, which
    // holds because 500 is below channel 1's upper end. Panel 0 shows that wavelength and panel 1
    // the value of the pixel before it.
    while (!(w1[i] > cursorX))
        ++i;
    EXPECT_EQ(statusPanels(*form)->text(0), number(w1[i]));
    EXPECT_EQ(statusPanels(*form)->text(1), number(channelOne(i - 1)));
    EXPECT_EQ(statusPanels(*form)->text(2), "");
}

// The dual calibration gives both channels the same range: both panels are written there, and
// neither above it, where only the thermal build's axis goes on.
TEST_F(ChartOfTheWindow, ThermalDualReadoutWritesBothWhereTheyOverlap) {
    // Set before startWith, so channelTwo reverses the pixel order the way the thermal build does.
    kind = BuildKind::Thermal;
    startWith(BuildKind::Thermal, false, "calibration-dual.ini");
    toggleUnits();
    ASSERT_TRUE(form->session().settings().WavelengthUnits);
    measure();

    pointAt(600.0);
    const auto& w1 = form->session().wavelengths().Ch1Wavelengths;
    std::int32_t i = 0;
    while (!(w1[i] > cursorX))
        ++i;
    // In this build the panel texts carry "X = " and "Y = " prefixes.
    EXPECT_EQ(statusPanels(*form)->text(0), "X = " + number(w1[i]));
    EXPECT_EQ(statusPanels(*form)->text(1), "Y = " + number(channelOne(i - 1)));
    EXPECT_EQ(statusPanels(*form)->text(2),
              "Y = " + number(channelTwo(nearestChannelTwoPixel(cursorX))));

    // Index P/2 is one past channel 1's 1024 drawn pixels, so 50 nm beyond it lies outside both
    // channels' data. The ASSERT_LT keeps that point below WavelengthMax, still on the axis.
    const double beyond = form->session().wavelengths().Ch1Wavelengths[P / 2] + 50.0;
    ASSERT_LT(beyond, form->session().wavelengths().WavelengthMax - 1.0);
    pointAt(beyond);
    EXPECT_EQ(statusPanels(*form)->text(0), "X = " + number(cursorX));
    EXPECT_EQ(statusPanels(*form)->text(1), "Y = ");
    EXPECT_EQ(statusPanels(*form)->text(2), "Y = ");
}
