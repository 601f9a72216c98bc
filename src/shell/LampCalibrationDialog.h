#pragma once

#include "session/LampCalibration.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// Calibrate from lamp: the lamp chosen, its lines found in the counts shown and listed with each
// channel's RMS, and the calibration saved. What it runs on is the window's, through hooks.
class LampCalibrationDialog : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        std::function<LampCalibration(LampKind)> calibrate;
        // Shows the matched lines on the chart; an empty calibration takes them away.
        std::function<void(const LampCalibration&)> showLines;
        // Saves and loads the calibration; false when that did not happen.
        std::function<bool(const CalibrationCoefficients&)> save;
    };

    LampCalibrationDialog(Hooks hooks, QWidget* parent);

private:
    void calibrate();
    void fillTable();
    void save();

    Hooks hooks_;
    QComboBox* lampBox_;
    QLabel* result_;
    QTableWidget* table_;
    QPushButton* saveButton_;
    LampCalibration calibration_;
};
