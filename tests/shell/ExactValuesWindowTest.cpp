#include "display/ChartMenu.h"
#include "display/SpectrumChart.h"
#include "support/JcampReader.h"
#include "support/KnownScans.h"
#include "support/MainFormFixture.h"
#include "support/MainWindowParts.h"
#include "support/Waiting.h"

#include <QAction>
#include <QFile>
#include <QTest>

#include <atomic>
#include <cmath>
#include <memory>

namespace {

// The window on a camera of known, differing scans, averaged 4 at a time. What the window shows
// in counts and percent stays the design's (a truncating average, 1 count below the dark); what
// the chart menu exports and the absorbance it draws are exact.
class ExactValuesWindow : public MainFormFixture {
protected:
    // Counts added to every scan: none for the dark, 40 for the white, and for the sample 20
    // above the dark but 2 below it at element 0.
    enum class Light { Dark, White, Sample };

    void SetUp() override {
        server->pixelCount = KnownScans::Pixels;
        server->data = [light = light_](std::int32_t rows, std::int32_t) {
            CountArray block = KnownScans::block(rows);
            for (std::size_t k = 0; k < block.values.size(); ++k) {
                const std::size_t element = k % KnownScans::Pixels;
                block.values[k] += *light == Light::White  ? 40
                                   : *light == Light::Dark ? 0
                                   : element == 0          ? -2
                                                           : 20;
            }
            return block;
        };
        DeviceProperties settings = usualSettings(KnownScans::Pixels, true);
        settings.Averaging = 4;
        writeSettings(settings);
        start();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void measureIn(Light light) {
        *light_ = light;
        measureOnce();
    }

    QAction* item(const char* name) const { return part<QAction>(*form, name); }

    // Export... answered with the path; the file's text.
    QByteArray exported(const QString& name) {
        const QString path = folder.filePath(name);
        prompts.files.push_back(path);
        item("ExportAction")->trigger();
        EXPECT_TRUE(waitUntil([this] { return form->session().cameraIdle(); }));
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    std::shared_ptr<std::atomic<Light>> light_ = std::make_shared<std::atomic<Light>>(Light::Dark);
};

TEST_F(ExactValuesWindow, ExportHoldsTheMeanWhereTheChartShowsTheTruncatedAverage) {
    measureIn(Light::Dark);
    const JcampBlock file = readJcamp(exported("counts.jdx"));
    ASSERT_EQ(file.points.size(), std::size_t(KnownScans::Pixels));
    for (std::size_t i = 0; i < file.points.size(); ++i) {
        EXPECT_EQ(file.points[i].second, KnownScans::mean(4, i)) << i;
        EXPECT_EQ(form->session().series1().y[i], std::trunc(KnownScans::mean(4, i))) << i;
    }
}

TEST_F(ExactValuesWindow, SampleBelowTheDarkHasNoAbsorbanceOnTheChartOrInTheExport) {
    measureIn(Light::Dark);
    toolButton(*form, "DarkButon")->click();
    measureIn(Light::Dark);
    toolButton(*form, "WhiteButton")->click();
    measureIn(Light::White);
    toolButton(*form, "typeButton")->click();
    measureIn(Light::Sample);
    // The design's percent: 1 count of the white's 40 below the dark, 20 of 40 above it.
    EXPECT_EQ(form->session().series1().y[0], 2.5);
    EXPECT_EQ(form->session().series1().y[1], 50);

    item("AbsorbanceAction")->setChecked(true);
    chartOf(*form)->replot();
    const ChartSeries& shown = part<ChartMenu>(*form, "ChartMenu")->shown().series(0);
    EXPECT_TRUE(std::isnan(shown.y[0])) << "no light, no absorbance";
    EXPECT_DOUBLE_EQ(shown.y[1], -std::log10(0.5));

    const JcampBlock file = readJcamp(exported("absorbance.jdx"));
    EXPECT_EQ(file.value("YUNITS"), "ABSORBANCE");
    std::size_t written = 0;
    for (const auto& [x, y] : file.points) {
        if (x == 0) {
            EXPECT_TRUE(std::isnan(y)) << "the gap is no number";
            continue;
        }
        EXPECT_DOUBLE_EQ(y, -std::log10(0.5)) << x;
        ++written;
    }
    EXPECT_EQ(written, std::size_t(KnownScans::Pixels) - 1);
}

TEST_F(ExactValuesWindow, AbsorbanceOfAWhiteWithoutLightIsRefusedWithItsReason) {
    measureIn(Light::Dark);
    toolButton(*form, "DarkButon")->click();
    measureIn(Light::Dark);
    toolButton(*form, "WhiteButton")->click();
    measureIn(Light::Dark);
    toolButton(*form, "typeButton")->click();
    measureIn(Light::Sample);

    item("AbsorbanceAction")->setChecked(true);
    EXPECT_FALSE(item("AbsorbanceAction")->isChecked());
    EXPECT_EQ(errors(), QStringList{"The white reference holds no light above the noise (its "
                                    "highest value is 0.01 counts, the noise about 0 counts): "
                                    "absorbance needs one with light."});
    EXPECT_EQ(chartOf(*form)->leftTitle(), "Percent");
}

} // namespace
