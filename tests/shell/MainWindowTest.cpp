/*
 * Checks the main window's fixed texts and sizes in both builds: the status panels' count, minimum
 * widths and first texts, the toolbar buttons' captions, tooltips and minimum sizes, and the
 * in-process frame. makeForm only builds a window, while start also connects the fake device,
 * which the Thermal panel test and the text-fit test need. The text-fit test sets the widest
 * values the window is expected to show and asks textsThatDoNotFit for any label or button whose
 * text is cut off.
 */
#include "display/SpectrumChart.h"
#include "shell/StatusPanels.h"
#include "support/MainFormFixture.h"
#include "support/MainWindowParts.h"
#include "support/TextFit.h"
#include "support/Waiting.h"

#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

// Each pair is a panel's minimum width and its exact first text, in panel order.
struct PanelCase {
    BuildKind kind;
    std::vector<std::pair<int, QString>> panels;
};

class MainWindowTexts : public MainFormFixture, public ::testing::WithParamInterface<PanelCase> {};

// The panel count must match exactly; widths are only lower bounds, and texts must match exactly,
// trailing spaces included.
TEST_P(MainWindowTexts, StatusPanelsHaveAtLeastTheirWidthsAndTheirInitialTexts) {
    makeForm(GetParam().kind);
    const auto& expected = GetParam().panels;
    ASSERT_EQ(statusPanels(*form)->count(), int(expected.size()));
    for (int i = 0; i < int(expected.size()); ++i) {
        EXPECT_GE(statusPanels(*form)->panelWidth(i), expected[i].first) << i;
        EXPECT_EQ(statusPanels(*form)->text(i), expected[i].second) << i;
    }
}

// The Thermal build has 11 panels, the Standard build 8.
INSTANTIATE_TEST_SUITE_P(BothBuilds, MainWindowTexts,
                         ::testing::Values(PanelCase{BuildKind::Thermal,
                                                     {{50, "  X:"},
                                                      {50, "Ch1 Y:"},
                                                      {80, ""},
                                                      {80, ""},
                                                      {100, "T1:"},
                                                      {100, "T2: "},
                                                      {100, "T3: "},
                                                      {100, ""},
                                                      {100, ""},
                                                      {100, ""},
                                                      {100, ""}}},
                                           PanelCase{BuildKind::Standard,
                                                     {{80, "X:"},
                                                      {80, "Ch1 Y:"},
                                                      {80, "Ch2 Y: "},
                                                      {100, "Averaging"},
                                                      {105, "Integration "},
                                                      {100, "Stopped"},
                                                      {100, "Not Connected"},
                                                      {50, "Raw Data"}}}),
                         [](const ::testing::TestParamInfo<PanelCase>& info) {
                             return std::string(info.param.kind == BuildKind::Thermal ? "Thermal"
                                                                                      : "Standard");
                         });

