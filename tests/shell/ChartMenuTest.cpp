/*
 * Drives the main window's chart menu through its actions and dialogs and checks what each item
 * does: fitting and restoring the y axis, keeping and clearing overlays, peak labels, absorbance
 * in corrected mode, saving images, and exporting CSV or JCAMP-DX files. ChartMenuWindow points
 * the fake server at a Gaussian line on a flat background, centred at an element the test moves
 * between measurements. It then writes the settings and shows the window. Its helpers queue
 * answers in the scripted prompts before triggering an item and wait until the camera is idle
 * before anything is checked. Parameterised fixtures repeat the checks across how the data came to
 * be shown, image formats, channel counts, calibrations and smoothing.
 */
#include "display/ChartMenu.h"
#include "display/ImageSizeDialog.h"
#include "display/PeakLabels.h"
#include "display/SpectrumChart.h"
#include "files/CsvTable.h"
#include "files/DisplayFile.h"
#include "processing/Resampling.h"
#include "processing/SpectrumTransforms.h"
#include "support/JcampConverter.h"
#include "support/JcampReader.h"
#include "support/MainFormFixture.h"
#include "support/MainWindowParts.h"
#include "support/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

// Pixel count of the fake device; values, exports and channel splits (Pixels / channels) all
// derive from it, e.g. 256 points per channel when there are two.
constexpr std::int32_t Pixels = 512;
// The filter the save-image dialog is expected to be opened with; the scripted prompts record each
// filter in fileDialogs.
const QString ImageFilter =
    QStringLiteral("save:PNG image (*.png);;SVG image (*.svg);;PDF document (*.pdf)");

