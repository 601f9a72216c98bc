#include "webcam/WebcamDevice.h"

#include "webcam/ExposureControl.h"
#include "webcam/WebcamSettings.h"

#include <algorithm>
#include <span>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A frame may take this long, or three frame periods and the exposure when that is longer.
constexpr milliseconds LeastPatience{2000};
// A camera takes a moment to start streaming: the first frame of a new pipeline may take this.
constexpr milliseconds StartPatience{5000};
// Frames that arrive this many frame periods after the exposure changed were taken with it.
constexpr int SettlingPeriods = 2;
// The frame period of a source that announced no frame rate.
constexpr std::chrono::duration<double> AssumedPeriod{0.1};

std::string rowsText(RowBand band) {
    return std::to_string(band.first) + "-" + std::to_string(band.last);
}

} // namespace

WebcamDevice::WebcamDevice(std::string name, CameraDevice camera, std::optional<RowBand> rows)
    : ModuleDevice(std::move(name)), camera_(std::move(camera)), rows_(rows), band_(rows) {}

WebcamDevice::WebcamDevice(std::string name, std::string description, std::optional<RowBand> rows)
    : ModuleDevice(std::move(name)), description_(std::move(description)), rows_(rows),
      band_(rows) {}

WebcamDevice::~WebcamDevice() = default;

void WebcamDevice::checkOpen() const {
    if (!size_)
        throw DeviceFailure("Device '" + name_ + "' is not open");
}

// A camera is looked up again each time, since one plugged in again may have another node.
void WebcamDevice::startCapture() {
    VideoSource source;
    if (camera_) {
        const auto found = findAgain(*camera_, connectedCameras());
        if (!found)
            fail("the camera is not connected");
        camera_ = *found;
        source.devicePath = found->path;
    } else {
        source.description = description_;
    }
    try {
        capture_ = std::make_unique<FrameCapture>(source, size_);
        freshCapture_ = true;
        if (exposureSet_)
            applyExposure();
    } catch (const CaptureError& error) {
        capture_.reset();
        fail(error.what());
    } catch (...) {
        capture_.reset();
        throw;
    }
}

milliseconds WebcamDevice::patience() const {
    const auto period = capture_->framePeriod().value_or(std::chrono::duration<double>::zero());
    const milliseconds usual =
        std::chrono::ceil<milliseconds>(3 * period) + milliseconds(integrationMs_);
    return std::max(freshCapture_ ? StartPatience : LeastPatience, usual);
}

CapturedFrame WebcamDevice::nextFrame() {
    try {
        CapturedFrame frame = capture_->next(patience());
        freshCapture_ = false;
        return frame;
    } catch (const CaptureError& error) {
        capture_.reset();
        fail(error.what());
    }
}

// A described source has no camera controls, nor has every camera an exposure time: their
// frames are taken as they come.
void WebcamDevice::applyExposure() {
    if (!camera_) {
        exposureNotApplied("a described video source has no exposure control");
        return;
    }
    if (!capture_)
        return;
    const int fd = capture_->controlFd();
    if (fd < 0)
        fail("its camera controls cannot be reached");
    try {
        if (!setManualExposure(fd, integrationMs_)) {
            exposureNotApplied(
                "the camera has no exposure time control (V4L2 exposure_time_absolute)");
            return;
        }
    } catch (const std::runtime_error& error) {
        fail(error.what());
    }
    const auto period = capture_->framePeriod().value_or(AssumedPeriod);
    settled_ = Clock::now() + milliseconds(integrationMs_) +
               std::chrono::ceil<Clock::duration>(SettlingPeriods * period);
}

// Said once in the device's life: the program shows it to the user and measures on.
void WebcamDevice::exposureNotApplied(const std::string& why) {
    if (exposureNoticeGiven_)
        return;
    exposureNoticeGiven_ = true;
    notice(why + ", so the integration time is not applied; its frames are taken at the " +
           (camera_ ? "camera" : "source") + "'s own exposure");
}

WebcamDevice::Opened WebcamDevice::open() {
    close();
    startCapture();
    const CapturedFrame first = nextFrame();
    const int height = first.image.height;
    if (rows_ && rows_->last >= height) {
        close();
        throw DeviceFailure(std::string(RowsVariable) + ": rows " + rowsText(*rows_) +
                            " lie outside the " + std::to_string(height) + " rows (0-" +
                            std::to_string(height - 1) + ") of device '" + name_ + "'");
    }
    size_ = FrameSize{first.image.width, height};
    if (band_ && band_->last >= height)
        band_.reset();
    if (!band_)
        band_ = findBand(first.image);
    // Without a band yet, the whole frame's height bounds the band found later.
    return {bandResolution(band_ ? band_->rows() : height), first.image.width};
}

void WebcamDevice::close() {
    capture_.reset();
    size_.reset();
    block_.reset();
}

void WebcamDevice::setAveraging(std::int32_t count) {
    const std::int64_t columns = size_ ? size_->width : 1;
    const std::int64_t limit = MaxBlockElements / columns;
    if (count < 0 || count > limit)
        fail("averaging " + std::to_string(count) + " is outside 0 to " + std::to_string(limit) +
             (size_ ? " for " + std::to_string(columns) + " elements" : std::string()));
    averaging_ = count;
}

void WebcamDevice::setIntegrationTime(std::int32_t ms) {
    if (ms < 0 || ms > MaxIntegrationMs)
        fail("integration time " + std::to_string(ms) + " ms is outside 0 to " +
             std::to_string(MaxIntegrationMs) + " ms");
    if (exposureSet_ && ms == integrationMs_)
        return;
    const std::int32_t previous = integrationMs_;
    integrationMs_ = ms;
    try {
        applyExposure();
    } catch (...) {
        integrationMs_ = previous;
        throw;
    }
    exposureSet_ = true;
}

void WebcamDevice::setMode(std::int32_t code) {
    if (const auto why = modeCodeRefusal(code, "a webcam has no trigger input"))
        fail(*why);
}

void WebcamDevice::measure() {
    checkOpen();
    block_.reset();
    const std::size_t width = std::size_t(size_->width);
    if (std::int64_t(averaging_) * std::int64_t(width) > MaxBlockElements)
        fail("averaging " + std::to_string(averaging_) + " is more than " +
             std::to_string(MaxBlockElements / std::int64_t(width)) + " for " +
             std::to_string(width) + " elements");
    // A pipeline that stopped since the last measurement (a camera unplugged and plugged in
    // again) is built again rather than failing this one.
    if (capture_ && capture_->takeError())
        capture_.reset();
    if (!capture_)
        startCapture();
    capture_->discardQueued();
    CountArray block = CountArray::matrix(std::size_t(averaging_), width);
    for (std::size_t row = 0; row < block.rows();) {
        const CapturedFrame frame = nextFrame();
        if (frame.arrival < settled_)
            continue;
        if (frame.image.width != size_->width || frame.image.height != size_->height) {
            capture_.reset();
            fail("its frames are now " + std::to_string(frame.image.width) + "x" +
                 std::to_string(frame.image.height) + " pixels, not the " +
                 std::to_string(size_->width) + "x" + std::to_string(size_->height) +
                 " it was opened with; close and open it again");
        }
        if (!band_)
            band_ = findBand(frame.image);
        if (!band_)
            fail("no light in its frame, so the spectrum's band is not known yet; light the "
                 "spectrometer's slit, or name the band's rows with " +
                 std::string(RowsVariable) + "=FIRST-LAST");
        sumBand(frame.image, *band_, std::span(block.values).subspan(row * width, width));
        ++row;
    }
    block_ = std::move(block);
}
