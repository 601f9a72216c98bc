#include "webcam/ExposureControl.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A device that is no camera answers none of the V4L2 controls: it has no exposure time to set,
// which is no error; the device measures at its own exposure.
TEST(ManualExposure, DeviceWithoutExposureTimeControlIsLeftAsItIs) {
    const int fd = open("/dev/null", O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(setManualExposure(fd, 20));
    close(fd);
}

} // namespace