// The chart's menu on the window driven by its parts: a line at an element the test moves, on a
// flat background, from the recording fake server.
class ChartMenuWindow : public MainFormFixture {
protected:
    // Must run before any measurement: it fixes what the server returns and the settings the
    // window starts with.
    void startShown(bool singleChannel = true, const char* calibration = nullptr,
                    BuildKind kind = BuildKind::Standard) {
        server->pixelCount = Pixels;
        // The centre is captured through its shared pointer, not through this, so every later
        // moveLine reaches the data the server builds; the atomic lets it change while the server
        // reads it.
        server->data = [centre = centre_](std::int32_t rows, std::int32_t pixels) {
            CountArray block = CountArray::matrix(rows, pixels);
            const double at = centre->load();
            for (std::size_t i = 0; i < block.values.size(); ++i) {
                // i % pixels is the pixel of element i in the row-major block, so every row gets
                // the same line. Example: at the centre d is 0 and the count is 31000; 6 pixels
                // away d is 1 and the count is 1000 + 30000/e, about 12036.
                const double d = (static_cast<double>(i % pixels) - at) / 6.0;
                block.values[i] = static_cast<std::int32_t>(1000 + 30000 * std::exp(-d * d));
            }
            return block;
        };
        DeviceProperties settings = usualSettings(Pixels, singleChannel);
        // The calibration name is resolved against the source tree's data folder; without one the
        // settings stay as usualSettings made them.
        if (calibration)
            settings.CalibrationFileName =
                QStringLiteral(HALVANE_SOURCE_DIR "/data/") + calibration;
        writeSettings(settings);
        start(kind);
        // Placed at the origin, shown and waited for until exposed, so geometry, image sizes and
        // labels are measured on a laid-out window.
        form->move(0, 0);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    SpectrumChart* chart() const { return chartOf(*form); }
    QAction* item(const char* name) const { return part<QAction>(*form, name); }
    const std::vector<PeakLabels::Label>& labels() const {
        // Replotted first so the labels match the latest data before they are read.
        chart()->replot();
        return part<PeakLabels>(*form, "PeakLabels")->labels();
    }
    void moveLine(double element) { centre_->store(element); }

    // Export... answered with the path, waited for to its end.
    void exportTo(const QString& path) {
        // The path is queued before triggering because the file dialog takes its answer from
        // prompts.files when it opens.
        prompts.files.push_back(path);
        item("ExportAction")->trigger();
        // Waits until the camera is idle so the file is finished before a test reads it.
        ASSERT_TRUE(waitUntil([this] { return form->session().cameraIdle(); }));
    }

    // What is shown saved as a display file, a measurement with the line moved, the file loaded.
    void loadAfterMeasuringAgain(const QString& display, double movedTo) {
        // The same path answers both the save and the load, so the loaded file is the one saved
        // before the line moved.
        prompts.files.push_back(display);
        toolButton(*form, "SaveScan")->click();
        // Measuring with the line elsewhere between save and load makes the file differ from what
        // the camera last gave, so a test can tell which one is shown.
        moveLine(movedTo);
        measureOnce();
        prompts.files.push_back(display);
        toolButton(*form, "LoadScan")->click();
    }

    // The extremes of channel 1's drawn points.
    std::pair<double, double> shownRange() const {
        const ChartSeries& s = form->session().series1();
        // Only drawn points count; with none drawn the pair stays at +infinity and -infinity.
        double low = INFINITY, high = -INFINITY;
        for (std::size_t k = 0; k < s.size(); ++k)
            if (s.drawn[k]) {
                low = std::min(low, s.y[k]);
                high = std::max(high, s.y[k]);
            }
        return {low, high};
    }

    // Answers the size dialog the next Save image opens: the chart's size, or width x height.
    void answerSizeDialog(std::optional<QSize> size) {
        // Queued on a zero timer because the size dialog runs modally: the lambda runs from its
        // event loop, finds the dialog as the active modal widget and answers it. When no size
        // dialog is active it does nothing.
        QTimer::singleShot(0, form.get(), [size] {
            auto* dialog = qobject_cast<ImageSizeDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // With no size given the default choice is accepted, which
            // SavedPngHasTheChartsSizeOrTheChosenOne expects to be the chart's own size.
            if (size) {
                part<QRadioButton>(*dialog, "ChosenSizeButton")->click();
                part<QSpinBox>(*dialog, "ImageWidthBox")->setValue(size->width());
                part<QSpinBox>(*dialog, "ImageHeightBox")->setValue(size->height());
            }
            dialog->accept();
        });
    }

    void saveImage(const QString& path, std::optional<QSize> size = std::nullopt) {
        prompts.files.push_back(path);
        answerSizeDialog(size);
        item("SaveImageAction")->trigger();
        ASSERT_TRUE(waitUntil([this] { return form->session().cameraIdle(); }));
    }

private:
    // Shared with the server's data lambda; it starts at element 200, where the tests expect the
    // first label.
    std::shared_ptr<std::atomic<double>> centre_ = std::make_shared<std::atomic<double>>(200.0);
};

// How the chart came to show its data when the menu is used.
enum class Shown { Running, Stopped, LoadedDisplay };

struct ShownCase {
    std::string name;
    Shown shown;
};

class ChartMenuOnData : public ChartMenuWindow, public ::testing::WithParamInterface<ShownCase> {
protected:
    void arrange() {
        // LoadedDisplay measures, then saves a display with the line at 200 and loads it after
        // measuring at 400. The other cases start a run and wait for two completed cycles so the
        // chart holds measured data.
        startShown();
        if (GetParam().shown == Shown::LoadedDisplay) {
            measureOnce();
            loadAfterMeasuringAgain(folder.filePath("display.txt"), 400.0);
            return;
        }
        // Counting from the cycles completed before Start keeps earlier cycles from satisfying the
        // wait.
        const int before = form->session().cyclesCompleted();
        toolButton(*form, "StartButton")->click();
        ASSERT_TRUE(waitUntil([&] { return form->session().cyclesCompleted() >= before + 2; }));
        // Stopped also ends the run and waits until the session reports it inactive.
        if (GetParam().shown == Shown::Stopped) {
            toolButton(*form, "StopButton")->click();
            ASSERT_TRUE(waitUntil([this] { return !form->session().runActive(); }));
        }
    }

