/*
 * Checks the setup dialog TSetupForm, which is built over a TMeasurementParameters owned by the
 * fixture; ScriptedPrompts records the message boxes instead of showing them. Each test fills the
 * dialog with FillConnected or FillUnconnected and opens it with ExecuteSetup, which returns while
 * the dialog keeps waiting. The dialog is then ended by OK (Button1), Cancel (Button2), the frame
 * or a key. run() drives one opening and returns the code that finished() reported. The tests
 * cover the initial texts and layout, what OK checks and stores, the message and focus after a
 * rejected entry, the averaging bound, the trigger and save buttons, the x-axis toggle, and state
 * kept between openings.
 */
#include "setup/SetupForm.h"

#include "support/QtApp.h"
#include "support/ScriptedPrompts.h"
#include "support/WindowParts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Tests read parameters after a run to see what the dialog stored, so the form works on this
// fixture member.
class SetupFormTest : public ::testing::Test {
protected:
    ScriptedPrompts prompts;
    TMeasurementParameters parameters;
    std::unique_ptr<TSetupForm> form;

    // qtApp() must run before any widget is made. These values are what a connected fill shows:
    // integration 100 and averaging 10.
    void SetUp() override {
        qtApp();
        parameters.Averaging = 10;
        parameters.IntegrationTime = 100;
        parameters.AveragingLimitDivisor = 1;
        parameters.ScansToSave = 1;
        parameters.TriggerMode = 1;
        make(BuildKind::Standard);
    }

    // Replaces the form, for example with a thermal build. The new form works on the same prompts
    // and parameters.
    void make(BuildKind kind) { form = std::make_unique<TSetupForm>(kind, prompts, parameters); }

    // By default the name is Spec1, clock 5, resolution 16 and 2048 pixels; the labels show these
    // as "5 µs", "16 bit" and "2048".
    void fillConnected(std::int32_t pixels = 2048, bool singleChannel = false) {
        form->FillConnected("Spec1", 5, 16, pixels, singleChannel);
    }

    // Opens the dialog and lets `whileOpen` act on it; how the wait ended, as finished()
    // reported it (-1 when it did not). If the dialog is still waiting afterwards, stillOpen is
    // set and it is cancelled so the test goes on.
    int run(const std::function<void()>& whileOpen) {
        stillOpen = false;
        int result = -1;
        // The handler writes into a local, so it is connected before the dialog opens and
        // disconnected before returning. Otherwise a later finished() would write through a
        // dangling reference.
        const auto reported = QObject::connect(form.get(), &QDialog::finished,
                                               [&result](int code) { result = code; });
        EXPECT_TRUE(form->ExecuteSetup());
        whileOpen();
        // If the dialog is still waiting, it is cancelled so the next opening starts clean.
        // stillOpen records that the actions alone did not end it.
        if (form->IsWaiting()) {
            stillOpen = true;
            part<QPushButton>(*form, "Button2")->click();
        }
        QObject::disconnect(reported);
        return result;
    }

    // Enters the texts and presses OK once.
    int okWith(const QString& integration, const QString& averaging, const QString& scans = "1") {
        // All three edits are set before the one OK, so each case checks only the entry it makes
        // bad.
        return run([&] {
            part<QLineEdit>(*form, "IntegrationEdit")->setText(integration);
            part<QLineEdit>(*form, "AveragingEdit")->setText(averaging);
            part<QLineEdit>(*form, "RecordScansEdit")->setText(scans);
            part<QPushButton>(*form, "Button1")->click();
        });
    }

    bool stillOpen = false;
};

