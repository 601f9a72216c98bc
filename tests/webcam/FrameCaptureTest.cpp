#include "webcam/FrameCapture.h"
#include "webcam/GStreamerSetup.h"

#include <gtest/gtest.h>

namespace {

// The camera path of the pipeline, on a device node that no camera has: GStreamer's reason,
// naming the node, and no wait.
TEST(FrameCapture, CameraThatIsNotThereFailsWithGStreamersReason) {
    ASSERT_FALSE(startGStreamer());
    try {
        FrameCapture capture(VideoSource{"/dev/video-halvane-none", ""}, FrameSize{64, 48});
        ADD_FAILURE() << "started";
    } catch (const CaptureError& error) {
        EXPECT_NE(std::string(error.what()).find("'/dev/video-halvane-none'"), std::string::npos)
            << error.what();
    }
}

} // namespace