    void TearDown() override {
        // A run left active would keep measuring after the test; stopping it here also covers
        // cases whose assertions failed midway.
        if (form && form->session().runActive()) {
            toolButton(*form, "StopButton")->click();
            waitUntil([this] { return !form->session().runActive(); });
        }
    }
};

TEST_P(ChartMenuOnData, EveryItemActsOnTheShownData) {
    arrange();
    // The range before any item, so DesignAxesAction can be checked to restore it exactly.
    const QCPRange design = chart()->yAxis->range();

    item("FitYAction")->trigger();
    const auto [low, high] = shownRange();
    const QCPRange fitted = chart()->yAxis->range();
    // Fit is expected to add 5% of the span on each side: with low 1000 and high 31000 that is
    // -500 to 32500. The tolerance scales with high.
    EXPECT_NEAR(fitted.lower, low - 0.05 * (high - low), 1e-6 * high);
    EXPECT_NEAR(fitted.upper, high + 0.05 * (high - low), 1e-6 * high);
    item("DesignAxesAction")->trigger();
    EXPECT_EQ(chart()->yAxis->range(), design);

    // Keeping the overlay adds one graph and one legend entry and enables Clear overlays.
    item("KeepOverlayAction")->trigger();
    ASSERT_EQ(chart()->graphCount(), 1);
    EXPECT_EQ(chart()->legend->itemCount(), 1);
    EXPECT_TRUE(item("ClearOverlaysAction")->isEnabled());

    item("LabelPeaksAction")->setChecked(true);
    // A single line gives a single label.
    ASSERT_EQ(labels().size(), 1u);
    // The line at element 200 (saved and loaded back for the display file), in pixel numbers.
    EXPECT_EQ(labels()[0].text, "200");

    // Clearing removes the kept graph and disables the item again.
    item("ClearOverlaysAction")->trigger();
    EXPECT_EQ(chart()->graphCount(), 0);
    EXPECT_FALSE(item("ClearOverlaysAction")->isEnabled());
}

// Each case runs the whole sequence on data from a live run, a stopped run or a loaded display
// file.
INSTANTIATE_TEST_SUITE_P(States, ChartMenuOnData,
                         ::testing::Values(ShownCase{"Running", Shown::Running},
                                           ShownCase{"AfterStop", Shown::Stopped},
                                           ShownCase{"LoadedDisplay", Shown::LoadedDisplay}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ChartMenuWindow, OverlaysStayWhileLabelsFollowTheNextMeasurements) {
    startShown();
    measureOnce();
    item("KeepOverlayAction")->trigger();
    item("LabelPeaksAction")->setChecked(true);
    // Element 200 is the kept overlay's peak; its value must survive the next measurement while
    // the labels move to 300.
    const double keptTop = chart()->graph(0)->data()->at(200)->value;
    moveLine(300.0);
    measureOnce();
    // Waited for, so the new label is read only once the new measurement has reached the chart.
    ASSERT_TRUE(waitUntil([this] { return !labels().empty() && labels()[0].text == "300"; }));
    EXPECT_DOUBLE_EQ(chart()->graph(0)->data()->at(200)->value, keptTop);
    EXPECT_EQ(chart()->graphCount(), 1);
}

TEST_F(ChartMenuWindow, ChangingTheXUnitsClearsOverlaysAndLabelsTurnToNanometres) {
    // Two channels with a calibration, so the switch to nm in setup has wavelengths to use.
    startShown(false, "calibration-halves.ini");
    measureOnce();
    item("KeepOverlayAction")->trigger();
    item("LabelPeaksAction")->setChecked(true);
    ASSERT_FALSE(labels().empty());
    // In pixel units a label is a whole number, so it holds no decimal separator.
    EXPECT_FALSE(labels()[0].text.contains(QRegularExpression("[.,]")));

    // Pixelsnm in the setup dialog switches the x units, and Button1 closes the dialog; the wait
    // lets the change take effect before the checks.
    toolButton(*form, "SetupButton")->click();
    part<QPushButton>(*setupDialog(*form), "Pixelsnm")->click();
    part<QPushButton>(*setupDialog(*form), "Button1")->click();
    ASSERT_TRUE(waitUntil([this] { return form->session().cameraIdle(); }));
    ASSERT_TRUE(form->session().settings().WavelengthUnits);
    // Overlays do not survive the change of units: the graph count is zero and Clear overlays is
    // disabled.
    EXPECT_EQ(chart()->graphCount(), 0);
    EXPECT_FALSE(item("ClearOverlaysAction")->isEnabled());

    measureOnce();
    ASSERT_FALSE(labels().empty());
    // After the next measurement the labels are wavelengths with one decimal; either separator is
    // accepted.
    EXPECT_TRUE(labels()[0].text.contains(QRegularExpression("^\\d+[.,]\\d$")))
        << labels()[0].text.toStdString();
}

struct SavedCase {
    std::string name;
    QString fileName;
    // Bytes the written file must contain, taken from the start or body of each format.
    QByteArray signature;
};

class SaveImageFromTheMenu : public ChartMenuWindow,
                             public ::testing::WithParamInterface<SavedCase> {};

TEST_P(SaveImageFromTheMenu, AsksForAFileAndWritesItsFormat) {
    startShown();
    measureOnce();
    const QString path = folder.filePath(GetParam().fileName);
    saveImage(path);
    // The last file dialog shown must have offered exactly the three image formats.
    EXPECT_EQ(prompts.fileDialogs.last(), ImageFilter);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the format's marker is checked here, not the picture.
    EXPECT_TRUE(file.readAll().contains(GetParam().signature));
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveImageFromTheMenu,
                         ::testing::Values(SavedCase{"Png", "chart.png", "\x89PNG"},
                                           SavedCase{"Svg", "chart.svg", "<svg"},
                                           SavedCase{"Pdf", "chart.pdf", "%PDF-"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ChartMenuWindow, SavedPngHasTheChartsSizeOrTheChosenOne) {
    startShown();
    measureOnce();
    saveImage(folder.filePath("screen.png"));
    // With the default answer the PNG has the chart widget's size in pixels.
    EXPECT_EQ(QImage(folder.filePath("screen.png")).size(), chart()->size());
    saveImage(folder.filePath("chosen.png"), QSize(1200, 700));
    EXPECT_EQ(QImage(folder.filePath("chosen.png")).size(), QSize(1200, 700));
}

TEST_F(ChartMenuWindow, SaveIntoAMissingFolderIsAnErrorBoxAndNoFile) {
    startShown();
    measureOnce();
    // The parent folder does not exist; the one error must name the path and the system's message,
    // and the folder must not be created.
    const QString path = folder.filePath("missing/chart.png");
    saveImage(path);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains(path)) << errors()[0].toStdString();
    EXPECT_TRUE(errors()[0].contains("No such file or directory")) << errors()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("missing")));
}

TEST_F(ChartMenuWindow, CancelledFileDialogOrExistingFileKeptWritesNothing) {
    startShown();
    measureOnce();
    // No file is queued, so the file dialog ends cancelled and nothing may be written.
    answerSizeDialog(std::nullopt);
    item("SaveImageAction")->trigger();
    EXPECT_EQ(prompts.fileDialogs.count(ImageFilter), 1);
    EXPECT_TRUE(QDir(folder.path()).entryList({"*.png", "*.svg", "*.pdf"}).isEmpty());

    const QString path = folder.filePath("old.png");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // No refuses the overwrite prompt, so the old bytes must stay.
    prompts.answers.push_back(PromptAnswer::No);
    saveImage(path);
    EXPECT_EQ(prompts.shown.back().text, "File already exist!Overwrite? ");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
}

// The drawn values of a series in index order, NaN where a point is not drawn.
std::vector<double> drawnValues(const ChartSeries& series) {
    // Sized to the whole series, so indexes keep matching pixel numbers and undrawn points stay
    // NaN.
    std::vector<double> values(series.size(), std::nan(""));
    for (std::size_t k = 0; k < series.size(); ++k)
        if (series.drawn[k])
            values[k] = series.y[k];
    return values;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty array, which the tests then compare as content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A JCAMP-DX file's points read back as the values shown, gaps (NaN) left out: exact, or where
// XYDATA's power-of-two YFACTOR cannot hold a value beside the largest, within 2^-53 of it.
void expectShownValues(const std::vector<std::pair<double, double>>& points,
                       std::span<const double> shown) {
    std::vector<double> expected;
    // The tolerance is relative to the largest absolute value, e.g. a largest of 31000 gives about
    // 3.4e-12.
    double largest = 0;
    for (const double value : shown)
        if (!std::isnan(value)) {
            expected.push_back(value);
            largest = std::max(largest, std::abs(value));
        }
    // Gaps are dropped before the sizes are compared, so the file's points line up in order with
    // the finite shown values.
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_LE(std::abs(points[i].second - expected[i]), largest * 0x1p-53) << i;
}

// Percent of a white reference taken with the line at 200, the line now at 300.
class CorrectedWindow : public ChartMenuWindow {
protected:
    // A white taken with the line at 200, corrected mode on, then a measurement at 300, so the
    // percent dips at 200 and rises at 300.
    void startCorrected() {
        startShown();
        measureOnce();
        toolButton(*form, "WhiteButton")->click();
        measureOnce();
        toolButton(*form, "typeButton")->click();
        moveLine(300.0);
        measureOnce();
        ASSERT_EQ(chart()->leftTitle(), "Percent");
    }
};

TEST_F(CorrectedWindow, AbsorbanceShowsMinusLogOfThePercentAndOffRestoresTheAxis) {
    startShown();
    measureOnce();
    // Outside corrected mode absorbance is disabled, and its status tip says why.
    EXPECT_FALSE(item("AbsorbanceAction")->isEnabled());
    EXPECT_TRUE(item("AbsorbanceAction")->statusTip().contains("corrected mode"));

    // The same steps as startCorrected, written out so the disabled state above could be checked
    // first.
    toolButton(*form, "WhiteButton")->click();
    measureOnce();
    toolButton(*form, "typeButton")->click();
    moveLine(300.0);
    measureOnce();
    ASSERT_TRUE(item("AbsorbanceAction")->isEnabled());
    // The percent axis range, which must come back when absorbance is turned off.
    const QCPRange design = chart()->yAxis->range();

    item("AbsorbanceAction")->setChecked(true);
    chart()->replot();
    const ChartSeries& shown = part<ChartMenu>(*form, "ChartMenu")->shown().series(0);
    // Expected values come from the session's exact values, not the drawn ones. Where absorbanceOf
    // gives a non-finite value the chart must leave a gap.
    const std::vector<double> expected = absorbanceOf(drawnValues(form->session().exactSeries(0)));
    const std::vector<double> drawn = drawnValues(shown);
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        if (std::isfinite(expected[k]))
            EXPECT_DOUBLE_EQ(drawn[k], expected[k]) << k;
        else
            EXPECT_TRUE(std::isnan(drawn[k])) << k;
    }
    // Where the white had its line the percent is lowest: the highest absorbance.
    EXPECT_GT(drawn[200], 0.5);
    EXPECT_EQ(chart()->leftTitle(), "Absorbance");
    // While on, the axis takes ChartMenu's fixed absorbance range.
    EXPECT_EQ(chart()->yAxis->range(),
              QCPRange(ChartMenu::AbsorbanceMinimum, ChartMenu::AbsorbanceMaximum));

    item("AbsorbanceAction")->setChecked(false);
    EXPECT_EQ(chart()->leftTitle(), "Percent");
    EXPECT_EQ(chart()->yAxis->range(), design);

    // Back to counts with absorbance on: the counts' axis, absorbance off and disabled.
    item("AbsorbanceAction")->setChecked(true);
    // Leaving corrected mode with absorbance checked must uncheck and disable it and put the
    // counts axis back.
    toolButton(*form, "typeButton")->click();
    EXPECT_FALSE(item("AbsorbanceAction")->isChecked());
    EXPECT_FALSE(item("AbsorbanceAction")->isEnabled());
    EXPECT_EQ(chart()->leftTitle(), "Counts");
    EXPECT_DOUBLE_EQ(chart()->leftMinimum(), 0.0);
    EXPECT_DOUBLE_EQ(chart()->leftMaximum(), 65550.0);
}

TEST_F(ChartMenuWindow, SaveDisplayWritesTheMeasuredValuesWhateverTheSmoothing) {
    startShown();
    measureOnce();
    // Saving before and after choosing 25-point smoothing must give identical files, because a
    // display file holds the measured values, not the smoothed drawing.
    prompts.files.push_back(folder.filePath("plain.txt"));
    toolButton(*form, "SaveScan")->click();
    item("Smoothing25Action")->trigger();
    chart()->replot();
    prompts.files.push_back(folder.filePath("smoothed.txt"));
    toolButton(*form, "SaveScan")->click();
    ASSERT_FALSE(contentOf(folder.filePath("plain.txt")).isEmpty());
    EXPECT_EQ(contentOf(folder.filePath("smoothed.txt")), contentOf(folder.filePath("plain.txt")));
}

struct ExportCase {
    std::string name;
    bool singleChannel;
    const char* calibration;
    // Window size of the moving average; 1 selects Smoothing1Action, which the JCAMP-DX file
    // records as NONE.
    std::size_t smoothing;
};

class ExportFromTheMenu : public ChartMenuWindow, public ::testing::WithParamInterface<ExportCase> {
protected:
    // The values the test expects to be shown: the exact values split into channels of Pixels /
    // channels each and smoothed with the case's window, the other option false.
    std::vector<double> expectedValues() const {
        const Session& session = form->session();
        const std::size_t channels = session.singleChannel() ? 1 : 2;
        return transformedChannels(session.exactValues(), channels, Pixels / channels,
                                   {false, GetParam().smoothing});
    }
};

TEST_P(ExportFromTheMenu, CsvIsWhatHalvaneAcquireWritesOfTheShownValues) {
    startShown(GetParam().singleChannel, GetParam().calibration);
    measureOnce();
    // The menu item is found by name from the window size, e.g. 5 gives Smoothing5Action.
    item(QString("Smoothing%1Action").arg(GetParam().smoothing).toLatin1().constData())->trigger();
    const QString path = folder.filePath("shown.csv");
    exportTo(path);
    ASSERT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_EQ(prompts.fileDialogs.last(),
              "save:CSV table (*.csv);;JCAMP-DX spectrum (*.jdx *.dx *.jcamp)");
    // CSV never asks for a resampling step.
    EXPECT_TRUE(prompts.numberQuestions.empty()) << "a CSV holds the wavelengths as they are";
    const Session& session = form->session();
    // The wavelengths count as calibrated only when a calibration file was given.
    EXPECT_EQ(session.wavelengths().WavelengthCalibrated, GetParam().calibration != nullptr);
    const std::vector<double> values = expectedValues();
    const std::vector<double> ch1 = session.exactWavelengths(0), ch2 = session.exactWavelengths(1);
    const CsvMeasurement rows{Pixels, session.singleChannel(), values, ch1, ch2};
    // The file must equal the CSV helpers' header and rows for these values and both channels'
    // wavelengths, byte for byte.
    EXPECT_EQ(contentOf(path), CsvHeader(false) + CsvRows(rows, std::nullopt));
}

// In nm the step is asked for and answered with none: the values at the calibration's
// wavelengths.
TEST_P(ExportFromTheMenu, JcampReadsBackAsTheShownValuesWithTheSettings) {
    startShown(GetParam().singleChannel, GetParam().calibration);
    measureOnce();
    item(QString("Smoothing%1Action").arg(GetParam().smoothing).toLatin1().constData())->trigger();
    const QString path = folder.filePath("shown.jdx");
    // 0.0 answers the step question with none; with no calibration no question is asked and the
    // answer stays unused.
    prompts.numbers.push_back(0.0);
    exportTo(path);
    ASSERT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_EQ(prompts.numberQuestions.size(), GetParam().calibration ? 1u : 0u);
    const JcampBlock file = readJcamp(contentOf(path));
    const std::size_t channels = GetParam().singleChannel ? 1 : 2;
    // One spectrum block per channel, e.g. two blocks of 256 points.
    const std::vector<const JcampBlock*> blocks = file.spectra();
    ASSERT_EQ(blocks.size(), channels);
    const std::vector<double> values = expectedValues();
    const std::size_t perChannel = Pixels / channels;
    for (std::size_t k = 0; k < channels; ++k) {
        const JcampBlock& b = *blocks[k];
        // A window of 1 is written as NONE, larger ones as MOVING AVERAGE with the size.
        EXPECT_EQ(b.value("$SMOOTHING"),
                  GetParam().smoothing == 1
                      ? QByteArray("NONE")
                      : "MOVING AVERAGE " + QByteArray::number(GetParam().smoothing));
        // The recorded settings are those the fixture wrote, with no dark or white applied.
        EXPECT_EQ(b.value("$INTEGRATION TIME MS"), "1");
        EXPECT_EQ(b.value("$AVERAGING"), "1");
        EXPECT_EQ(b.value("$TRIGGER MODE"), "internal");
        EXPECT_EQ(b.value("$DARK APPLIED"), "NO");
        EXPECT_EQ(b.value("$WHITE APPLIED"), "NO");
        EXPECT_EQ(b.value("YUNITS"), "ARBITRARY UNITS");
        // Each channel names its own calibration key (A0 for the first, B0 for the second),
        // present only when calibrated.
        EXPECT_EQ(b.value(k == 0 ? "$CALIBRATION A0" : "$CALIBRATION B0").has_value(),
                  GetParam().calibration != nullptr);
        EXPECT_EQ(b.value("$RESAMPLING"), "NONE");
        // Each block is checked against its own channel's slice of the expected values.
        expectShownValues(b.points, std::span(values).subspan(k * perChannel, perChannel));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportFromTheMenu,
                         ::testing::Values(ExportCase{"OneChannelPixels", true, nullptr, 1},
                                           ExportCase{"OneChannelSmoothed", true, nullptr, 5},
                                           ExportCase{"TwoChannelsNanometresSmoothed", false,
                                                      "calibration-halves.ini", 9}),
                         [](const auto& info) { return info.param.name; });

// A JCAMP-DX file in nm asks for the step of an even grid, offered about as fine as the
// wavelengths; each channel's values are then at the step's multiples, linear between the
// calibration's wavelengths, as XYDATA, which jcampconverter reads.
TEST_F(ChartMenuWindow, JcampInNanometresIsWrittenOnTheChosenEvenGrid) {
    // Two calibrated channels; 0.5 nm answers the step question.
    startShown(false, "calibration-halves.ini");
    measureOnce();
    const QString path = folder.filePath("even.jdx");
    prompts.numbers.push_back(0.5);
    exportTo(path);
    ASSERT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    ASSERT_EQ(prompts.numberQuestions.size(), 1u);
    const NumberQuestion& asked = prompts.numberQuestions.front();
    const Session& session = form->session();
    // The question must offer suggestedResamplingStep of channel 1's wavelengths, from 0 upwards
    // with 0 shown as none.
    EXPECT_EQ(asked.value, suggestedResamplingStep(session.exactWavelengths(0)));
    EXPECT_EQ(asked.minimum, 0.0);
    EXPECT_EQ(asked.minimumText, "none");
    EXPECT_EQ(asked.suffix, " nm");
    const JcampBlock file = readJcamp(contentOf(path));
    constexpr std::size_t PerChannel = Pixels / 2;
    for (int k = 0; k < 2; ++k) {
        // Expected values are each channel's exact values resampled linearly onto the 0.5 nm grid;
        // y must match within the tolerance and x exactly.
        const EvenSamples grid = resampledLinear(
            session.exactWavelengths(k),
            std::span(session.exactValues()).subspan(std::size_t(k) * PerChannel, PerChannel), 0.5);
        const std::vector<std::pair<double, double>> read = file.channelPoints(k + 1);
        expectShownValues(read, grid.values);
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(read[i].first, grid.x(i)) << i;
    }
    for (const JcampBlock* block : file.spectra()) {
        EXPECT_EQ(block->value("$RESAMPLING"), "LINEAR INTERPOLATION");
        // Each block must hold exactly one XYDATA section.
        EXPECT_EQ(block->count("XYDATA"), 1);
    }
    expectJcampconverterReadsTheXyData(path);
}

TEST_F(ChartMenuWindow, CancelledStepWritesNothing) {
    // A thermal build with a single-channel calibration, so one step question is expected.
    startShown(true, "calibration-single.ini", BuildKind::Thermal);
    measureOnce();
    // nullopt cancels the step question: no file is written and no error shown.
    prompts.numbers.push_back(std::nullopt);
    exportTo(folder.filePath("none.jdx"));
    EXPECT_EQ(prompts.numberQuestions.size(), 1u);
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("none.jdx")));
}

