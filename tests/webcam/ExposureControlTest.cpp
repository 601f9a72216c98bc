#include "webcam/ExposureControl.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// A device that is no camera answers none of the V4L2 controls: the exposure is refused with
// the reason, and nothing else is tried on it.
TEST(ManualExposure, DeviceWithoutExposureControlsIsRefusedWithTheReason) {
    const int fd = open("/dev/null", O_RDWR);
    ASSERT_GE(fd, 0);
    try {
        setManualExposure(fd, 20);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "the camera has no exposure time control (V4L2 exposure_time_absolute)");
    }
    close(fd);
}

} // namespace
