#pragma once

#include "camera/CoCameraServer.h"
#include "support/ClearedEnvironment.h"
#include "support/SyntheticVideo.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

inline const char* const WebcamModulePath = HALVANE_BIN_DIR "/halvane-webcam.so";
inline const std::wstring SourceDevice = L"Video source (HALVANE_WEBCAM_SOURCE)";
// What halvane-acquire says once on stderr when the module tells it that the described source
// cannot apply the integration time.
inline const char* const SourceExposureNotice =
    "halvane-acquire: Device 'Video source (HALVANE_WEBCAM_SOURCE)': a described video source has "
    "no exposure control, so the integration time is not applied; its frames are taken at the "
    "source's own exposure\n";

// A status text for a test's message; the module's texts here are ASCII.
inline std::string text(const std::wstring& wide) {
    return std::string(wide.begin(), wide.end());
}

// The real module, loaded as the programs load it, on synthetic videos in a temporary folder.
// The module's variables are cleared before each test and put back after it.
class WebcamModule : public testing::Test {
protected:
    QTemporaryDir folder;
    SyntheticVideo video;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        environment_.emplace(std::array{"HALVANE_WEBCAM_SOURCE", "HALVANE_WEBCAM_ROWS"});
    }
    void TearDown() override { environment_.reset(); }

    static void set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

    std::string path(const char* name) const { return folder.filePath(name).toStdString(); }

    // Writes `count` frames of the video (the first `dark` with the lamp off) and makes the file
    // the module's source.
    std::vector<VideoFrame> playVideo(int count, int dark = 0) {
        const std::vector<VideoFrame> frames = video.write(path("lamp.rgb"), count, dark);
        set("HALVANE_WEBCAM_SOURCE", video.source(path("lamp.rgb")));
        return frames;
    }

    static std::unique_ptr<ICameraServer> load() {
        return CoCameraServer::CreateFrom(WebcamModulePath);
    }

    struct Opened {
        ServerStatus status;
        std::int32_t resolution = 0;
        std::int32_t pixels = 0;
    };
    static Opened open(ICameraServer& server) {
        Opened opened;
        std::int32_t clock = 0;
        opened.status = server.OpenDevice(SourceDevice, opened.resolution, opened.pixels, clock);
        return opened;
    }

    // One Measure and its block; an empty block when either call fails, with the failure kept.
    static CountArray measure(ICameraServer& server, std::int32_t averaging,
                              ServerStatus* failure = nullptr) {
        ServerStatus status = server.SetAveraging(SourceDevice, averaging);
        if (status.ok)
            status = server.Measure(SourceDevice);
        CountArray block;
        if (status.ok)
            status = server.ReadData(SourceDevice, 0, block);
        if (failure)
            *failure = status;
        else
            EXPECT_TRUE(status.ok) << text(status.description);
        return block;
    }

    // Measures one frame at a time until a Measure works; the failures before it are kept.
    static CountArray measureUntilItWorks(ICameraServer& server,
                                          std::vector<std::wstring>& failures) {
        for (int attempt = 0; attempt < 300; ++attempt) {
            ServerStatus status;
            CountArray block = measure(server, 1, &status);
            if (status.ok)
                return block;
            failures.push_back(status.description);
        }
        ADD_FAILURE() << "no Measure worked";
        return {};
    }

    static std::vector<std::int32_t> scan(const CountArray& block, std::size_t row) {
        const auto start = block.values.begin() + std::ptrdiff_t(row * block.columns());
        return {start, start + std::ptrdiff_t(block.columns())};
    }

    // The written frame whose band (rows first..last) a scan sums, or -1.
    int frameOf(const std::vector<std::int32_t>& scan, const std::vector<VideoFrame>& frames,
                int first, int last) const {
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (video.bandSums(frames[i], first, last) == scan)
                return int(i);
        return -1;
    }
    int frameOf(const std::vector<std::int32_t>& scan,
                const std::vector<VideoFrame>& frames) const {
        return frameOf(scan, frames, video.bandFirst, video.bandLast);
    }

private:
    std::optional<ClearedEnvironment> environment_;
};

// The webcam fixture's synthetic video and variables, held by an engine or a window fixture: a
// frame of 640 columns with the lamp's band in rows 20 to 27, and the module the programs load
// named.
class LampVideoSource : public WebcamModule {
public:
    using WebcamModule::frameOf;
    using WebcamModule::path;
    using WebcamModule::playVideo;
    using WebcamModule::video;

    void SetUp() override {
        WebcamModule::SetUp();
        video.width = 640;
        video.height = 48;
        video.bandFirst = 20;
        video.bandLast = 27;
        video.lines = {{90.0, 180, {0.3, 0.2, 1.0}},
                       {301.5, 220, {0.1, 1.0, 0.3}},
                       {512.25, 150, {1.0, 0.5, 0.1}}};
        qputenv("HALVANE_CAMERA_SERVER", WebcamModulePath);
    }
    void TearDown() override {
        qunsetenv("HALVANE_CAMERA_SERVER");
        WebcamModule::TearDown();
    }

private:
    void TestBody() override {}
};