// These are the dialog's state and texts straight after construction, before any fill or opening.
TEST_F(SetupFormTest, StartsWithTheControlsOfTheDialog) {
    EXPECT_EQ(form->windowTitle(), "Spectrometer Setup");
    // Sized by its texts, never below the drawn 357 x 274, and not resizable.
    EXPECT_GE(form->width(), 357);
    EXPECT_GE(form->height(), 274);
    EXPECT_EQ(form->size(), form->sizeHint());
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form->isModal());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->toolTip(),
              "Use these settings to set how often the individual measurements are repeated");

    struct Text {
        const char* name;
        QString text;
    };
    // Before a fill, the edits hold 0, 1 and 1 and the device labels are empty. Texts are compared
    // exactly as spelled here.
    const std::vector<Text> texts{{"IntegrationEdit", "0"},
                                  {"AveragingEdit", "1"},
                                  {"RecordScansEdit", "1"},
                                  {"Label7", "Integration time"},
                                  {"Label1", "ms"},
                                  {"Label12", "Averaging"},
                                  {"MinTimeLabel", ""},
                                  {"MaxTimeLabel", ""},
                                  {"AveragingRange", ""},
                                  {"Label9", "Clock Speed:"},
                                  {"ClockSpeedLabel", ""},
                                  {"Label10", "Resolution:"},
                                  {"ResolutionLabel", ""},
                                  {"Label11", "Pixels:"},
                                  {"PixelLabel", ""},
                                  {"Label3", "Device Address"},
                                  {"BaseAddressLabel", "Not Connected"},
                                  {"NumberRecordScans", "Scans to Save"},
                                  {"IntTrigButton", "int Tmer"},
                                  {"ExtTrigButton", "Ext. Trig."},
                                  {"MultiTrigButton", "Mult.Ext. Trigger"},
                                  {"CheckBox1", "Display Ch1"},
                                  {"CheckBox2", "Display Ch2"},
                                  {"SaveAverage", "SaveAverage of scans"},
                                  {"SaveIndividual", "Save individual scans"},
                                  {"Pixelsnm", "Wavelength nm"},
                                  {"Button1", "OK"},
                                  {"Button2", "Cancel"},
                                  {"GroupBox3", "Individual measurement"},
                                  {"GroupBox1", "Camera info"},
                                  {"GroupBox2", "Trigger Mode"},
                                  {"GroupBox4", "X Axis"}};
    // The text is read by the widget's kind: a label or edit gives its text, a button its caption
    // and a group box its title. Any other kind leaves the text empty and fails the check.
    for (const auto& t : texts) {
        auto* widget = form->findChild<QWidget*>(t.name);
        ASSERT_NE(widget, nullptr) << t.name;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            text = edit->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            text = group->title();
        EXPECT_EQ(text, t.text) << t.name;
    }

    EXPECT_TRUE(part<QRadioButton>(*form, "IntTrigButton")->isChecked());
    EXPECT_FALSE(part<QRadioButton>(*form, "ExtTrigButton")->isChecked());
    EXPECT_TRUE(part<QCheckBox>(*form, "CheckBox1")->isChecked());
    EXPECT_TRUE(part<QCheckBox>(*form, "CheckBox2")->isChecked());
    EXPECT_TRUE(part<QRadioButton>(*form, "SaveAverage")->isChecked());
    EXPECT_FALSE(part<QRadioButton>(*form, "SaveIndividual")->isChecked());
    EXPECT_TRUE(part<QPushButton>(*form, "Button1")->isDefault());
    // The High Gain box exists only in the thermal build.
    EXPECT_EQ(form->findChild<QCheckBox*>("CheckBox3"), nullptr);
    EXPECT_EQ(part<QGroupBox>(*form, "GroupBox3")->toolTip(),
              "These settings used to determine parameters for each measurement cycle");
    EXPECT_EQ(part<QRadioButton>(*form, "IntTrigButton")->toolTip(),
              "Internal Trigger.Integration time set using Integration time");
    EXPECT_EQ(part<QRadioButton>(*form, "ExtTrigButton")->toolTip(),
              "Uses External trigger input to trigger a scan");
    EXPECT_EQ(part<QRadioButton>(*form, "MultiTrigButton")->toolTip(),
              "Counts external trigger pulses and makes a readout after preset number of "
              "triggers");
    // The bottom-right corner of every child must lie inside the form, so nothing is clipped at
    // the fixed size.
    for (auto* child : form->findChildren<QWidget*>())
        EXPECT_TRUE(form->rect().contains(child->mapTo(form.get(), child->rect().bottomRight())))
            << child->objectName().toStdString();
}

