#include "webcam/FrameCapture.h"

#include <gst/video/video.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait for a frame looks at the pipeline's messages, so that an error ends it at
// once rather than at its timeout.
constexpr std::chrono::milliseconds Glance{50};
// Frames kept for a reader that comes late; older ones are dropped.
constexpr guint KeptFrames = 4;

struct SampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};

// GStreamer's message, and the last line of its debug text, which says what happened:
// "Resource not found: No such file "/tmp/a.rgb"", "Internal data stream error: streaming
// stopped, reason not-negotiated (-4)".
std::string errorText(GstMessage* message) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    std::string text = error && error->message ? error->message : "unknown error";
    while (!text.empty() && text.back() == '.')
        text.pop_back();
    if (debug) {
        const std::string details(debug);
        const std::size_t lineStart = details.rfind('\n');
        if (lineStart != std::string::npos && lineStart + 1 < details.size())
            text += ": " + details.substr(lineStart + 1);
    }
    g_clear_error(&error);
    g_free(debug);
    return text;
}

// The module's end of every pipeline: whatever raw video the source makes, converted to RGB.
constexpr const char* Conversion =
    " ! videoconvert name=halvane-videoconvert ! capsfilter name=halvane-format"
    " ! appsink name=halvane-sink";

// GStreamer names a missing element only by its name; the package that holds it helps more.
void checkElements(bool camera) {
    const struct {
        const char* element;
        const char* package;
    } needed[] = {{"v4l2src", "gstreamer1.0-plugins-good"},
                  {"videoconvert", "gstreamer1.0-plugins-base"},
                  {"appsink", "gstreamer1.0-plugins-base"}};
    for (const auto& n : needed) {
        if (!camera && n.element == std::string("v4l2src"))
            continue;
        GstElementFactory* factory = gst_element_factory_find(n.element);
        if (!factory)
            throw CaptureError(std::string("GStreamer has no element ") + n.element + " (install " +
                               n.package + ")");
        gst_object_unref(factory);
    }
}

// The whole pipeline from its description; empty with GStreamer's reason when it cannot be made.
GstElement* parsedPipeline(const std::string& source, std::string& why) {
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch_full((source + Conversion).c_str(), nullptr,
                                                 GST_PARSE_FLAG_FATAL_ERRORS, &error);
    if (error) {
        why = error->message;
        g_clear_error(&error);
        if (pipeline)
            gst_object_unref(gst_object_ref_sink(pipeline));
        return nullptr;
    }
    return GST_ELEMENT(gst_object_ref_sink(pipeline));
}

// The camera's device node is quoted for the pipeline description.
std::string cameraSource(const std::string& devicePath) {
    std::string quoted;
    for (const char c : devicePath) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return "v4l2src name=halvane-camera device=\"" + quoted + "\"";
}

std::string seconds(std::chrono::milliseconds patience) {
    const auto tenths = (patience.count() + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") +
           " s";
}

} // namespace

void FrameCapture::Stop::operator()(GstElement* pipeline) const {
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

FrameCapture::FrameCapture(const VideoSource& source, std::optional<FrameSize> size)
    : described_(source.described()) {
    checkElements(!described_);
    std::string why;
    pipeline_.reset(
        parsedPipeline(described_ ? source.description : cameraSource(source.devicePath), why));
    if (!pipeline_)
        throw CaptureError("the pipeline cannot be made: " + why);
    GstBin* bin = GST_BIN(pipeline_.get());
    // The pipeline holds its elements for as long as it lives; these are only looked at.
    const auto element = [bin](const char* name) {
        GstElement* found = gst_bin_get_by_name(bin, name);
        if (found)
            gst_object_unref(found);
        return found;
    };
    if (!described_)
        camera_ = element("halvane-camera");
    GstElement* format = element("halvane-format");
    GstElement* sink = element("halvane-sink");
    if (!format || !sink || !GST_IS_APP_SINK(sink))
        throw CaptureError("the description names an element as the module's own (halvane-*)");
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", nullptr);
    if (size)
        gst_caps_set_simple(caps, "width", G_TYPE_INT, size->width, "height", G_TYPE_INT,
                            size->height, nullptr);
    g_object_set(format, "caps", caps, nullptr);
    gst_caps_unref(caps);
    sink_ = GST_APP_SINK(sink);
    gst_app_sink_set_max_buffers(sink_, KeptFrames);
    gst_app_sink_set_drop(sink_, TRUE);
    // A camera's frames are taken as they come; a described source (a file) plays at its own
    // frame rate, as a camera would deliver it.
    g_object_set(sink, "sync", gboolean(described_), "enable-last-sample", FALSE, nullptr);
    start();
}

FrameCapture::~FrameCapture() = default;

void FrameCapture::start() {
    framesSinceStart_ = 0;
    ended_ = false;
    if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        throw CaptureError(takeError().value_or("the video source did not start"));
}

void FrameCapture::readBus() {
    GstBus* bus = gst_element_get_bus(pipeline_.get());
    // Every message is taken, so none piles up on a bus that nobody else reads.
    while (GstMessage* message = gst_bus_pop(bus)) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && !error_)
            error_ = errorText(message);
        else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
            ended_ = true;
        gst_message_unref(message);
    }
    gst_object_unref(bus);
}

