#pragma once

#include "acquire/ActionHandler.h"

#include <QString>

// A calibration file from the lamp's lines in one measurement. The report goes to standard
// output; a calibration that fails leaves the file as it was.
class LampCalibrationOutput : public ActionHandler {
public:
    // halvesOfOneDetector: the standard build's two channels are the halves of one detector.
    LampCalibrationOutput(QString path, bool halvesOfOneDetector);
    void checkOutput() override;
    void finish(const Session& session) override;

private:
    QString path_;
    bool halves_;
};

// The same from a display file of averages in pixel numbers, which needs no camera.
class LampFileCalibration : public ActionHandler {
public:
    LampFileCalibration(QString from, QString path, bool halvesOfOneDetector);
    void checkOutput() override;
    bool completeWithoutCamera() override;

private:
    QString from_;
    QString path_;
    bool halves_;
};
