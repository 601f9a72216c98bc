#pragma once

#include "webcam/SpectrumBand.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// A failure of the video source, in GStreamer's words.
class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where frames come from: a camera's device node, or a pipeline description of raw video.
struct VideoSource {
    std::string devicePath;
    std::string description; // used when not empty

    bool described() const { return !description.empty(); }
};

struct FrameSize {
    int width = 0;
    int height = 0;
};

// A frame and when it reached the module.
struct CapturedFrame {
    RgbFrame image;
    std::chrono::steady_clock::time_point arrival;
};

// A running pipeline from a video source to 8-bit RGB frames: the source (v4l2src, or the
// description's elements), videoconvert and an appsink that keeps the newest few frames. Every wait
// is bounded. A described source that ends is started again from its beginning; a camera that ends
// has failed.
class FrameCapture {
public:
    // Starts the pipeline, with frames of `size` when given. Throws CaptureError.
    FrameCapture(const VideoSource& source, std::optional<FrameSize> size);
    ~FrameCapture();
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    // The next frame, waiting at most `patience` for it. Throws CaptureError when none comes in
    // time, when the pipeline reports an error, or when a source that ended cannot start again.
    CapturedFrame next(std::chrono::milliseconds patience);
    // Drops the frames that arrived while nobody asked for them.
    void discardQueued();
    // An error the pipeline reported since the last frame, taken from it; the pipeline has then
    // stopped.
    std::optional<std::string> takeError();
    // The camera's open device node, for its controls; -1 for a described source.
    int controlFd() const;
    // The time between frames the source announced; empty until a frame came, or when it
    // announced no frame rate.
    std::optional<std::chrono::duration<double>> framePeriod() const { return framePeriod_; }

private:
    struct Stop {
        void operator()(GstElement* pipeline) const;
    };

    void start();
    // Takes the pipeline's messages: its first error, and whether the source ended.
    void readBus();
    CapturedFrame converted(GstSample* sample);

    bool described_;
    std::unique_ptr<GstElement, Stop> pipeline_;
    GstElement* camera_ = nullptr; // the v4l2src, owned by the pipeline
    GstAppSink* sink_ = nullptr;   // owned by the pipeline
    int framesSinceStart_ = 0;
    std::optional<std::string> error_;
    bool ended_ = false;
    std::optional<std::chrono::duration<double>> framePeriod_;
};

// Empty when the description makes a pipeline with the module's conversion after it, else
// GStreamer's reason.
std::optional<std::string> describedSourceFault(const std::string& description);
