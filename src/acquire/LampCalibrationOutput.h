#pragma once

#include "acquire/ActionHandler.h"
#include "processing/LampLines.h"

#include <QString>

// A calibration file from the lamp's lines in one measurement. The report goes to standard
// output; a calibration that fails leaves the file as it was.
class LampCalibrationOutput : public ActionHandler {
public:
    // Whether two channels are the halves of one detector is the session's: the device's layout,
    // or the build's when the device reports none.
    LampCalibrationOutput(QString path, LampKind lamp);
    void checkOutput() override;
    void finish(const Session& session) override;

private:
    QString path_;
    LampKind lamp_;
};

// The same from a display file of averages in pixel numbers, which needs no camera.
class LampFileCalibration : public ActionHandler {
public:
    // halvesOfOneDetector: the file's two channels are the halves of one detector.
    LampFileCalibration(QString from, QString path, bool halvesOfOneDetector, LampKind lamp);
    void checkOutput() override;
    bool completeWithoutCamera() override;

private:
    QString from_;
    QString path_;
    bool halves_;
    LampKind lamp_;
};
