#include "display/ImageSizeDialog.h"
#include "display/SpectrumChart.h"
#include "shell/QtPrompts.h"
#include "support/MainFormFixture.h"
#include "support/MainWindowParts.h"
#include "support/QtApp.h"
#include "support/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <string>

namespace {

// The window a message box comes up over, and whether it is kept on top.
struct BoxPlace {
    QWidget* parent = nullptr;
    bool onTop = false;
};

BoxPlace placeOfNextBox(QtPrompts& prompts) {
    BoxPlace place;
    QTimer::singleShot(0, [&place] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        place = {box->parentWidget(), box->windowFlags().testFlag(Qt::WindowStaysOnTopHint)};
        box->accept();
    });
    prompts.message("Value must be >0!", "Halvane", PromptIcon::Error, PromptButtons::Ok);
    return place;
}

// A refused entry's box comes up over the dialog kept on top, not under it beside the main window.
TEST(QtPromptsOwner, BoxComesOverADialogKeptOnTop) {
    qtApp();
    QWidget main;
    main.show();
    QDialog setup(&main, Qt::Dialog | Qt::WindowStaysOnTopHint);
    setup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    QtPrompts prompts;
    prompts.setParent(&main);
    const BoxPlace over = placeOfNextBox(prompts);
    EXPECT_EQ(over.parent, &setup);
    EXPECT_TRUE(over.onTop);

    setup.hide();
    main.activateWindow();
    const BoxPlace alone = placeOfNextBox(prompts);
    EXPECT_EQ(alone.parent, &main);
    EXPECT_FALSE(alone.onTop);
}

constexpr std::int32_t Pixels = 512;

class WindowSurfaces : public MainFormFixture {
protected:
    void startShown() {
        server->pixelCount = Pixels;
        DeviceProperties settings = usualSettings(Pixels, false);
        settings.CalibrationFileName =
            QStringLiteral(HALVANE_SOURCE_DIR "/data/calibration-halves.ini");
        writeSettings(settings);
        start();
        form->move(0, 0);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    SpectrumChart* chart() const { return chartOf(*form); }
    bool idle() const { return form->session().cameraIdle() && !form->session().runActive(); }

    void switchUnits() {
        toolButton(*form, "SetupButton")->click();
        part<QPushButton>(*setupDialog(*form), "Pixelsnm")->click();
        part<QPushButton>(*setupDialog(*form), "Button1")->click();
        ASSERT_TRUE(waitUntil([this] { return idle(); }));
    }

    // Pixels of the two traces (green and red, over a gray background) in the chart as drawn now.
    int tracePixels() const {
        const QImage image = chart()->toPixmap().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const int spread = std::max({c.red(), c.green(), c.blue()}) -
                                   std::min({c.red(), c.green(), c.blue()});
                count += spread > 80;
            }
        return count;
    }
};

// Closing the dialog that switched the units redraws the chart at once: the new axis, and the
// last measurement drawn against it, before any new measurement.
TEST_F(WindowSurfaces, SwitchedUnitsShowTheNewAxisWithTheLastValuesAtOnce) {
    startShown();
    measureOnce();
    for (const char* title : {"Wavelength nm ", "Pixel number "}) {
        int replots = 0;
        const auto counter =
            QObject::connect(chart(), &QCustomPlot::afterReplot, [&replots] { ++replots; });
        const std::int64_t cycles = form->session().cyclesCompleted();
        switchUnits();
        EXPECT_TRUE(waitUntil([&replots] { return replots > 0; })) << title;
        QObject::disconnect(counter);
        EXPECT_EQ(form->session().cyclesCompleted(), cycles);
        EXPECT_EQ(chart()->xAxis->label(), title);
        const ChartSeries& series = form->session().series1();
        const QCPRange range = chart()->xAxis->range();
        ASSERT_TRUE(series.drawn[0]) << title;
        EXPECT_TRUE(range.contains(series.x[Pixels / 4])) << title << " " << series.x[Pixels / 4];
        EXPECT_GT(tracePixels(), 50) << title;
    }
}

enum class Target { Fifo, LinkToFifo };

struct OutputCase {
    std::string name;
    Target target;
    QString fileName;
    const char* action;
};

class NonRegularOutputs : public WindowSurfaces,
                          public ::testing::WithParamInterface<OutputCase> {};

// Every file the window writes is a regular one: a FIFO, or a link to one, named as the output is
// refused with the reason, and stays what it was. (A FIFO stands for any device: a failing
// writer would replace a real one.)
TEST_P(NonRegularOutputs, AreRefusedAndLeftAsTheyWere) {
    startShown();
    measureOnce();
    const QString path = folder.filePath(GetParam().fileName);
    const QString fifo = GetParam().target == Target::Fifo ? path : folder.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    if (GetParam().target == Target::LinkToFifo) {
        ASSERT_TRUE(QFile::link(fifo, path));
    }
    prompts.files.push_back(path);
    prompts.answers.push_back(PromptAnswer::Yes); // overwrite
    QTimer::singleShot(0, form.get(), [] {
        if (auto* dialog = qobject_cast<ImageSizeDialog*>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    part<QAction>(*form, GetParam().action)->trigger();
    ASSERT_TRUE(waitUntil([this] { return idle(); }));
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains("not a regular file")) << errors()[0].toStdString();
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    if (GetParam().target == Target::LinkToFifo) {
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), fifo);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NonRegularOutputs,
    ::testing::Values(
        OutputCase{"PngOverFifo", Target::Fifo, "chart.png", "SaveImageAction"},
        OutputCase{"PngOverLinkToFifo", Target::LinkToFifo, "chart.png", "SaveImageAction"},
        OutputCase{"SvgOverLinkToFifo", Target::LinkToFifo, "chart.svg", "SaveImageAction"},
        OutputCase{"PdfOverFifo", Target::Fifo, "chart.pdf", "SaveImageAction"},
        OutputCase{"CsvOverLinkToFifo", Target::LinkToFifo, "shown.csv", "ExportAction"}),
    [](const auto& info) { return info.param.name; });

} // namespace