TEST_F(MainFormFixture, ToolBarCaptionsAndTooltipsOfBothBuilds) {
    for (BuildKind kind : {BuildKind::Standard, BuildKind::Thermal}) {
        makeForm(kind);
        EXPECT_EQ(form->windowTitle(), "Corvane Devices Halvane");
        // Tooltips are compared only by their start, because some carry the key in parentheses
        // after the text, as in "Prints the current display (Ctrl+P)".
        const std::vector<std::tuple<QToolButton*, QString, QString>> buttons = {
            {toolButton(*form, "typeButton"), "plotType", "Display raw data or transmission"},
            {toolButton(*form, "DarkButon"), "Save Dark", "Sets the dark backgrond level"},
            {toolButton(*form, "WhiteButton"), "Save White",
             "Save current scan as white reference"},
            {toolButton(*form, "SaveScan"), "Save Display",
             "Saves the current display data in a file"},
            {toolButton(*form, "LoadScan"), " Load Dsiplay", "Fills display from a saved file"},
            {toolButton(*form, "SetupButton"), "Setup", "Set up measurement parameters"},
            {toolButton(*form, "PrintChart"), "Print", "Prints the current display"},
            {toolButton(*form, "RecordButton"), "Record series",
             "Recordes a complete series of data. Use setup to configure"},
            {toolButton(*form, "Plot3DButton"), "Plot 3D", "Toggles between 2D & 3D display"}};
        for (const auto& [button, caption, tip] : buttons) {
            EXPECT_EQ(button->text(), caption);
            EXPECT_TRUE(button->toolTip().startsWith(tip)) << tip.toStdString();
            EXPECT_GE(button->minimumWidth(), 75);
            EXPECT_GE(button->minimumHeight(), 22);
            EXPECT_TRUE(button->isEnabled());
        }
        // findChild gives null when the button is absent, so the two calibration buttons exist
        // exactly in the Thermal build.
        auto* cal10 = form->findChild<QToolButton*>("CalTen");
        EXPECT_EQ(cal10 != nullptr, kind == BuildKind::Thermal);
        EXPECT_EQ(form->findChild<QToolButton*>("Cal50") != nullptr, kind == BuildKind::Thermal);
        if (cal10) {
            EXPECT_EQ(toolButton(*form, "CalTen")->text(), "Cal 10 degC");
            EXPECT_EQ(toolButton(*form, "Cal50")->text(), "Cal 50 degC");
        }
        EXPECT_GE(toolButton(*form, "SingleButton")->minimumWidth(), 34);
        // isHidden rather than isVisible, since the window is never shown here and nothing in it
        // counts as visible.
        EXPECT_FALSE(part<QFrame>(*form, "InProcess")->isHidden());
        EXPECT_EQ(part<QFrame>(*form, "InProcess")->pos(), QPoint(202, 124));
        EXPECT_GE(part<QFrame>(*form, "InProcess")->width(), 156);
        EXPECT_GE(part<QFrame>(*form, "InProcess")->height(), 52);
        EXPECT_EQ(part<QPushButton>(*form, "Button1")->text(), "Press to Halt");
    }
}

TEST_F(MainFormFixture, ThermalPanelFiveKeepsItsTextUntilStartOrStop) {
    start(BuildKind::Thermal);
    // Started Thermal windows keep "T2: " in panel 5 while showing averaging and integration in
    // panels 3 and 4; only Stop replaces panel 5 with "Stopped".
    EXPECT_EQ(statusPanels(*form)->text(5), "T2: ");
    EXPECT_EQ(statusPanels(*form)->text(3), "Averaging: 1");
    EXPECT_EQ(statusPanels(*form)->text(4), "Integration: 1 ms");
    toolButton(*form, "StopButton")->click();
    EXPECT_EQ(statusPanels(*form)->text(5), "Stopped");
}

// Long but real values: the widest texts each panel and button is asked to show.
class TextsFit : public MainFormFixture, public ::testing::WithParamInterface<BuildKind> {};

TEST_P(TextsFit, EveryTextOfTheWindowHasRoomWithLongValues) {
    server->devices = {L"Halvane Simulator Spectrometer"};
    start(GetParam());
    // The largest values the settings hold are applied through UpdateClick, so the panels show
    // their longest averaging and integration texts.
    form->session().settings().Averaging = 65535;
    form->session().settings().IntegrationTime = 60000;
    form->UpdateClick();
    statusPanels(*form)->setText(0, GetParam() == BuildKind::Thermal ? "X = 1040.25" : "1040.25");
    statusPanels(*form)->setText(1, GetParam() == BuildKind::Thermal ? "Y = 65535" : "65535");
    statusPanels(*form)->setText(2, "X units = nm");
    statusPanels(*form)->setText(7, "Corrected");
    // The in-process frame is shown so that its texts are measured too.
    part<QFrame>(*form, "InProcess")->show();
    form->show();
    ASSERT_TRUE(waitUntil([this] { return form->isVisible(); }));
    // Lets pending layout events run, so texts are measured at their final sizes.
    QCoreApplication::processEvents();
    EXPECT_EQ(textsThatDoNotFit(*form), QStringList());
    // Panel 6 ends with the long device name, proving that the name reached the panel that was
    // measured.
    EXPECT_TRUE(statusPanels(*form)->text(6).endsWith("Halvane Simulator Spectrometer"));
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, TextsFit,
                         ::testing::Values(BuildKind::Standard, BuildKind::Thermal),
                         [](const ::testing::TestParamInfo<BuildKind>& info) {
                             return std::string(info.param == BuildKind::Thermal ? "Thermal"
                                                                                 : "Standard");
                         });
