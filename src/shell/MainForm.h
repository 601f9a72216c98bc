#pragma once

#include "base/BuildKind.h"
#include "base/Error.h"
#include "prompts/Prompts.h"
#include "session/Session.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QToolButton>

#include <memory>

class QFrame;
class QTimer;
class QLabel;
class QPushButton;
class ChartMenu;
class LineMarkers;
enum class LampKind;
struct LampCalibration;
class SpectrumChart;
class TCorrectionForm;
class TSetupForm;
class NoticeBar;
class StatusPanels;

// Sets a command's caption as its button shows it, leading blanks included.
void setCaption(QAction* action, const QString& caption);

// The main window: tool bar, chart and status bar, a view of the session it owns.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    struct Options : Session::Options {
        IPrompts* prompts = nullptr;
        // Where the shipped calibration files are.
        QString dataFolder;
    };

    explicit TMainForm(const Options& options);
    ~TMainForm() override;

    void FormCreate();
    // The dialogs come after the start sequence, which must not use them.
    void CreateDialogs();
    void FormDestroy();

    Session& session() { return session_; }

    // Handlers; the buttons run them through the session's commands, so none overlaps a cycle.
    void SingleButtonClick();
    void StartButtonClick();
    void StopButtonClick();
    void Button1Click();
    void DarkButonClick();
    void WhiteButtonClick();
    void typeButtonClick();
    void PrintChartClick();
    void SaveScanClick();
    void LoadScanClick();
    void RecordButtonClick();
    void SetupButtonClick();
    void CalTenClick();
    void Cal50Click();
    void DisplayTemperature(const std::array<std::optional<std::int32_t>, 3>& temperatures);
    void FormMouseMove();

    void UpdateClick();
    void FormPaint();
    void ShowCursorValues();
    void SetupChart();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Session::Options engineOptions(const Options& options);
    std::optional<QString> chooseCalibrationFile();
    bool mayOverwrite(const QString& path);
    bool mayRestartRecording();
    void connectHandlers();
    void connectSession();
    void bind(QToolButton* button, void (TMainForm::*handler)());
    void setRunButtons(bool running);
    void setupFinished();
    void applyXAxisUnits();
    void showProgress(bool running);
    void showRecording();
    void showRecordingProgress();
    void buildToolBar();
    void buildHaltPanel();
    void saveChartImage();
    void exportShown();
    void calibrateFromLamp();
    LampCalibration lampCalibration(LampKind lamp) const;
    void showLampLines(const LampCalibration& calibration);
    bool saveLampCalibration(const CalibrationCoefficients& coefficients);
    bool run(const std::function<void()>& handler);

    BuildKind kind_;
    IPrompts& prompts_;
    QString dataFolder_;
    // The folder the open-file dialog shows next, and its filter.
    QString openDialogFolder_;
    QString openDialogFilter_;
    Session session_;
    QTimer* progressTimer_;
    QElapsedTimer cycleClock_;

    // Tool bar, halt panel, chart and status bar; each has its design name as objectName().
    QToolButton* singleButton_;
    QToolButton* startButton_;
    QToolButton* stopButton_;
    QToolButton* plotTypeButton_;
    QToolButton* darkButton_;
    QToolButton* whiteButton_;
    QToolButton* saveDisplayButton_;
    QToolButton* loadDisplayButton_;
    QToolButton* setupButton_;
    QToolButton* printButton_;
    QToolButton* recordButton_;
    QToolButton* plot3DButton_;
    QToolButton* cal10Button_ = nullptr;
    QToolButton* cal50Button_ = nullptr;
    QFrame* haltPanel_;
    QPushButton* haltButton_;
    SpectrumChart* chart_;
    ChartMenu* chartMenu_;
    std::unique_ptr<LineMarkers> lampMarkers_;
    // The display file loaded onto the chart, until the next measurement; empty: none.
    QString displayFile_;
    // The points of channel 1 it set.
    std::size_t displayPoints_ = 0;
    StatusPanels* statusPanels_;
    NoticeBar* noticeBar_;
    TCorrectionForm* correctionForm_ = nullptr;
    TSetupForm* setupForm_ = nullptr;
};
