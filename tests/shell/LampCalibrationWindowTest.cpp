/*
 * Runs the lamp calibration dialog in the main window and checks it against CalibrateFromLamp
 * applied by hand to the same counts. The first fixture loads the simulator's camera server module
 * with a fixed seed, measures once with a chosen integration time, and then opens the dialog
 * through calibrate(). calibrate() queues a zero-delay timer before it triggers the menu action,
 * so the callback runs inside the modal dialog's own event loop, where it inspects the dialog and
 * closes it. Saving writes the coefficients' text, remembers the file and switches the chart to
 * wavelength units; closing without saving, saturated lines, a flat spectrum and the corrected
 * mode each leave the axis and units unchanged.
 */
#include "display/SpectrumChart.h"
#include "session/LampCalibration.h"
#include "simulator/SimulatorSettings.h"
#include "support/ClearedEnvironment.h"
#include "support/MainFormFixture.h"
#include "support/MainWindowParts.h"
#include "support/Waiting.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

namespace {

// Calibrate from lamp in the window on the simulator, whose spectrum is a mercury-argon lamp's.
class LampCalibrationWindow : public MainFormFixture {
protected:
    // The environment is cleared to the simulator's variables and the seed is fixed, so the
    // simulated spectrum is the same on every run; loadRealModule makes the fixture load the
    // server module named by HALVANE_CAMERA_SERVER.
    void SetUp() override {
        environment_.emplace(SimulatorVariables);
        setenv("HALVANE_SIM_SEED", "12345", 1);
        setenv("HALVANE_CAMERA_SERVER", HALVANE_BIN_DIR "/halvane-camera-server.so", 1);
        loadRealModule = true;
    }
    // The window is destroyed first, while the module's variable is still set; resetting the
    // optional then restores the environment that ClearedEnvironment replaced.
    void TearDown() override {
        form.reset();
        unsetenv("HALVANE_CAMERA_SERVER");
        environment_.reset();
    }

    // The simulator's 2048 pixels as two halves of one detector, measured once.
    void startMeasured(std::int32_t integrationMs) {
        DeviceProperties settings = usualSettings(2048);
        settings.IntegrationTime = integrationMs;
        writeSettings(settings);
        start();
        // On failure the message carries every error the window reported, which explains why the
        // device did not connect.
        ASSERT_TRUE(form->session().device().Connected) << errors().join('\n').toStdString();
        measureOnce();
    }

    // What halvane-acquire --calibrate makes of the counts measured.
    LampCalibration expected() const {
        // Uses the same inputs the window holds: the exact values, pixel count, single-channel
        // flag, the saturation for the device's resolution and whether the two halves form one
        // detector.
        const Session& session = form->session();
        return CalibrateFromLamp(lampChannels(session.exactValues(), session.device().PixelCount,
                                              session.singleChannel()),
                                 deviceSaturation(session.device().Resolution),
                                 session.halvesOfOneDetector(), LampKind::MercuryArgon);
    }

    // Opens the dialog from the menu; `inside` runs while it is shown, then it is closed unless
    // `inside` closed it.
    void calibrate(const std::function<void(QDialog&)>& inside) {
        bool seen = false;
        // Queued before the trigger, this fires once trigger() is blocked in the dialog's modal
        // loop; a modal widget with any other name is left alone, so seen stays false and the test
        // fails.
        QTimer::singleShot(0, form.get(), [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != "LampCalibrationDialog")
                return;
            seen = true;
            inside(*dialog);
            // inside may already have closed the dialog, for example by saving, so it is rejected
            // only while still shown.
            if (dialog->isVisible())
                dialog->reject();
        });
        part<QAction>(*form, "CalibrateLampAction")->trigger();
        ASSERT_TRUE(waitUntil([this] { return form->session().cameraIdle(); }));
        ASSERT_TRUE(seen);
    }