// Unchecked, the gain code is 65; checked, it is 64.
TEST_F(SetupFormTest, ThermalBuildHasTheHighGainBox) {
    make(BuildKind::Thermal);
    EXPECT_EQ(part<QCheckBox>(*form, "CheckBox3")->text(), "High Gain");
    EXPECT_FALSE(part<QCheckBox>(*form, "CheckBox3")->isChecked());
    EXPECT_EQ(form->GainCode(), 65);
    part<QCheckBox>(*form, "CheckBox3")->setChecked(true);
    EXPECT_EQ(form->GainCode(), 64);
}

// The edits show the held parameters. Because WavelengthUnits is set, the x-axis button reads
// Wavelength, yet the fill does not count as a toggle.
TEST_F(SetupFormTest, FillsFromAConnectedDevice) {
    parameters.ScansToSave = 7;
    parameters.WavelengthUnits = true;
    fillConnected();
    EXPECT_EQ(part<QLabel>(*form, "BaseAddressLabel")->text(), "Spec1");
    EXPECT_EQ(part<QLabel>(*form, "ClockSpeedLabel")->text(), "5 µs");
    EXPECT_EQ(part<QLabel>(*form, "ResolutionLabel")->text(), "16 bit");
    EXPECT_EQ(part<QLabel>(*form, "PixelLabel")->text(), "2048");
    EXPECT_EQ(part<QLineEdit>(*form, "IntegrationEdit")->text(), "100");
    EXPECT_EQ(part<QLineEdit>(*form, "AveragingEdit")->text(), "10");
    EXPECT_EQ(part<QLineEdit>(*form, "RecordScansEdit")->text(), "7");
    EXPECT_EQ(part<QLabel>(*form, "AveragingRange")->text(), "(1-32)");
    EXPECT_EQ(part<QLabel>(*form, "MinTimeLabel")->text(), "");
    EXPECT_TRUE(part<QLineEdit>(*form, "IntegrationEdit")->isEnabled());
    EXPECT_TRUE(part<QLineEdit>(*form, "AveragingEdit")->isEnabled());
    EXPECT_TRUE(form->EditsEnabled());
    EXPECT_EQ(part<QPushButton>(*form, "Pixelsnm")->text(), "Wavelength");
    EXPECT_FALSE(form->UnitsToggled());
    EXPECT_FALSE(part<QCheckBox>(*form, "CheckBox1")->isHidden());
}

// A single-channel fill hides both channel boxes, and a later two-channel fill does not show them
// again.
TEST_F(SetupFormTest, SingleChannelDeviceHidesTheChannelBoxesForGood) {
    fillConnected(2048, true);
    EXPECT_TRUE(part<QCheckBox>(*form, "CheckBox1")->isHidden());
    EXPECT_TRUE(part<QCheckBox>(*form, "CheckBox2")->isHidden());
    fillConnected(2048, false);
    EXPECT_TRUE(part<QCheckBox>(*form, "CheckBox1")->isHidden());
}

// With no device the info labels show "?" and the range shows "(1- ? )". Both edits are disabled:
// integration shows 1 although the parameters hold 100, and averaging shows the held 0.
TEST_F(SetupFormTest, NoDeviceShowsQuestionMarksAndDisablesTheEdits) {
    parameters.Averaging = 0;
    form->FillUnconnected();
    for (auto* label : {part<QLabel>(*form, "ClockSpeedLabel"),
                        part<QLabel>(*form, "ResolutionLabel"), part<QLabel>(*form, "PixelLabel"),
                        part<QLabel>(*form, "MinTimeLabel"), part<QLabel>(*form, "MaxTimeLabel")})
        EXPECT_EQ(label->text(), "?") << label->objectName().toStdString();
    EXPECT_EQ(part<QLabel>(*form, "AveragingRange")->text(), "(1- ? )");
    EXPECT_EQ(part<QLabel>(*form, "BaseAddressLabel")->text(), "Not Connected");
    EXPECT_FALSE(part<QLineEdit>(*form, "IntegrationEdit")->isEnabled());
    EXPECT_FALSE(part<QLineEdit>(*form, "AveragingEdit")->isEnabled());
    EXPECT_EQ(part<QLineEdit>(*form, "IntegrationEdit")->text(), "1");
    EXPECT_EQ(part<QLineEdit>(*form, "AveragingEdit")->text(), "0");
    EXPECT_EQ(part<QPushButton>(*form, "Pixelsnm")->text(), "Pixels");
    EXPECT_FALSE(form->UnitsToggled());
}