TEST_F(CorrectedWindow, ExportedAbsorbanceIsWhatTheChartShows) {
    startCorrected();
    item("AbsorbanceAction")->setChecked(true);
    const QString path = folder.filePath("absorbance.jdx");
    exportTo(path);
    const JcampBlock file = readJcamp(contentOf(path));
    // The absorbance export marks its y units as absorbance and records that the white was
    // applied.
    EXPECT_EQ(file.value("YUNITS"), "ABSORBANCE");
    EXPECT_EQ(file.value("$WHITE APPLIED"), "YES");
    // Expected from channel 1, the first Pixels exact values.
    const std::vector<double> expected =
        absorbanceOf(std::span(form->session().exactValues()).first(Pixels));
    expectShownValues(file.points, expected);
}

// One case of exporting a loaded display; only the one-channel calibrated case sets nanometres.
struct DisplayExportCase {
    std::string name;
    BuildKind kind;
    const char* calibration;
    std::size_t smoothing;
    // The file's x are wavelengths, not pixel numbers.
    bool nanometres;
};

// A display file saved with the line at 200 and loaded after a measurement with it at 400. Only a
// one-channel file in nm holds wavelengths; a two-channel one numbers its points by pixel.
class ExportOfALoadedDisplay : public ChartMenuWindow,
                               public ::testing::WithParamInterface<DisplayExportCase> {
protected:
    void arrange() {
        // With a calibration the units are switched to nm in setup before measuring, so the saved
        // display carries them.
        startShown(true, GetParam().calibration, GetParam().kind);
        if (GetParam().calibration) {
            toolButton(*form, "SetupButton")->click();
            part<QPushButton>(*setupDialog(*form), "Pixelsnm")->click();
            part<QPushButton>(*setupDialog(*form), "Button1")->click();
            ASSERT_TRUE(waitUntil([this] { return form->session().cameraIdle(); }));
            ASSERT_TRUE(form->session().settings().WavelengthUnits);
        }
        measureOnce();
        loadAfterMeasuringAgain(display(), 400.0);
        // Smoothing is chosen last, after the load, so it applies to the loaded file.
        item(QString("Smoothing%1Action").arg(GetParam().smoothing).toLatin1().constData())
            ->trigger();
    }
    QString display() const { return folder.filePath("display.txt"); }
    // The file's records as the chart draws them: x as written, channel 1's y smoothed, as many
    // as channel 1 has points.
    std::pair<std::vector<double>, std::vector<double>> filePoints() const {
        std::vector<double> x, y;
        const QList<QByteArray> lines = contentOf(display()).split('\n');
        // Records start at index 3, after the display file's header lines. Reading stops at a line
        // with fewer than two fields or once channel 1's point count is reached.
        for (qsizetype k = 3; k < lines.size() && x.size() < form->session().series1().size();
             ++k) {
            const QList<QByteArray> fields = lines[k].trimmed().split(',');
            if (fields.size() < 2)
                break;
            x.push_back(fields[0].trimmed().toDouble());
            y.push_back(fields[1].trimmed().toDouble());
        }
        // Only y is smoothed; x is returned as read.
        return {x, transformedChannels(y, 1, y.size(), {false, GetParam().smoothing})};
    }
};

