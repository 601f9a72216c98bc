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
    writeWholeFile(path, CalibrationText(*calibration.coefficients), CalibrationFile);
    std::fputs(calibration.report.toLocal8Bit().constData(), stdout);
}

} // namespace

LampCalibrationOutput::LampCalibrationOutput(QString path, LampKind lamp)
    : path_(std::move(path)), lamp_(lamp) {}

void LampCalibrationOutput::checkOutput() {
    checkWholeFileWritable(path_, CalibrationFile);
}

void LampCalibrationOutput::finish(const Session& session) {
    // The plot values hold channel 1 from 0, channel 2 from half the elements on.
    const auto& values = session.plotValues();
    const auto pixels = static_cast<std::size_t>(session.device().PixelCount);
    const std::size_t perChannel = session.singleChannel() ? pixels : pixels / 2;
    std::vector<std::vector<double>> channels{
        std::vector<double>(values.begin(), values.begin() + std::ptrdiff_t(perChannel))};
    if (!session.singleChannel())
        channels.emplace_back(values.begin() + std::ptrdiff_t(perChannel),
                              values.begin() + std::ptrdiff_t(2 * perChannel));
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
    // The reader takes a file that ends before its records; there is nothing to calibrate from.
    const QString unreadable =
        QString("Could not read the display file \"%1\": ").arg(visibleText(from_));
    if (read.ch1.empty())
        throw BadInput((unreadable + "it holds no records of averages").toStdString());
    // A two-channel display file holds each channel's points from record 0 to half the records.
    std::vector<std::vector<double>> channels;
    if (read.ch2.empty()) {
        channels.push_back(read.ch1);
    } else {
        const auto half = std::ptrdiff_t(read.ch1.size() / 2);
        if (half == 0)
            throw BadInput(
                (unreadable + "its one record holds no pixel of either channel").toStdString());
        channels.emplace_back(read.ch1.begin(), read.ch1.begin() + half);
        channels.emplace_back(read.ch2.begin(), read.ch2.begin() + half);
    }
    writeLampCalibration(channels, displayFileSaturation(channels), halves_, lamp_, path_);
    return true;
}