    SpectrumChart* chart() const { return chartOf(*form); }

private:
    std::optional<ClearedEnvironment> environment_;
};

TEST_F(LampCalibrationWindow, ListsAndMarksTheLinesThenSavesAndLoadsTheCalibration) {
    startMeasured(10);
    const LampCalibration lamp = expected();
    ASSERT_TRUE(lamp.coefficients) << lamp.failure.toStdString();
    const QString path = folder.filePath("lamp.ini");
    calibrate([&](QDialog& dialog) {
        auto* table = part<QTableWidget>(dialog, "LampLinesTable");
        ASSERT_EQ(static_cast<std::size_t>(table->rowCount()), lamp.lines.size());
        // Column 0 shows the channel counted from 1 (channel 0 shows "1"), and column 2 the
        // wavelength with three decimals.
        EXPECT_EQ(table->item(0, 0)->text(), QString::number(lamp.lines[0].channel + 1));
        EXPECT_EQ(table->item(0, 2)->text(), QString::number(lamp.lines[0].wavelength, 'f', 3));
        EXPECT_TRUE(part<QLabel>(dialog, "LampResultLabel")->text().startsWith("RMS residual"));
        // A circle and a text per line on the chart.
        EXPECT_EQ(static_cast<std::size_t>(chart()->itemCount()), 2 * lamp.lines.size());
        prompts.files.push_back(path);
        part<QPushButton>(dialog, "SaveCalibrationButton")->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    // The scripted prompts record each file dialog as its kind followed by its filter.
    EXPECT_EQ(prompts.fileDialogs.last(), "save:ini files (*.ini)");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), CalibrationText(*lamp.coefficients));
    EXPECT_EQ(form->session().calibrationFileName(), path);
    EXPECT_TRUE(form->session().settings().WavelengthUnits);
    EXPECT_EQ(chart()->xAxis->label().trimmed(), "Wavelength nm");
    // After the save the chart's line markers are gone and its axis is relabelled in nanometres.
    EXPECT_EQ(chart()->itemCount(), 0);
    // The lamp's lines lie within the bottom axis.
    EXPECT_LT(chart()->bottomMinimum(), 436.0);
    EXPECT_GT(chart()->bottomMaximum(), 763.0);
}

TEST_F(LampCalibrationWindow, ClosedWithoutSavingChangesNothing) {
    startMeasured(10);
    const QString axis = chart()->xAxis->label();
    // An empty callback leaves the dialog open, so calibrate() rejects it.
    calibrate([&](QDialog&) {});
    EXPECT_EQ(prompts.fileDialogs.count("save:ini files (*.ini)"), 0);
    EXPECT_FALSE(form->session().settings().WavelengthUnits);
    EXPECT_EQ(chart()->xAxis->label(), axis);
    EXPECT_EQ(chart()->itemCount(), 0);
}

TEST_F(LampCalibrationWindow, SaturatedLinesShowTheReasonAndChangeNothing) {
    // At 500 ms the simulated lines saturate, so the direct calculation already fails, and the
    // dialog must show the same reason with an empty table and saving disabled.
    startMeasured(500);
    const LampCalibration lamp = expected();
    ASSERT_FALSE(lamp.coefficients);
    const QString axis = chart()->xAxis->label();
    calibrate([&](QDialog& dialog) {
        EXPECT_EQ(part<QLabel>(dialog, "LampResultLabel")->text(), lamp.failure);
        EXPECT_TRUE(lamp.failure.contains("saturated")) << lamp.failure.toStdString();
        EXPECT_EQ(part<QTableWidget>(dialog, "LampLinesTable")->rowCount(), 0);
        EXPECT_FALSE(part<QPushButton>(dialog, "SaveCalibrationButton")->isEnabled());
    });
    EXPECT_EQ(prompts.fileDialogs.count("save:ini files (*.ini)"), 0);
    // No calibration file was written: the settings file is still the folder's only .ini.
    EXPECT_EQ(QDir(folder.path()).entryList({"*.ini"}), QStringList("DevicePropertiesFile.ini"));
    EXPECT_EQ(chart()->xAxis->label(), axis);
    EXPECT_FALSE(form->session().settings().WavelengthUnits);
}