TEST_P(ExportOfALoadedDisplay, CsvHoldsTheFilesPointsAsShown) {
    arrange();
    const QString path = folder.filePath("display.csv");
    exportTo(path);
    ASSERT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    const auto [x, y] = filePoints();
    ASSERT_FALSE(y.empty());
    const bool nm = GetParam().nanometres;
    // Written as one channel of the file's points; x is passed only when the file holds
    // wavelengths, otherwise an empty span.
    EXPECT_EQ(contentOf(path), CsvHeader(false) + CsvRows({std::int32_t(y.size()),
                                                           true,
                                                           y,
                                                           nm ? std::span<const double>(x)
                                                              : std::span<const double>(),
                                                           {}},
                                                          std::nullopt));
}

// In nm the step is answered with none: the file's own wavelengths.
TEST_P(ExportOfALoadedDisplay, JcampIsTitledByTheFileAndClaimsNoSettings) {
    arrange();
    const QString path = folder.filePath("display.jdx");
    prompts.numbers.push_back(0.0);
    exportTo(path);
    // The step question is asked only for the file in nm.
    EXPECT_EQ(prompts.numberQuestions.size(), GetParam().nanometres ? 1u : 0u);
    ASSERT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    const JcampBlock file = readJcamp(contentOf(path));
    const auto [x, y] = filePoints();
    // The title is the display file's name, and no acquisition settings are written for data
    // loaded from a file.
    EXPECT_EQ(file.value("TITLE"), "display.txt");
    EXPECT_EQ(file.value("XUNITS"), GetParam().nanometres ? "NANOMETERS" : "ARBITRARY UNITS");
    EXPECT_EQ(file.value("YUNITS"), "ARBITRARY UNITS");
    for (const char* setting : {"$INTEGRATION TIME MS", "$AVERAGING", "$TRIGGER MODE"})
        EXPECT_FALSE(file.value(setting).has_value()) << setting;
    expectShownValues(file.points, y);
    for (std::size_t i = 0; i < y.size(); ++i)
        EXPECT_DOUBLE_EQ(file.points[i].first, GetParam().nanometres ? x[i] : double(i)) << i;
}

