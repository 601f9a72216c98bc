#include "shell/StatusPanels.h"
#include "support/MainFormFixture.h"
#include "support/MainWindowParts.h"
#include "support/Waiting.h"

#include <QLabel>
#include <QTest>

namespace {

// A device that takes the integration time but cannot apply it says so with its success; the
// window shows the text on a line above its status bar and measures on.
class DeviceNotice : public MainFormFixture {};

TEST_F(DeviceNotice, IsShownAboveThePanelsAndTheMeasurementsGoOn) {
    const QString notice = "Device 'FakeSpec': the camera has no exposure time control, so the "
                           "integration time is not applied; its frames are taken at the "
                           "camera's own exposure";
    server->integrationNotice = notice.toStdWString();
    writeSettings(usualSettings(8));
    start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    auto* shown = part<QLabel>(*form, "DeviceNotice");
    ASSERT_TRUE(waitUntil([shown] { return shown->isVisible(); }));
    EXPECT_EQ(shown->text(), notice);
    EXPECT_EQ(shown->toolTip(), notice);
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(part<StatusPanels>(*form, "StatusBar1")->text(6), "Connected to FakeSpec");
    measureOnce();
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(DeviceNotice, IsHiddenWhileTheDeviceHasNone) {
    writeSettings(usualSettings(8));
    start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    measureOnce();
    EXPECT_FALSE(part<QLabel>(*form, "DeviceNotice")->isVisible());
}

} // namespace