// No device: the disabled edits are neither checked (averaging 0, divisor 0 would fail) nor
// stored; scans, channels and units are.
TEST_F(SetupFormTest, OkWithoutDeviceStoresOnlyTheEnabledEntries) {
    // Averaging, integration and divisor are all 0. The test shows that OK skips the check of the
    // disabled edits, so no prompt appears and nothing in those edits is stored.
    parameters.Averaging = 0;
    parameters.IntegrationTime = 0;
    parameters.AveragingLimitDivisor = 0;
    form->FillUnconnected();
    const auto result = run([&] {
        part<QLineEdit>(*form, "RecordScansEdit")->setText("4");
        part<QCheckBox>(*form, "CheckBox2")->setChecked(false);
        // PixelsnmClick turns the button from Pixels to wavelength, which is stored as
        // WavelengthUnits on OK.
        form->PixelsnmClick();
        part<QPushButton>(*form, "Button1")->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(parameters.Averaging, 0);
    EXPECT_EQ(parameters.IntegrationTime, 0);
    EXPECT_EQ(parameters.ScansToSave, 4);
    EXPECT_TRUE(parameters.DisplayCh1);
    EXPECT_FALSE(parameters.DisplayCh2);
    EXPECT_TRUE(parameters.WavelengthUnits);
    EXPECT_TRUE(parameters.SetupAccepted);
    EXPECT_FALSE(form->isVisible());
}

// Each case gives the three texts typed, the values expected to be stored, and the text the
// averaging edit shows after OK.
struct AcceptCase {
    const char* name;
    const char* integration;
    const char* averaging;
    const char* scans;
    std::int32_t integrationTime;
    std::int32_t averagingStored;
    std::int32_t scansToSave;
    const char* averagingShown;
};

class SetupAcceptTest : public SetupFormTest, public ::testing::WithParamInterface<AcceptCase> {};

// Both channel boxes stay checked and the units stay pixels, so OK stores DisplayCh1 and
// DisplayCh2 as true and WavelengthUnits as false.
TEST_P(SetupAcceptTest, OkStoresTheEntries) {
    const auto& c = GetParam();
    fillConnected();
    EXPECT_EQ(okWith(c.integration, c.averaging, c.scans), QDialog::Accepted);
    EXPECT_FALSE(stillOpen);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(parameters.IntegrationTime, c.integrationTime);
    EXPECT_EQ(parameters.Averaging, c.averagingStored);
    EXPECT_EQ(parameters.ScansToSave, c.scansToSave);
    EXPECT_EQ(part<QLineEdit>(*form, "AveragingEdit")->text(), c.averagingShown);
    EXPECT_TRUE(parameters.SetupAccepted);
    EXPECT_TRUE(parameters.DisplayCh1);
    EXPECT_TRUE(parameters.DisplayCh2);
    EXPECT_FALSE(parameters.WavelengthUnits);
    EXPECT_FALSE(form->isVisible());
}

// Trailing letters after the averaging digits are dropped, both in the stored value and in the
// edit. Blanks around the numbers are ignored. The averaging of 32768 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Entries, SetupAcceptTest,
    ::testing::Values(AcceptCase{"PlainNumbers", "20", "500", "3", 20, 500, 3, "500"},
                      AcceptCase{"AveragingTrailingTextDropped", "1", "12abc", "1", 1, 12, 1, "12"},
                      AcceptCase{"BlanksAroundTheEntries", " 7 ", " 1", "2", 7, 1, 2, "1"},
                      // 2048 pixels: the scan buffer bounds the averaging at 32768.
                      AcceptCase{"AveragingAtTheBufferBound", "5", "32768", "1", 5, 32768, 1,
                                 "32768"}),
    [](const ::testing::TestParamInfo<AcceptCase>& info) { return std::string(info.param.name); });

// Each case gives the message expected and the object name of the edit that should receive the
// focus.
struct RejectCase {
    const char* name;
    const char* integration;
    const char* averaging;
    const char* scans;
    const char* message;
    const char* focusEdit;
};

class SetupRejectTest : public SetupFormTest, public ::testing::WithParamInterface<RejectCase> {};

// A rejected OK shows one message, moves the focus, stores nothing and keeps the dialog waiting.
TEST_P(SetupRejectTest, OkRejectsTheEntry) {
    const auto& c = GetParam();
    fillConnected();
    const TMeasurementParameters before = parameters;
    QWidget* focused = nullptr;
    const auto result = run([&] {
        part<QLineEdit>(*form, "IntegrationEdit")->setText(c.integration);
        part<QLineEdit>(*form, "AveragingEdit")->setText(c.averaging);
        part<QLineEdit>(*form, "RecordScansEdit")->setText(c.scans);
        // Clearing CheckBox1 shows that a rejected OK stores the channel choice no more than the
        // entries.
        part<QCheckBox>(*form, "CheckBox1")->setChecked(false);
        part<QPushButton>(*form, "Button1")->click();
        focused = form->focusWidget();
    });
    EXPECT_TRUE(stillOpen);
    // The result is Rejected because run() cancels the dialog that the rejected OK left waiting.
    EXPECT_EQ(result, QDialog::Rejected);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, c.message);
    EXPECT_EQ(prompts.shown[0].caption, "Halvane");
    EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
    EXPECT_EQ(prompts.shown[0].buttons, PromptButtons::Ok);
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), c.focusEdit);
    EXPECT_EQ(parameters.IntegrationTime, before.IntegrationTime);
    EXPECT_EQ(parameters.Averaging, before.Averaging);
    EXPECT_EQ(parameters.ScansToSave, before.ScansToSave);
    EXPECT_EQ(parameters.DisplayCh1, before.DisplayCh1);
    EXPECT_FALSE(parameters.SetupAccepted);
}