// TwoChannelsOnANanometreAxis still expects pixel numbers, because a two-channel display numbers
// its points by pixel.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportOfALoadedDisplay,
    ::testing::Values(DisplayExportCase{"Pixels", BuildKind::Standard, nullptr, 1, false},
                      DisplayExportCase{"PixelsSmoothed", BuildKind::Standard, nullptr, 9, false},
                      DisplayExportCase{"TwoChannelsOnANanometreAxis", BuildKind::Standard,
                                        "calibration-halves.ini", 1, false},
                      DisplayExportCase{"OneChannelInNanometres", BuildKind::Thermal,
                                        "calibration-single.ini", 5, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(CorrectedWindow, AbsorbanceOfALoadedDisplayFileIsShownAndExported) {
    startCorrected();
    const QString display = folder.filePath("percent.txt");
    // Saved with the white's dip at 200 and the line at 300, then measured at 100, so the loaded
    // file is what must be shown.
    loadAfterMeasuringAgain(display, 100.0);
    ASSERT_TRUE(item("AbsorbanceAction")->isEnabled());
    item("AbsorbanceAction")->setChecked(true);
    chart()->replot();
    // Expected from channel 1 of the file itself, not from the measurement since.
    const std::vector<double> percent = readDisplayChannels(display).ch1;
    const std::vector<double> expected = absorbanceOf(percent);
    const ChartSeries& shown = part<ChartMenu>(*form, "ChartMenu")->shown().series(0);
    // The dip of the white's line at 200, saved with the line at 300, not the 100 measured since.
    EXPECT_DOUBLE_EQ(shown.y[200], expected[200]);
    EXPECT_GT(shown.y[200], 0.5);

    const QString path = folder.filePath("percent.jdx");
    exportTo(path);
    const JcampBlock file = readJcamp(contentOf(path));
    EXPECT_EQ(file.value("YUNITS"), "ABSORBANCE");
    // Every percent is above 0 here, so no point is a gap.
    EXPECT_EQ(file.points.size(), expected.size());
    expectShownValues(file.points, expected);
}

TEST_F(ChartMenuWindow, ExportIntoAMissingFolderIsAnErrorBoxAndNoFile) {
    startShown();
    measureOnce();
    const QString path = folder.filePath("missing/shown.csv");
    exportTo(path);
    // One error box naming the path, and the missing folder is not created.
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains(path)) << errors()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("missing")));
}

} // namespace
