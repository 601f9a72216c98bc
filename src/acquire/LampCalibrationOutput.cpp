#include "acquire/LampCalibrationOutput.h"

#include "base/VisibleText.h"
#include "files/DisplayFile.h"
#include "files/WholeFile.h"
#include "session/LampCalibration.h"
#include "session/Session.h"

#include <cstdio>

namespace {

const QString CalibrationFile = QStringLiteral("calibration file");

void writeLampCalibration(const std::vector<std::vector<double>>& channels, double saturation,
                          bool halves, LampKind lamp, const QString& path) {
    const LampCalibration calibration = CalibrateFromLamp(channels, saturation, halves, lamp);
    if (!calibration.coefficients)
        throw std::runtime_error(calibration.failure.toStdString());
    writeCalibrationFile(path, *calibration.coefficients);
    std::fputs(calibration.report.toLocal8Bit().constData(), stdout);
}

} // namespace

LampCalibrationOutput::LampCalibrationOutput(QString path, LampKind lamp)
    : path_(std::move(path)), lamp_(lamp) {}

void LampCalibrationOutput::checkOutput() {
    checkWholeFileWritable(path_, CalibrationFile);
}

void LampCalibrationOutput::finish(const Session& session) {
    const auto channels =
        lampChannels(session.exactValues(), session.device().PixelCount, session.singleChannel());
    writeLampCalibration(channels, deviceSaturation(session.device().Resolution),
                         session.halvesOfOneDetector(), lamp_, path_);
}

LampFileCalibration::LampFileCalibration(QString from, QString path, bool halvesOfOneDetector,
                                         LampKind lamp)
    : from_(std::move(from)), path_(std::move(path)), halves_(halvesOfOneDetector), lamp_(lamp) {}

void LampFileCalibration::checkOutput() {
    checkWholeFileWritable(path_, CalibrationFile);
}

bool LampFileCalibration::completeWithoutCamera() {
    DisplayChannels read;
    try {
        read = readDisplayChannels(from_);
    } catch (const std::exception& error) {
        throw BadInput(error.what());
    }
    std::vector<std::vector<double>> channels;
    try {
        channels = lampChannels(read);
    } catch (const std::runtime_error& error) {
        throw BadInput(QString("Could not read the display file \"%1\": %2")
                           .arg(visibleText(from_), QString::fromUtf8(error.what()))
                           .toStdString());
    }
    writeLampCalibration(channels, displayFileSaturation(channels), halves_, lamp_, path_);
    return true;
}
