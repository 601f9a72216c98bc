/*
 * Chooses the ActionHandler for a request. The action is looked at first: listing, saving a
 * reference and calibrating each get their own handler, and only Measure goes on to choose by
 * output format. A device list is defined here as a handler that finishes as soon as the camera
 * server runs.
 */
#include "acquire/ActionHandler.h"

#include "acquire/LampCalibrationOutput.h"
#include "acquire/MeasurementOutputs.h"
#include "acquire/ReferenceOutput.h"
#include "session/Session.h"

#include <cstdio>

namespace {

// The camera server's devices, a line each on standard output: the name, a tab and the file of
// the module that answers for it; no device is opened.
class DeviceList : public ActionHandler {
public:
    // Returning true makes Acquisition::prepare() stop before any device is opened, so begin()
    // goes straight to end().
    bool completeWithServer(Session& session) override {
        // With no devices nothing is printed and the action still completes.
        for (const auto& name : session.deviceNames())
            std::printf("%s\t%s\n", QString::fromStdWString(name).toLocal8Bit().constData(),
                        session.moduleOf(name).c_str());
        return true;
    }
};

} // namespace

std::unique_ptr<ActionHandler> makeActionHandler(const AcquireRequest& request) {
    using Action = AcquireRequest::Action;
    using Format = AcquireRequest::Format;
    switch (request.action) {
    case Action::List:
        return std::make_unique<DeviceList>();
    case Action::SaveDark:
        return std::make_unique<ReferenceOutput>(request.referenceOutput, "dark",
                                                 &Session::saveDark, &Session::exactDark);
    case Action::SaveWhite:
        return std::make_unique<ReferenceOutput>(request.referenceOutput, "white",
                                                 &Session::saveWhite, &Session::exactWhite);
    case Action::Calibrate:
        // With --from the calibration is read from a display file instead of a measurement. The
        // third argument is true only for the standard build.
        if (!request.from.isEmpty())
            return std::make_unique<LampFileCalibration>(request.from, request.referenceOutput,
                                                         request.kind == BuildKind::Standard,
                                                         request.lamp);
        return std::make_unique<LampCalibrationOutput>(request.referenceOutput, request.lamp);
    case Action::Measure:
        break;
    }
    switch (request.format) {
    case Format::Single:
        return std::make_unique<DisplayFileOutput>(request.output);
    case Format::Series:
        return std::make_unique<SeriesOutput>(request.output);
    case Format::Jcamp:
        return std::make_unique<JcampOutput>(request);
    case Format::Csv:
        break;
    }
    // Only Csv reaches here, and it is also the format a request has by default.
    return std::make_unique<CsvOutput>(request);
}
