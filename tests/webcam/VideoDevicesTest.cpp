#include "webcam/VideoDevices.h"

#include <gtest/gtest.h>

namespace {

const CameraDevice UsbCamera{"USB 2.0 Camera", "/dev/video0", "usb-0000:00:14.0-1"};

TEST(CameraNames, SayWhatTheDeviceIsAndWhereAndAreUnique) {
    const std::vector<CameraDevice> cameras{
        UsbCamera,
        {"USB 2.0 Camera", "/dev/video2", "usb-0000:00:14.0-2"},
        {"HD Webcam: Integrated", "/dev/video4", ""},
        // A device the monitor lists twice keeps two names.
        {"HD Webcam: Integrated", "/dev/video4", ""},
    };
    EXPECT_EQ(
        cameraNames(cameras),
        (std::vector<std::string>{"USB 2.0 Camera (/dev/video0)", "USB 2.0 Camera (/dev/video2)",
                                  "HD Webcam: Integrated (/dev/video4)",
                                  "HD Webcam: Integrated (/dev/video4) #2"}));
    EXPECT_TRUE(cameraNames({}).empty());
}

struct FindAgainCase {
    const char* name;
    std::vector<CameraDevice> now;
    std::optional<CameraDevice> found;
};

class FindAgain : public testing::TestWithParam<FindAgainCase> {};

TEST_P(FindAgain, FindsThePluggedInCameraAgain) {
    EXPECT_EQ(findAgain(UsbCamera, GetParam().now), GetParam().found);
}

const CameraDevice OnNewNode{"USB 2.0 Camera", "/dev/video2", "usb-0000:00:14.0-1"};
const CameraDevice OnOtherPort{"USB 2.0 Camera", "/dev/video2", "usb-0000:00:14.0-3"};
const CameraDevice SecondOnOtherPort{"USB 2.0 Camera", "/dev/video4", "usb-0000:00:14.0-4"};
const CameraDevice Other{"HD Webcam", "/dev/video0", "usb-0000:00:14.0-1"};

INSTANTIATE_TEST_SUITE_P(
    Cases, FindAgain,
    testing::Values(FindAgainCase{"StillThere", {Other, UsbCamera}, UsbCamera},
                    FindAgainCase{"OnAnotherNode", {OnOtherPort, OnNewNode}, OnNewNode},
                    FindAgainCase{"TheOnlyOneOfItsName", {Other, OnOtherPort}, OnOtherPort},
                    FindAgainCase{"TwoOfItsNameElsewhere", {OnOtherPort, SecondOnOtherPort}, {}},
                    FindAgainCase{"OtherCameraOnItsNode", {Other}, {}},
                    FindAgainCase{"Unplugged", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
