#include "shell/MainForm.h"

#include "display/ChartMenu.h"
#include "display/LineMarkers.h"
#include "display/SpectrumChart.h"
#include "prompts/Guard.h"
#include "setup/CorrectionForm.h"
#include "setup/SetupForm.h"
#include "shell/NoticeBar.h"
#include "shell/StatusPanels.h"
#include "shell/ToolBarImages.h"
#include "shell/WidgetColors.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString ClosingStatus = QStringLiteral("Closing after this measurement");
const QString ClosingMessage =
    QStringLiteral("Halvane closes when the measurement in progress has ended.");

} // namespace

// The caption as written: a button shows the icon text, which Qt would otherwise trim.
void setCaption(QAction* action, const QString& caption) {
    action->setText(caption);
    action->setIconText(caption);
}

namespace {

// The tooltip of a command with a key names the key.
QString tipWithKey(const QString& tip, const QKeySequence& key) {
    if (key.isEmpty())
        return tip;
    const QString name = key.toString(QKeySequence::NativeText);
    return tip.isEmpty() ? name : tip + " (" + name + ")";
}

QAction* newCommand(QWidget* window, const QString& text, const QString& tip,
                    const QKeySequence& key = {}) {
    auto* action = new QAction(window);
    setCaption(action, text);
    action->setShortcut(key);
    action->setToolTip(tipWithKey(tip, key));
    // The key works wherever the focus is in the window, also while the button is hidden.
    window->addAction(action);
    return action;
}

QToolButton* imageButton(QWidget* parent, const char* name, QAction* action, const QIcon& icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    action->setIcon(icon);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(24, 24));
    button->setMinimumSize(34, 26);
    button->setAutoRaise(true);
    return button;
}

QToolButton* textButton(QWidget* parent, const char* name, QAction* action) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The design's size is the least; a longer caption widens the button.
    button->setMinimumSize(75, 22);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TMainForm::TMainForm(const Options& options)
    : kind_(options.kind), prompts_(*options.prompts), dataFolder_(options.dataFolder),
      session_(engineOptions(options)) {
    setObjectName("MainForm");
    setWindowTitle("Corvane Devices Halvane");
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);
    buildToolBar();
    chart_ = new SpectrumChart(session_.series1(), session_.series2(), this);
    chart_->setObjectName("TChart1");
    setCentralWidget(chart_);
    chartMenu_ = new ChartMenu(
        *chart_, session_.series1(), session_.series2(),
        [this](int index) -> const ChartSeries& { return session_.exactSeries(index); });
    lampMarkers_ = std::make_unique<LineMarkers>(*chart_);
    statusPanels_ = new StatusPanels(kind_, this);
    setStatusBar(statusPanels_);
    noticeBar_ = new NoticeBar(this);
    addToolBar(Qt::BottomToolBarArea, noticeBar_);
    buildHaltPanel();
    // Wide enough for the tool bar and for every status panel with the progress indicator at its
    // right end, which is hidden until a long measurement.
    const QSize design = kind_ == BuildKind::Thermal ? QSize(800, 582) : QSize(652, 445);
    resize(std::max({design.width(), statusPanels_->fullWidth(), minimumSizeHint().width()}),
           design.height());

    progressTimer_ = new QTimer(this);
    connectHandlers();
    connectSession();
}

// The start sequence asks for the calibration file through the window.
Session::Options TMainForm::engineOptions(const Options& options) {
    Session::Options engine = options;
    engine.chooseCalibrationFile = [this] { return chooseCalibrationFile(); };
    return engine;
}

