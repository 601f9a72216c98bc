#pragma once

#include "base/BuildKind.h"
#include "measurement/MeasurementParameters.h"
#include "prompts/Prompts.h"

#include <QDialog>
#include <QString>

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The setup dialog: created once, hidden; its controls keep their state between openings.
class TSetupForm : public QDialog {
    Q_OBJECT

public:
    TSetupForm(BuildKind kind, IPrompts& prompts, TMeasurementParameters& parameters,
               QWidget* parent = nullptr);

    // Fill the dialog from the record and the device values before ExecuteSetup. While the
    // dialog is open and waiting they change nothing, so the entries in progress are kept.
    void FillConnected(const QString& deviceName, std::int32_t clockSpeed, std::int32_t resolution,
                       std::int32_t pixelCount, bool singleChannel);
    void FillUnconnected();

    // Shows the dialog (not modal) and selects the trigger button of TriggerMode; OK with
    // entries that all pass, or Cancel, hides it and sends finished(). False when the dialog
    // was open and waiting already: it is brought to the front, and its open use reports the end.
    bool ExecuteSetup();

    bool IsWaiting() const { return Waiting; }
    // 64 with "High Gain" checked, else 65 (always 65 in the standard build, which has no gain).
    std::int32_t GainCode() const;

    // The controls other parts of the program follow as they stand, even after a Cancel: the
    // chart's channel check boxes and the scan blocks' save mode.
    bool ShowsChannel1() const;
    bool ShowsChannel2() const;
    bool SavesAverage() const;

    // The x-axis caption differs from the one the last filling set, and what it asks for.
    bool UnitsToggled() const;
    bool WavelengthChosen() const;
    // Sets the caption back to pixel numbers, when no calibration allows wavelengths.
    void ShowPixels();

    // Set when the dialog is filled for a connected device: the two edits are checked and stored.
    bool EditsEnabled() const { return editsEnabled_; }

signals:
    // A channel check box or the save mode changed.
    void displayChoicesChanged();

public slots:
    void Button1Click();
    void Button2Click();
    void PixelsnmClick();
    void IntTrigButtonClick();
    void ExtTrigButtonClick();
    void MultiTrigButtonClick();
    void SaveAverageClick();
    void SaveIndividualClick();

protected:
    // Esc and the window frame's close end the wait as Cancel.
    void reject() override;

private:
    struct Entries {
        std::int32_t integrationTime = 0;
        std::int32_t averaging = 0;
        std::int32_t scansToSave = 0;
    };

    void CreateControls(BuildKind kind);
    void LayOutControls();
    void SetPixelsnmCaption();
    void SelectTrigger(QRadioButton* button, std::int32_t mode);
    bool CheckEntries(Entries& entries);
    bool CheckIntegrationTime(Entries& entries);
    bool CheckAveraging(Entries& entries);
    bool CheckScansToSave(Entries& entries);
    bool ConvertInteger(QLineEdit* edit, std::int32_t& value);
    void RejectEntry(QLineEdit* edit, const QString& text);
    void EndWait(bool accepted);

    IPrompts& prompts_;
    TMeasurementParameters& parameters_;
    std::int32_t pixelCount_ = 0;
    bool Waiting = false;
    bool placed_ = false;

    // Each control carries its design name as objectName().
    QGroupBox* measurementGroup_;
    QLabel* integrationLabel_;
    QLineEdit* integrationEdit_;
    QLabel* integrationUnitLabel_;
    QLabel* averagingLabel_;
    QLineEdit* averagingEdit_;
    QLabel* minTimeLabel_;
    QLabel* maxTimeLabel_;
    QLabel* averagingRangeLabel_;
    QGroupBox* cameraGroup_;
    QLabel* clockSpeedName_;
    QLabel* clockSpeedLabel_;
    QLabel* resolutionName_;
    QLabel* resolutionLabel_;
    QLabel* pixelsName_;
    QLabel* pixelLabel_;
    QLabel* deviceName_;
    QLabel* deviceLabel_;
    QGroupBox* triggerGroup_;
    QRadioButton* internalTrigger_;
    QRadioButton* externalTrigger_;
    QRadioButton* multipleTrigger_;
    QCheckBox* showChannel1_;
    QCheckBox* showChannel2_;
    QCheckBox* highGain_ = nullptr; // thermal build only
    QLineEdit* scansToSaveEdit_;
    QLabel* scansToSaveLabel_;
    QRadioButton* saveAverage_;
    QRadioButton* saveIndividual_;
    QGroupBox* xAxisGroup_;
    QPushButton* unitsButton_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;

    // The x-axis caption as the last filling set it.
    QString captionBefore_;
    bool editsEnabled_ = false;
};