// For integration, 0, negative and letters give the ">0" message, while a fraction or a value
// beyond 32 bits names the text as not an integer. For scans, letters and an empty entry name the
// text. Averaging outside 1 to 32768 names that range.
INSTANTIATE_TEST_SUITE_P(
    Entries, SetupRejectTest,
    ::testing::Values(
        RejectCase{"IntegrationZero", "0", "10", "1", "Value must be >0!", "IntegrationEdit"},
        RejectCase{"IntegrationNegative", "-5", "10", "1", "Value must be >0!", "IntegrationEdit"},
        RejectCase{"IntegrationLetters", "abc", "10", "1", "Value must be >0!", "IntegrationEdit"},
        RejectCase{"IntegrationFraction", "2.5", "10", "1", "'2.5' is not a valid integer value",
                   "IntegrationEdit"},
        RejectCase{"IntegrationBeyond32Bits", "9999999999", "10", "1",
                   "'9999999999' is not a valid integer value", "IntegrationEdit"},
        RejectCase{"AveragingZero", "10", "0", "1", "Value must be between 1 and 32768 !",
                   "AveragingEdit"},
        RejectCase{"AveragingNegative", "10", "-3", "1", "Value must be between 1 and 32768 !",
                   "AveragingEdit"},
        RejectCase{"AveragingAboveTheBufferBound", "10", "32769", "1",
                   "Value must be between 1 and 32768 !", "AveragingEdit"},
        RejectCase{"AveragingFarAboveTheBound", "10", "1048576", "1",
                   "Value must be between 1 and 32768 !", "AveragingEdit"},
        RejectCase{"ScansZero", "10", "10", "0", "Value must be >0!", "RecordScansEdit"},
        RejectCase{"ScansNegative", "10", "10", "-2", "Value must be >0!", "RecordScansEdit"},
        RejectCase{"ScansLetters", "10", "10", "x", "'x' is not a valid integer value",
                   "RecordScansEdit"},
        RejectCase{"ScansEmpty", "10", "10", "", "'' is not a valid integer value",
                   "RecordScansEdit"}),
    [](const ::testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.name); });