void TMainForm::connectHandlers() {
    bind(singleButton_, &TMainForm::SingleButtonClick);
    bind(startButton_, &TMainForm::StartButtonClick);
    bind(plotTypeButton_, &TMainForm::typeButtonClick);
    bind(darkButton_, &TMainForm::DarkButonClick);
    bind(whiteButton_, &TMainForm::WhiteButtonClick);
    bind(printButton_, &TMainForm::PrintChartClick);
    bind(saveDisplayButton_, &TMainForm::SaveScanClick);
    bind(loadDisplayButton_, &TMainForm::LoadScanClick);
    bind(recordButton_, &TMainForm::RecordButtonClick);
    bind(setupButton_, &TMainForm::SetupButtonClick);
    if (kind_ == BuildKind::Thermal) {
        bind(cal10Button_, &TMainForm::CalTenClick);
        bind(cal50Button_, &TMainForm::Cal50Click);
    }
    // Stop and the halt button act at once, also while a cycle is in flight.
    connect(stopButton_->defaultAction(), &QAction::triggered, this,
            [this] { run([this] { StopButtonClick(); }); });
    connect(haltButton_, &QPushButton::clicked, this, [this] { run([this] { Button1Click(); }); });
    connect(chart_, &SpectrumChart::mouseMovedOverChart, this,
            [this] { run([this] { FormMouseMove(); }); });
    // Like Print, saving waits for the cycle in flight and holds the run while it asks.
    connect(chartMenu_->saveImageAction(), &QAction::triggered, this,
            [this] { session_.command([this] { saveChartImage(); }); });
    connect(chartMenu_, &ChartMenu::shownChanged, this,
            [this] { run([this] { ShowCursorValues(); }); });
    connect(chartMenu_->exportAction(), &QAction::triggered, this,
            [this] { session_.command([this] { exportShown(); }); });
    connect(chartMenu_->calibrateAction(), &QAction::triggered, this,
            [this] { session_.command([this] { calibrateFromLamp(); }); });
    // A loaded display file is absorbance of its own percent; a measurement's needs a white
    // reference with light.
    chartMenu_->setAbsorbanceCheck([this]() -> std::optional<QString> {
        if (!displayFile_.isEmpty())
            return std::nullopt;
        if (const auto why = whiteWithoutLight(session_.exactWhite()))
            return "The white reference holds no light above the noise (" + *why +
                   "): absorbance needs one with light.";
        return std::nullopt;
    });
    connect(chartMenu_, &ChartMenu::absorbanceRefused, this, [this](const QString& why) {
        prompts_.message(why, ApplicationTitle, PromptIcon::Error, PromptButtons::Ok);
    });
    auto* quit = newCommand(this, "Quit", "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setObjectName("QuitAction");
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

void TMainForm::bind(QToolButton* button, void (TMainForm::*handler)()) {
    connect(button->defaultAction(), &QAction::triggered, this,
            [this, handler] { session_.command([this, handler] { (this->*handler)(); }); });
}

// What the session reports, shown.
void TMainForm::connectSession() {
    connect(&session_, &Session::failed, this,
            [this](const Error& error) { showFailure(prompts_, error); });
    connect(&session_, &Session::deviceNotice, noticeBar_, &NoticeBar::showNotice);
    connect(&session_, &Session::connected, this, [this] {
        statusPanels_->setText(6, "Connected to " +
                                      QString::fromStdWString(session_.device().DeviceName));
    });
    connect(&session_, &Session::notConnected, this, [this] {
        setRunButtons(false);
        statusPanels_->setText(6, "Not Connected");
    });
    connect(&session_, &Session::measuring, this, &TMainForm::showProgress);
    connect(&session_, &Session::measured, this, [this] {
        displayFile_.clear();
        UpdateClick();
    });
    // After an error the buttons keep their run-time state.
    connect(&session_, &Session::runEnded, this, [this](bool failed) {
        if (failed)
            return;
        singleButton_->defaultAction()->setEnabled(true);
        startButton_->defaultAction()->setEnabled(true);
    });
    connect(&session_, &Session::closeReady, this, &QWidget::close);
    connect(&session_, &Session::recordingChanged, this, &TMainForm::showRecording);
    connect(&session_, &Session::temperaturesRead, this, &TMainForm::DisplayTemperature);
}

TMainForm::~TMainForm() = default;

void TMainForm::CreateDialogs() {
    correctionForm_ = new TCorrectionForm(this);
    correctionForm_->hide();
    setupForm_ = new TSetupForm(kind_, prompts_, session_.settings(), this);
    setupForm_->hide();
    connect(setupForm_, &QDialog::finished, this, &TMainForm::setupFinished);
    // The chart and the scan blocks follow these controls as they stand, even after a Cancel.
    auto displayChoices = [this] {
        session_.setChannelsShown(setupForm_->ShowsChannel1(), setupForm_->ShowsChannel2());
        session_.setSaveAverage(setupForm_->SavesAverage());
    };
    displayChoices();
    connect(setupForm_, &TSetupForm::displayChoicesChanged, this, displayChoices);
}

bool TMainForm::run(const std::function<void()>& handler) {
    return guarded(prompts_, handler);
}

void TMainForm::buildToolBar() {
    auto* bar = new QToolBar(this);
    bar->setObjectName("ToolBar1");
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setStyleSheet("QToolBar { background: silver; border-top: 1px solid gray;"
                       " border-bottom: 1px solid gray; }");
    auto* rows = new QWidget(bar);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(2, 1, 2, 1);
    column->setSpacing(0);
    auto* first = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    first->setSpacing(0);
    second->setSpacing(0);
    column->addLayout(first);
    column->addLayout(second);

    singleButton_ = imageButton(
        rows, "SingleButton",
        newCommand(this, "Single Measurement", "Single Measurement", Qt::Key_F5), singleImage());
    startButton_ =
        imageButton(rows, "StartButton",
                    newCommand(this, "Continous Measurement", "Continous Measurement", Qt::Key_F6),
                    startImage());
    stopButton_ = imageButton(
        rows, "StopButton",
        newCommand(this, "Stop Measurement", "Stop Measurement", Qt::Key_Escape), stopImage());
    for (auto* button : {singleButton_, startButton_, stopButton_})
        first->addWidget(button);
    first->addStretch();

    plotTypeButton_ = textButton(rows, "typeButton",
                                 newCommand(this, "plotType", "Display raw data or transmission"));
    darkButton_ = textButton(rows, "DarkButon",
                             newCommand(this, "Save Dark", "Sets the dark backgrond level"));
    whiteButton_ =
        textButton(rows, "WhiteButton",
                   newCommand(this, "Save White", "Save current scan as white reference"));
    saveDisplayButton_ =
        textButton(rows, "SaveScan",
                   newCommand(this, "Save Display", "Saves the current display data in a file",
                              QKeySequence(Qt::CTRL | Qt::Key_S)));
    loadDisplayButton_ =
        textButton(rows, "LoadScan",
                   newCommand(this, " Load Dsiplay", "Fills display from a saved file",
                              QKeySequence(Qt::CTRL | Qt::Key_O)));
    setupButton_ =
        textButton(rows, "SetupButton", newCommand(this, "Setup", "Set up measurement parameters"));
    printButton_ = textButton(rows, "PrintChart",
                              newCommand(this, "Print", "Prints the current display",
                                         QKeySequence(Qt::CTRL | Qt::Key_P)));
    setTextColor(printButton_, Qt::red);
    recordButton_ =
        textButton(rows, "RecordButton",
                   newCommand(this, "Record series",
                              "Recordes a complete series of data. Use setup to configure"));
    setTextColor(recordButton_, QColor(0, 128, 0));
    plot3DButton_ = textButton(rows, "Plot3DButton",
                               newCommand(this, "Plot 3D", "Toggles between 2D & 3D display"));
    for (auto* button :
         {plotTypeButton_, darkButton_, whiteButton_, saveDisplayButton_, loadDisplayButton_,
          setupButton_, printButton_, recordButton_, plot3DButton_})
        second->addWidget(button);
    if (kind_ == BuildKind::Thermal) {
        cal10Button_ = textButton(rows, "CalTen", newCommand(this, "Cal 10 degC", QString()));
        cal50Button_ = textButton(rows, "Cal50", newCommand(this, "Cal 50 degC", QString()));
        // The calibration buttons have no hint of their own.
        for (auto* button : {cal10Button_, cal50Button_}) {
            button->setToolTip(QString());
            second->addWidget(button);
        }
    }
    second->addStretch();
    bar->addWidget(rows);
    addToolBar(Qt::TopToolBarArea, bar);
}

void TMainForm::buildHaltPanel() {
    haltPanel_ = new QFrame(this);
    haltPanel_->setObjectName("InProcess");
    haltPanel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    haltPanel_->setAutoFillBackground(true);
    QFont big = font();
    big.setPixelSize(15);
    auto* label = new QLabel("Measurement in process", haltPanel_);
    label->setObjectName("InProcessLabel");
    label->setFont(big);
    setTextColor(label, Qt::blue);
    haltButton_ = new QPushButton("Press to Halt", haltPanel_);
    haltButton_->setObjectName("Button1");
    haltButton_->setFont(big);
    haltButton_->setMinimumSize(131, 20);
    setTextColor(haltButton_, Qt::red);
    auto* layout = new QVBoxLayout(haltPanel_);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addWidget(haltButton_, 0, Qt::AlignHCenter);
    // The design's place and size; larger where the texts need it.
    haltPanel_->setMinimumSize(156, 52);
    haltPanel_->move(202, 124);
    haltPanel_->resize(haltPanel_->sizeHint().expandedTo(haltPanel_->minimumSize()));
    haltPanel_->raise();
}

void TMainForm::paintEvent(QPaintEvent* event) {
    FormPaint();
    QMainWindow::paintEvent(event);
}

// The close request stops a continuous run; the window closes once the run has ended. A long
// measurement can keep it for a while, so the request is acknowledged where the run is shown.
void TMainForm::closeEvent(QCloseEvent* event) {
    const bool askedBefore = session_.closeRequested();
    if (!session_.requestClose()) {
        event->ignore();
        if (askedBefore)
            prompts_.message(ClosingMessage, ApplicationTitle, PromptIcon::None, PromptButtons::Ok);
        statusPanels_->setText(5, ClosingStatus);
        statusPanels_->progress()->setFormat(ClosingStatus + " %p%");
        return;
    }
    event->accept();
}