std::optional<std::string> FrameCapture::takeError() {
    readBus();
    return std::exchange(error_, std::nullopt);
}

CapturedFrame FrameCapture::next(std::chrono::milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    for (;;) {
        const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::min<Clock::duration>(left, Glance));
        if (GstSample* sample = gst_app_sink_try_pull_sample(sink_, GstClockTime(wait.count()))) {
            ++framesSinceStart_;
            return converted(sample);
        }
        if (auto error = takeError())
            throw CaptureError(*error);
        // The appsink also says end of stream while it is still starting; the pipeline's own
        // message says that the source really ended.
        if (ended_ && gst_app_sink_is_eos(sink_)) {
            if (!described_)
                throw CaptureError("the camera ended its video stream");
            if (framesSinceStart_ == 0)
                throw CaptureError("the video source ended without a frame");
            gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
            start();
            continue;
        }
        if (left == Clock::duration::zero())
            throw CaptureError("no frame within " + seconds(patience));
    }
}

CapturedFrame FrameCapture::converted(GstSample* pulled) {
    const std::unique_ptr<GstSample, SampleUnref> sample(pulled);
    CapturedFrame captured;
    captured.arrival = Clock::now();
    GstCaps* caps = gst_sample_get_caps(pulled);
    GstBuffer* buffer = gst_sample_get_buffer(pulled);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
        throw CaptureError("a frame came without its format");
    if (info.fps_n > 0 && info.fps_d > 0)
        framePeriod_ = std::chrono::duration<double>(double(info.fps_d) / info.fps_n);
    else
        framePeriod_.reset();
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        throw CaptureError("a frame could not be read");
    RgbFrame& image = captured.image;
    image.width = GST_VIDEO_FRAME_WIDTH(&frame);
    image.height = GST_VIDEO_FRAME_HEIGHT(&frame);
    const std::size_t rowBytes = std::size_t(image.width) * 3;
    image.pixels.resize(rowBytes * std::size_t(image.height));
    const auto* data = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const std::size_t stride = std::size_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
    for (std::size_t r = 0; r < std::size_t(image.height); ++r)
        std::memcpy(image.pixels.data() + r * rowBytes, data + r * stride, rowBytes);
    gst_video_frame_unmap(&frame);
    return captured;
}

void FrameCapture::discardQueued() {
    while (GstSample* sample = gst_app_sink_try_pull_sample(sink_, 0))
        gst_sample_unref(sample);
}

int FrameCapture::controlFd() const {
    if (!camera_)
        return -1;
    gint fd = -1;
    g_object_get(camera_, "device-fd", &fd, nullptr);
    return fd;
}

std::optional<std::string> describedSourceFault(const std::string& description) {
    try {
        checkElements(false);
    } catch (const CaptureError& error) {
        return error.what();
    }
    std::string why;
    GstElement* pipeline = parsedPipeline(description, why);
    if (!pipeline)
        return why;
    gst_object_unref(pipeline);
    return std::nullopt;
}