// With few pixels the divisor decides: the bound named is 1048575 for divisor 1.
TEST_F(SetupFormTest, AveragingBoundFollowsTheDivisor) {
    // With 16 pixels the bound is 1048575 for divisor 1 and 16383 for divisor 64. This matches
    // 1048575 divided by the divisor and rounded down (1048575 / 64 = 16383.98).
    fillConnected(16);
    okWith("10", "1048576");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "Value must be between 1 and 1048575 !");
    prompts.shown.clear();
    // The divisor is changed between openings, and the next OK takes the new value into account.
    parameters.AveragingLimitDivisor = 64;
    okWith("10", "16384");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "Value must be between 1 and 16383 !");
}

// The first OK is rejected with one prompt and leaves the dialog waiting. The corrected entry then
// passes on the second OK, which stores 25.
TEST_F(SetupFormTest, CorrectedEntryPassesOnTheNextOk) {
    fillConnected();
    const auto result = run([&] {
        part<QLineEdit>(*form, "IntegrationEdit")->setText("2.5");
        part<QPushButton>(*form, "Button1")->click();
        ASSERT_TRUE(form->IsWaiting());
        part<QLineEdit>(*form, "IntegrationEdit")->setText("25");
        part<QPushButton>(*form, "Button1")->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(parameters.IntegrationTime, 25);
    EXPECT_TRUE(parameters.SetupAccepted);
}

TEST_F(SetupFormTest, OpensWithTheButtonOfTheTriggerMode) {
    fillConnected();
    // The modes are ordered to end on 1, so each opening also moves the check away from the
    // previous mode's button.
    const std::vector<std::pair<std::int32_t, QRadioButton*>> modes{
        {3, part<QRadioButton>(*form, "ExtTrigButton")},
        {4, part<QRadioButton>(*form, "MultiTrigButton")},
        {1, part<QRadioButton>(*form, "IntTrigButton")}};
    for (const auto& [mode, button] : modes) {
        parameters.TriggerMode = mode;
        bool checked = false;
        // An init-capture copies the structured binding, which a lambda cannot capture directly
        // before C++20. Opening the dialog does not change TriggerMode.
        run([&, button = button] { checked = button->isChecked(); });
        EXPECT_TRUE(checked) << mode;
        EXPECT_EQ(parameters.TriggerMode, mode);
    }
}

// A trigger button writes TriggerMode as soon as it is clicked. Cancel does not undo this, and a
// click works even while the dialog is closed (mode 3).
TEST_F(SetupFormTest, TriggerChoiceStaysAfterCancel) {
    fillConnected();
    const auto result = run([&] {
        part<QRadioButton>(*form, "MultiTrigButton")->click();
        part<QPushButton>(*form, "Button2")->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(parameters.TriggerMode, 4);
    EXPECT_TRUE(part<QRadioButton>(*form, "MultiTrigButton")->isChecked());
    EXPECT_FALSE(part<QRadioButton>(*form, "IntTrigButton")->isChecked());
    EXPECT_FALSE(parameters.SetupAccepted);
    EXPECT_EQ(parameters.IntegrationTime, 100);
    part<QRadioButton>(*form, "ExtTrigButton")->click();
    EXPECT_EQ(parameters.TriggerMode, 3);
}

// The button starts at Pixels because WavelengthUnits is off. Each click swaps the text, and
// UnitsToggled and WavelengthChosen follow it.
TEST_F(SetupFormTest, XAxisButtonToggles) {
    fillConnected();
    EXPECT_EQ(part<QPushButton>(*form, "Pixelsnm")->text(), "Pixels");
    part<QPushButton>(*form, "Pixelsnm")->click();
    EXPECT_EQ(part<QPushButton>(*form, "Pixelsnm")->text(), "Wavelength");
    EXPECT_TRUE(form->UnitsToggled());
    EXPECT_TRUE(form->WavelengthChosen());
    part<QPushButton>(*form, "Pixelsnm")->click();
    EXPECT_EQ(part<QPushButton>(*form, "Pixelsnm")->text(), "Pixels");
    // With the button reading "Wavelength nm", PixelsnmClick goes to Pixels just as it does from
    // "Wavelength", and UnitsToggled is then false.
    part<QPushButton>(*form, "Pixelsnm")->setText("Wavelength nm");
    form->PixelsnmClick();
    EXPECT_EQ(part<QPushButton>(*form, "Pixelsnm")->text(), "Pixels");
    EXPECT_FALSE(form->UnitsToggled());
}

// The two button sets are apart: a save mode does not touch the trigger mode.
TEST_F(SetupFormTest, SaveModeButtonsExcludeEachOther) {
    part<QRadioButton>(*form, "ExtTrigButton")->click();
    part<QRadioButton>(*form, "SaveIndividual")->click();
    EXPECT_TRUE(part<QRadioButton>(*form, "ExtTrigButton")->isChecked());
    EXPECT_TRUE(part<QRadioButton>(*form, "SaveIndividual")->isChecked());
    EXPECT_FALSE(part<QRadioButton>(*form, "SaveAverage")->isChecked());
    // Calling SaveAverageClick directly switches the save pair back, and ExtTrigButton stays
    // checked.
    form->SaveAverageClick();
    EXPECT_TRUE(part<QRadioButton>(*form, "SaveAverage")->isChecked());
    EXPECT_FALSE(part<QRadioButton>(*form, "SaveIndividual")->isChecked());
    EXPECT_TRUE(part<QRadioButton>(*form, "ExtTrigButton")->isChecked());
    EXPECT_FALSE(part<QRadioButton>(*form, "IntTrigButton")->isChecked());
}

// Closing by the frame rejects the dialog: the typed 55 is not stored, nothing is accepted, and
// run() has nothing left to cancel.
TEST_F(SetupFormTest, ClosingByTheFrameCancels) {
    fillConnected();
    const auto result = run([&] {
        part<QLineEdit>(*form, "IntegrationEdit")->setText("55");
        form->close();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(stillOpen);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(parameters.IntegrationTime, 100);
    EXPECT_FALSE(parameters.SetupAccepted);
}

// Escape sent to an edit ends the dialog as a Cancel.
TEST_F(SetupFormTest, EscapeCancels) {
    fillConnected();
    const auto result = run([&] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(part<QLineEdit>(*form, "IntegrationEdit"), &escape);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(stillOpen);
}

// Return in an edit presses the default OK, which checks and stores the typed averaging of 7.
TEST_F(SetupFormTest, EnterPressesOk) {
    fillConnected();
    const auto result = run([&] {
        part<QLineEdit>(*form, "AveragingEdit")->setText("7");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(part<QLineEdit>(*form, "AveragingEdit"), &enter);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(parameters.Averaging, 7);
}

// A second use while the dialog waits neither refills it nor opens it again; the first use ends
// with the one OK.
TEST_F(SetupFormTest, SecondUseWhileOpenReturnsAtOnce) {
    fillConnected();
    bool secondOpened = true;
    const auto first = run([&] {
        part<QLineEdit>(*form, "IntegrationEdit")->setText("42");
        // The parameters and a second fill change while the dialog waits. The edit keeps the typed
        // 42, and the stored value is 42, not the 7 written here.
        parameters.IntegrationTime = 7;
        fillConnected();
        secondOpened = form->ExecuteSetup();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(part<QLineEdit>(*form, "IntegrationEdit")->text(), "42");
        part<QPushButton>(*form, "Button1")->click();
    });
    EXPECT_FALSE(secondOpened);
    EXPECT_EQ(first, QDialog::Accepted);
    EXPECT_EQ(parameters.IntegrationTime, 42);
    EXPECT_FALSE(form->isVisible());
}

// Changes made before a Cancel remain in the controls when the dialog reopens. Only the OK on the
// second opening stores DisplayCh2 as false.
TEST_F(SetupFormTest, ControlsKeepTheirStateBetweenOpenings) {
    fillConnected();
    run([&] {
        part<QCheckBox>(*form, "CheckBox2")->setChecked(false);
        part<QRadioButton>(*form, "SaveIndividual")->click();
        part<QPushButton>(*form, "Button2")->click();
    });
    bool stateKept = false;
    run([&] {
        stateKept = form->isVisible() && !part<QCheckBox>(*form, "CheckBox2")->isChecked() &&
                    part<QRadioButton>(*form, "SaveIndividual")->isChecked();
        part<QPushButton>(*form, "Button1")->click();
    });
    EXPECT_TRUE(stateKept);
    EXPECT_FALSE(parameters.DisplayCh2);
}

} // namespace