TEST_F(LampCalibrationWindow, WorksOnALoadedDisplayFileAsHalvaneAcquireDoes) {
    startMeasured(10);
    const QString display = folder.filePath("lamp.txt");
    prompts.files.push_back(display);
    // Saving and loading the same path makes the window's data come from the display file, so the
    // expected result uses the file's channels and its saturation, and treats two channels as one
    // detector only when the session says its halves are one.
    toolButton(*form, "SaveScan")->click();
    prompts.files.push_back(display);
    toolButton(*form, "LoadScan")->click();
    const auto channels = lampChannels(readDisplayChannels(display));
    const LampCalibration lamp =
        CalibrateFromLamp(channels, displayFileSaturation(channels),
                          channels.size() == 2 && form->session().halvesOfOneDetector());
    ASSERT_TRUE(lamp.coefficients) << lamp.failure.toStdString();
    const QString path = folder.filePath("from-file.ini");
    calibrate([&](QDialog& dialog) {
        EXPECT_EQ(
            static_cast<std::size_t>(part<QTableWidget>(dialog, "LampLinesTable")->rowCount()),
            lamp.lines.size());
        prompts.files.push_back(path);
        part<QPushButton>(dialog, "SaveCalibrationButton")->click();
    });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), CalibrationText(*lamp.coefficients));
    EXPECT_TRUE(form->session().settings().WavelengthUnits);
}

// A flat spectrum from the fake server: no line at all.
class FlatSpectrumWindow : public MainFormFixture {};

TEST_F(FlatSpectrumWindow, CalibrateFromLampShowsWhyNotAndChangesNothing) {
    // The fake server's spectrum is flat, so the dialog can only report a failure.
    server->pixelCount = 512;
    writeSettings(usualSettings(512));
    start();
    measureOnce();
    const QString axis = chartOf(*form)->xAxis->label();
    QString shownReason;
    // Unlike calibrate(), any modal dialog is taken here; its label text is kept for the
    // comparison after it closes.
    QTimer::singleShot(0, form.get(), [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shownReason = part<QLabel>(*dialog, "LampResultLabel")->text();
        dialog->reject();
    });
    part<QAction>(*form, "CalibrateLampAction")->trigger();
    ASSERT_TRUE(waitUntil([this] { return form->session().cameraIdle(); }));
    const Session& session = form->session();
    const LampCalibration lamp =
        CalibrateFromLamp(lampChannels(session.exactValues(), 512, session.singleChannel()),
                          deviceSaturation(16), session.halvesOfOneDetector());
    ASSERT_FALSE(lamp.coefficients);
    // Without this check an empty label would equal an empty failure text and hide a dialog that
    // never showed a reason.
    EXPECT_FALSE(shownReason.isEmpty());
    EXPECT_EQ(shownReason, lamp.failure);
    EXPECT_EQ(chartOf(*form)->xAxis->label(), axis);
    EXPECT_EQ(prompts.fileDialogs.count("save:ini files (*.ini)"), 0);
}

TEST_F(FlatSpectrumWindow, InTheCorrectedModeItAsksForRawDataFirst) {
    server->pixelCount = 512;
    writeSettings(usualSettings(512));
    start();
    // A white reference is taken and the display switched out of raw data; the action then reports
    // one error naming "Raw Data" instead of calibrating.
    toolButton(*form, "WhiteButton")->click();
    measureOnce();
    toolButton(*form, "typeButton")->click();
    part<QAction>(*form, "CalibrateLampAction")->trigger();
    ASSERT_TRUE(waitUntil([this] { return form->session().cameraIdle(); }));
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains("Raw Data")) << errors()[0].toStdString();
}

} // namespace
