/*
 * Checks the setup dialog's layout for each build kind, both connected and unconnected: every text
 * fits its control, visible controls stay inside the window and off their siblings, and Tab visits
 * the controls in a fixed order. Each case builds a new TSetupForm in SetUp from the parameters
 * and fills it one of two ways. whileShown then opens it through ExecuteSetup, waits until it is
 * exposed, runs the check and clicks Button2.
 */
#include "setup/SetupForm.h"

#include "support/QtApp.h"
#include "support/ScriptedPrompts.h"
#include "support/TextFit.h"
#include "support/Waiting.h"
#include "support/WindowParts.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

// One parameter set: kind and connected go to the form, and name only labels the test instance.
struct LayoutCase {
    const char* name;
    BuildKind kind;
    bool connected;
};

// Lets gtest print a case by its name in failure messages instead of as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class SetupLayoutTest : public ::testing::TestWithParam<LayoutCase> {
protected:
    ScriptedPrompts prompts;
    TMeasurementParameters parameters;
    // Built anew in each SetUp, so no state carries from one case to the next.
    std::unique_ptr<TSetupForm> form;

    void SetUp() override {
        // Called first, because Qt widgets can only be built once an application object exists.
        qtApp();
        parameters.Averaging = 65535;
        parameters.IntegrationTime = 60000;
        parameters.ScansToSave = 65535;
        parameters.AveragingLimitDivisor = 1;
        parameters.TriggerMode = 4;
        // The parameters are filled before construction because the form receives them here.
        form = std::make_unique<TSetupForm>(GetParam().kind, prompts, parameters);
        // Each case fills the form one of two ways, so the layout is tested with both sets of
        // contents.
        if (GetParam().connected)
            form->FillConnected("Halvane Simulator Spectrometer", 2, 16, 16384, false);
        else
            form->FillUnconnected();
        // Set after filling, so the texts measured are these numbers whatever the fill wrote into
        // the edits.
        part<QLineEdit>(*form, "IntegrationEdit")->setText("60000");
        part<QLineEdit>(*form, "AveragingEdit")->setText("65535");
    }

    // Shows the dialog the way the program does and runs `whileShown` once it is on screen.
    void whileShown(const std::function<void()>& check) {
        form->ExecuteSetup();
        // Geometry and text fits read before exposure could come from a window not yet laid out on
        // screen.
        EXPECT_TRUE(
            waitUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
        // Pending layout and paint events are handled so the check sees the final geometry.
        QCoreApplication::processEvents();
        check();
        part<QPushButton>(*form, "Button2")->click();
    }
};

TEST_P(SetupLayoutTest, EveryTextFitsItsControl) {
    QStringList cut;
    // The cut texts are joined into the failure message, so every one that does not fit is named
    // at once.
    whileShown([&] { cut = textsThatDoNotFit(*form); });
    EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
}

// No control covers another, and the window holds them all and keeps the design's size at least.
TEST_P(SetupLayoutTest, ControlsNeitherOverlapNorLeaveTheWindow) {
    whileShown([&] {
        EXPECT_GE(form->width(), 357);
        EXPECT_GE(form->height(), 274);
        for (const QWidget* widget : form->findChildren<QWidget*>()) {
            // Hidden widgets are skipped because they take no room on screen.
            if (!widget->isVisibleTo(form.get()))
                continue;
            // mapTo gives the widget's origin in window coordinates, so controls nested in
            // containers are checked against the whole window too.
            const QRect inWindow(widget->mapTo(form.get(), QPoint(0, 0)), widget->size());
            EXPECT_TRUE(form->rect().contains(inWindow)) << widget->objectName().toStdString();
            // Only siblings under the same parent are compared, because geometry() is relative to
            // the parent; a control inside its group box is not an overlap.
            for (const QObject* other : widget->parentWidget()->children()) {
                const auto* sibling = qobject_cast<const QWidget*>(other);
                if (sibling && sibling != widget && sibling->isVisibleTo(form.get())) {
                    EXPECT_FALSE(widget->geometry().intersects(sibling->geometry()))
                        << widget->objectName().toStdString() << " covers "
                        << sibling->objectName().toStdString();
                }
            }
        }
    });
}

TEST_P(SetupLayoutTest, TabGoesThroughTheControlsInTheirOrder) {
    QStringList expected{"IntegrationEdit", "AveragingEdit", "IntTrigButton", "ExtTrigButton",
                         "MultiTrigButton", "CheckBox1",     "CheckBox2"};
    // Thermal builds add CheckBox3 between CheckBox2 and Pixelsnm.
    if (GetParam().kind == BuildKind::Thermal)
        expected << "CheckBox3";
    expected << "Pixelsnm"
             << "RecordScansEdit"
             << "SaveAverage"
             << "SaveIndividual"
             << "Button1"
             << "Button2";
    QStringList chain;
    // The focus chain is circular, so the walk ends when it returns to the form; only widgets that
    // take Tab focus are kept.
    for (QWidget* widget = form->nextInFocusChain(); widget != form.get();
         widget = widget->nextInFocusChain())
        if (widget->focusPolicy() & Qt::TabFocus)
            chain << widget->objectName();
    EXPECT_EQ(chain, expected);
}

// The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Builds, SetupLayoutTest,
    ::testing::Values(LayoutCase{"StandardConnected", BuildKind::Standard, true},
                      LayoutCase{"StandardUnconnected", BuildKind::Standard, false},
                      LayoutCase{"ThermalConnected", BuildKind::Thermal, true},
                      LayoutCase{"ThermalUnconnected", BuildKind::Thermal, false}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

} // namespace
