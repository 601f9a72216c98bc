#include "display/ImageSizeDialog.h"
#include "display/PeakLabels.h"
#include "display/SpectrumChart.h"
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

constexpr std::int32_t Pixels = 512;
const QString ImageFilter =
    QStringLiteral("save:PNG image (*.png);;SVG image (*.svg);;PDF document (*.pdf)");

// The chart's menu on the window driven by its parts: a line at an element the test moves, on a
// flat background, from the recording fake server.
class ChartMenuWindow : public MainFormFixture {
protected:
    void startShown(bool singleChannel = true, const char* calibration = nullptr) {
        server->pixelCount = Pixels;
        server->data = [centre = centre_](std::int32_t rows, std::int32_t pixels) {
            CountArray block = CountArray::matrix(rows, pixels);
            const double at = centre->load();
            for (std::size_t i = 0; i < block.values.size(); ++i) {
                const double d = (static_cast<double>(i % pixels) - at) / 6.0;
                block.values[i] = static_cast<std::int32_t>(1000 + 30000 * std::exp(-d * d));
            }
            return block;
        };
        DeviceProperties settings = usualSettings(Pixels, singleChannel);
        if (calibration)
            settings.CalibrationFileName =
                QStringLiteral(HALVANE_SOURCE_DIR "/data/") + calibration;
        writeSettings(settings);
        start();
        form->move(0, 0);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    SpectrumChart* chart() const { return chartOf(*form); }
    QAction* item(const char* name) const { return part<QAction>(*form, name); }
    const std::vector<PeakLabels::Label>& labels() const {
        chart()->replot();
        return part<PeakLabels>(*form, "PeakLabels")->labels();
    }
    void moveLine(double element) { centre_->store(element); }

    // The extremes of channel 1's drawn points.
    std::pair<double, double> shownRange() const {
        const ChartSeries& s = form->session().series1();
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
        QTimer::singleShot(0, form.get(), [size] {
            auto* dialog = qobject_cast<ImageSizeDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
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
        startShown();
        if (GetParam().shown == Shown::LoadedDisplay) {
            measureOnce();
            const QString display = folder.filePath("display.txt");
            prompts.files.push_back(display);
            toolButton(*form, "SaveScan")->click();
            moveLine(400.0);
            measureOnce();
            prompts.files.push_back(display);
            toolButton(*form, "LoadScan")->click();
            return;
        }
        const int before = form->session().cyclesCompleted();
        toolButton(*form, "StartButton")->click();
        ASSERT_TRUE(waitUntil([&] { return form->session().cyclesCompleted() >= before + 2; }));
        if (GetParam().shown == Shown::Stopped) {
            toolButton(*form, "StopButton")->click();
            ASSERT_TRUE(waitUntil([this] { return !form->session().runActive(); }));
        }
    }

    void TearDown() override {
        if (form && form->session().runActive()) {
            toolButton(*form, "StopButton")->click();
            waitUntil([this] { return !form->session().runActive(); });
        }
    }
};

TEST_P(ChartMenuOnData, EveryItemActsOnTheShownData) {
    arrange();
    const QCPRange design = chart()->yAxis->range();

    item("FitYAction")->trigger();
    const auto [low, high] = shownRange();
    const QCPRange fitted = chart()->yAxis->range();
    EXPECT_NEAR(fitted.lower, low - 0.05 * (high - low), 1e-6 * high);
    EXPECT_NEAR(fitted.upper, high + 0.05 * (high - low), 1e-6 * high);
    item("DesignAxesAction")->trigger();
    EXPECT_EQ(chart()->yAxis->range(), design);

    item("KeepOverlayAction")->trigger();
    ASSERT_EQ(chart()->graphCount(), 1);
    EXPECT_EQ(chart()->legend->itemCount(), 1);
    EXPECT_TRUE(item("ClearOverlaysAction")->isEnabled());

    item("LabelPeaksAction")->setChecked(true);
    ASSERT_EQ(labels().size(), 1u);
    // The line at element 200 (saved and loaded back for the display file), in pixel numbers.
    EXPECT_EQ(labels()[0].text, "200");

    item("ClearOverlaysAction")->trigger();
    EXPECT_EQ(chart()->graphCount(), 0);
    EXPECT_FALSE(item("ClearOverlaysAction")->isEnabled());
}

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
    const double keptTop = chart()->graph(0)->data()->at(200)->value;
    moveLine(300.0);
    measureOnce();
    ASSERT_TRUE(waitUntil([this] { return !labels().empty() && labels()[0].text == "300"; }));
    EXPECT_DOUBLE_EQ(chart()->graph(0)->data()->at(200)->value, keptTop);
    EXPECT_EQ(chart()->graphCount(), 1);
}

TEST_F(ChartMenuWindow, ChangingTheXUnitsClearsOverlaysAndLabelsTurnToNanometres) {
    startShown(false, "calibration-halves.ini");
    measureOnce();
    item("KeepOverlayAction")->trigger();
    item("LabelPeaksAction")->setChecked(true);
    ASSERT_FALSE(labels().empty());
    EXPECT_FALSE(labels()[0].text.contains(QRegularExpression("[.,]")));

    toolButton(*form, "SetupButton")->click();
    part<QPushButton>(*setupDialog(*form), "Pixelsnm")->click();
    part<QPushButton>(*setupDialog(*form), "Button1")->click();
    ASSERT_TRUE(waitUntil([this] { return form->session().cameraIdle(); }));
    ASSERT_TRUE(form->session().settings().WavelengthUnits);
    EXPECT_EQ(chart()->graphCount(), 0);
    EXPECT_FALSE(item("ClearOverlaysAction")->isEnabled());

    measureOnce();
    ASSERT_FALSE(labels().empty());
    EXPECT_TRUE(labels()[0].text.contains(QRegularExpression("^\\d+[.,]\\d$")))
        << labels()[0].text.toStdString();
}

struct SavedCase {
    std::string name;
    QString fileName;
    QByteArray signature;
};

class SaveImageFromTheMenu : public ChartMenuWindow,
                             public ::testing::WithParamInterface<SavedCase> {};

TEST_P(SaveImageFromTheMenu, AsksForAFileAndWritesItsFormat) {
    startShown();
    measureOnce();
    const QString path = folder.filePath(GetParam().fileName);
    saveImage(path);
    EXPECT_EQ(prompts.fileDialogs.last(), ImageFilter);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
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
    EXPECT_EQ(QImage(folder.filePath("screen.png")).size(), chart()->size());
    saveImage(folder.filePath("chosen.png"), QSize(1200, 700));
    EXPECT_EQ(QImage(folder.filePath("chosen.png")).size(), QSize(1200, 700));
}

TEST_F(ChartMenuWindow, SaveIntoAMissingFolderIsAnErrorBoxAndNoFile) {
    startShown();
    measureOnce();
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
    answerSizeDialog(std::nullopt);
    item("SaveImageAction")->trigger();
    EXPECT_EQ(prompts.fileDialogs.count(ImageFilter), 1);
    EXPECT_TRUE(QDir(folder.path()).entryList({"*.png", "*.svg", "*.pdf"}).isEmpty());

    const QString path = folder.filePath("old.png");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    prompts.answers.push_back(PromptAnswer::No);
    saveImage(path);
    EXPECT_EQ(prompts.shown.back().text, "File already exist!Overwrite? ");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
}

} // namespace
