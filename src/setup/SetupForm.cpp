#include "setup/SetupForm.h"

#include "base/NumberText.h"
#include "measurement/SetupChecks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

const QString Caption = QStringLiteral("Halvane");
const QString PixelsCaption = QStringLiteral("Pixels");
const QString WavelengthCaption = QStringLiteral("Wavelength");
// The averaging bound reaches 1048575, so the entries keep room for seven digits.
const QString WidestEntry = QStringLiteral("0000000");

// Sizes the controls had when the dialog was drawn for the small Windows font; a larger font
// may widen them, nothing narrows them.
constexpr QSize EntrySize(46, 21);
constexpr QSize ScansEntrySize(64, 21);
constexpr QSize AxisButtonSize(82, 24);
constexpr QSize DialogButtonSize(75, 24);

template <typename Widget> Widget* Name(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
    return Name(new QLabel(text, parent), name);
}

// An entry is as wide as its longest value needs: the line edit's own hint would make room
// for 17 characters.
QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, QSize design) {
    auto* edit = Name(new QLineEdit(text, parent), name);
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QFontMetrics metrics = edit->fontMetrics();
    // A line edit keeps 2 pixels each side of its text.
    const QSize contents(metrics.horizontalAdvance(WidestEntry) + 4, metrics.height());
    const QSize needed =
        edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, edit);
    edit->setFixedWidth(std::max(design.width(), needed.width()));
    edit->setMinimumHeight(design.height());
    return edit;
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& text) {
    return Name(new QRadioButton(text, parent), name);
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text, bool checked) {
    auto* box = Name(new QCheckBox(text, parent), name);
    box->setChecked(checked);
    return box;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title, QSize design) {
    auto* group = Name(new QGroupBox(title, parent), name);
    group->setMinimumSize(design);
    return group;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, QSize design) {
    auto* button = Name(new QPushButton(text, parent), name);
    button->setAutoDefault(false);
    button->setMinimumSize(design);
    return button;
}

// The close spacing of the drawn dialog, kept for the compact font.
template <typename Layout> Layout* Compact(Layout* layout) {
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    return layout;
}

} // namespace

TSetupForm::TSetupForm(BuildKind kind, IPrompts& prompts, TMeasurementParameters& parameters,
                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      prompts_(prompts), parameters_(parameters) {
    setObjectName(QStringLiteral("SetupForm"));
    setWindowTitle(QStringLiteral("Spectrometer Setup"));
    setToolTip(QStringLiteral("Use these settings to set how often the individual measurements are "
                              "repeated"));
    setModal(false);
    QFont compact = font();
    compact.setPointSize(8);
    setFont(compact);
    CreateControls(kind);
    LayOutControls();
    adjustSize();
}

// Created in tab order: the focus passes through the controls in the order they are made.
void TSetupForm::CreateControls(BuildKind kind) {
    measurementGroup_ =
        MakeGroup(this, "GroupBox3", QStringLiteral("Individual measurement"), QSize(172, 96));
    measurementGroup_->setToolTip(
        QStringLiteral("These settings used to determine parameters for each measurement cycle"));
    integrationLabel_ = MakeLabel(measurementGroup_, "Label7", QStringLiteral("Integration time"));
    integrationEdit_ =
        MakeEdit(measurementGroup_, "IntegrationEdit", QStringLiteral("0"), EntrySize);
    integrationUnitLabel_ = MakeLabel(measurementGroup_, "Label1", QStringLiteral("ms"));
    averagingLabel_ = MakeLabel(measurementGroup_, "Label12", QStringLiteral("Averaging"));
    averagingEdit_ = MakeEdit(measurementGroup_, "AveragingEdit", QStringLiteral("1"), EntrySize);
    minTimeLabel_ = MakeLabel(measurementGroup_, "MinTimeLabel", QString());
    maxTimeLabel_ = MakeLabel(measurementGroup_, "MaxTimeLabel", QString());
    averagingRangeLabel_ = MakeLabel(measurementGroup_, "AveragingRange", QString());

    cameraGroup_ = MakeGroup(this, "GroupBox1", QStringLiteral("Camera info"), QSize(167, 96));
    clockSpeedName_ = MakeLabel(cameraGroup_, "Label9", QStringLiteral("Clock Speed:"));
    clockSpeedLabel_ = MakeLabel(cameraGroup_, "ClockSpeedLabel", QString());
    resolutionName_ = MakeLabel(cameraGroup_, "Label10", QStringLiteral("Resolution:"));
    resolutionLabel_ = MakeLabel(cameraGroup_, "ResolutionLabel", QString());
    pixelsName_ = MakeLabel(cameraGroup_, "Label11", QStringLiteral("Pixels:"));
    pixelLabel_ = MakeLabel(cameraGroup_, "PixelLabel", QString());
    deviceName_ = MakeLabel(cameraGroup_, "Label3", QStringLiteral("Device Address"));
    deviceLabel_ = MakeLabel(cameraGroup_, "BaseAddressLabel", QStringLiteral("Not Connected"));

    triggerGroup_ = MakeGroup(this, "GroupBox2", QStringLiteral("Trigger Mode"), QSize(172, 82));
    internalTrigger_ = MakeRadio(triggerGroup_, "IntTrigButton", QStringLiteral("int Tmer"));
    internalTrigger_->setToolTip(
        QStringLiteral("Internal Trigger.Integration time set using Integration time"));
    internalTrigger_->setChecked(true);
    externalTrigger_ = MakeRadio(triggerGroup_, "ExtTrigButton", QStringLiteral("Ext. Trig."));
    externalTrigger_->setToolTip(QStringLiteral("Uses External trigger input to trigger a scan"));
    multipleTrigger_ =
        MakeRadio(triggerGroup_, "MultiTrigButton", QStringLiteral("Mult.Ext. Trigger"));
    multipleTrigger_->setToolTip(QStringLiteral(
        "Counts external trigger pulses and makes a readout after preset number of triggers"));

    showChannel1_ = MakeCheck(this, "CheckBox1", QStringLiteral("Display Ch1"), true);
    showChannel2_ = MakeCheck(this, "CheckBox2", QStringLiteral("Display Ch2"), true);
    if (kind == BuildKind::Thermal)
        highGain_ = MakeCheck(this, "CheckBox3", QStringLiteral("High Gain"), false);

    xAxisGroup_ = MakeGroup(this, "GroupBox4", QStringLiteral("X Axis"), QSize(94, 48));
    unitsButton_ =
        MakeButton(xAxisGroup_, "Pixelsnm", QStringLiteral("Wavelength nm"), AxisButtonSize);
    scansToSaveLabel_ = MakeLabel(this, "NumberRecordScans", QStringLiteral("Scans to Save"));
    scansToSaveEdit_ = MakeEdit(this, "RecordScansEdit", QStringLiteral("1"), ScansEntrySize);
    saveAverage_ = MakeRadio(this, "SaveAverage", QStringLiteral("SaveAverage of scans"));
    saveAverage_->setChecked(true);
    saveIndividual_ = MakeRadio(this, "SaveIndividual", QStringLiteral("Save individual scans"));

    // Explicit groups: auto-exclusive radio buttons would also reach into the trigger group.
    for (const auto& members :
         {std::initializer_list<QRadioButton*>{internalTrigger_, externalTrigger_,
                                               multipleTrigger_},
          std::initializer_list<QRadioButton*>{saveAverage_, saveIndividual_}}) {
        auto* group = new QButtonGroup(this);
        for (auto* button : members)
            group->addButton(button);
    }

    okButton_ = MakeButton(this, "Button1", QStringLiteral("OK"), DialogButtonSize);
    okButton_->setDefault(true);
    cancelButton_ = MakeButton(this, "Button2", QStringLiteral("Cancel"), DialogButtonSize);

    connect(okButton_, &QPushButton::clicked, this, &TSetupForm::Button1Click);
    connect(cancelButton_, &QPushButton::clicked, this, &TSetupForm::Button2Click);
    connect(unitsButton_, &QPushButton::clicked, this, &TSetupForm::PixelsnmClick);
    connect(internalTrigger_, &QRadioButton::clicked, this, &TSetupForm::IntTrigButtonClick);
    connect(externalTrigger_, &QRadioButton::clicked, this, &TSetupForm::ExtTrigButtonClick);
    connect(multipleTrigger_, &QRadioButton::clicked, this, &TSetupForm::MultiTrigButtonClick);
    connect(saveAverage_, &QRadioButton::clicked, this, &TSetupForm::SaveAverageClick);
    connect(saveIndividual_, &QRadioButton::clicked, this, &TSetupForm::SaveIndividualClick);
    for (QAbstractButton* choice :
         std::initializer_list<QAbstractButton*>{showChannel1_, showChannel2_, saveAverage_})
        connect(choice, &QAbstractButton::toggled, this, &TSetupForm::displayChoicesChanged);
}

// Two columns as drawn: measurement, trigger and recording on the left; camera info, channels
// and save mode on the right; OK and Cancel below, to the right.
void TSetupForm::LayOutControls() {
    auto* measurement = Compact(new QGridLayout(measurementGroup_));
    measurement->setHorizontalSpacing(6);
    measurement->addWidget(integrationLabel_, 0, 0);
    measurement->addWidget(integrationEdit_, 0, 1);
    measurement->addWidget(integrationUnitLabel_, 0, 2);
    measurement->addWidget(averagingLabel_, 1, 0);
    measurement->addWidget(averagingEdit_, 1, 1);
    auto* times = new QHBoxLayout;
    times->addWidget(minTimeLabel_);
    times->addWidget(maxTimeLabel_);
    times->addStretch();
    measurement->addLayout(times, 2, 0);
    measurement->addWidget(averagingRangeLabel_, 2, 1, 1, 2);
    measurement->setColumnStretch(2, 1);

    auto* camera = Compact(new QGridLayout(cameraGroup_));
    camera->setHorizontalSpacing(6);
    const std::initializer_list<std::pair<QLabel*, QLabel*>> rows{
        {clockSpeedName_, clockSpeedLabel_},
        {resolutionName_, resolutionLabel_},
        {pixelsName_, pixelLabel_},
        {deviceName_, deviceLabel_}};
    int row = 0;
    for (const auto& [name, value] : rows) {
        camera->addWidget(name, row, 0);
        camera->addWidget(value, row, 1);
        ++row;
    }
    camera->setColumnStretch(1, 1);

    auto* trigger = Compact(new QVBoxLayout(triggerGroup_));
    for (auto* button : {internalTrigger_, externalTrigger_, multipleTrigger_})
        trigger->addWidget(button);

    auto* channels = new QVBoxLayout;
    channels->setSpacing(0);
    channels->setContentsMargins(6, 4, 0, 0);
    for (auto* box : {showChannel1_, showChannel2_, highGain_})
        if (box)
            channels->addWidget(box);
    channels->addStretch();

    auto* axis = Compact(new QVBoxLayout(xAxisGroup_));
    axis->addWidget(unitsButton_);

    auto* scans = new QVBoxLayout;
    scans->setSpacing(4);
    scans->setContentsMargins(0, 4, 0, 0);
    scans->addWidget(scansToSaveLabel_);
    scans->addWidget(scansToSaveEdit_);
    scans->addStretch();
    auto* recording = new QHBoxLayout;
    recording->setSpacing(6);
    recording->addWidget(xAxisGroup_);
    recording->addLayout(scans);
    recording->addStretch();

    auto* saving = new QVBoxLayout;
    saving->setSpacing(0);
    saving->setContentsMargins(6, 4, 0, 0);
    saving->addWidget(saveAverage_);
    saving->addWidget(saveIndividual_);
    saving->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(9);
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);

    // With the drawn control sizes, these margins and spaces add up to the drawn 357 x 274.
    auto* window = new QGridLayout(this);
    window->setContentsMargins(6, 4, 6, 8);
    window->setHorizontalSpacing(6);
    window->setVerticalSpacing(4);
    window->addWidget(measurementGroup_, 0, 0);
    window->addWidget(cameraGroup_, 0, 1);
    window->addWidget(triggerGroup_, 1, 0);
    window->addLayout(channels, 1, 1);
    window->addLayout(recording, 2, 0);
    window->addLayout(saving, 2, 1);
    window->addLayout(buttons, 3, 0, 1, 2);
    // The window keeps the size its contents need, and follows them when a filling changes it.
    window->setSizeConstraint(QLayout::SetFixedSize);
}

void TSetupForm::FillConnected(const QString& deviceName, std::int32_t clockSpeed,
                               std::int32_t resolution, std::int32_t pixelCount,
                               bool singleChannel) {
    if (Waiting)
        return;
    if (singleChannel) {
        showChannel1_->hide();
        showChannel2_->hide();
    }
    deviceLabel_->setText(deviceName);
    integrationEdit_->setEnabled(true);
    averagingEdit_->setEnabled(true);
    clockSpeedLabel_->setText(QString::number(clockSpeed) + QStringLiteral(" µs"));
    resolutionLabel_->setText(QString::number(resolution) + QStringLiteral(" bit"));
    pixelLabel_->setText(QString::number(pixelCount));
    integrationEdit_->setText(QString::number(parameters_.IntegrationTime));
    scansToSaveEdit_->setText(QString::number(parameters_.ScansToSave));
    averagingEdit_->setText(QString::number(parameters_.Averaging));
    averagingRangeLabel_->setText(AveragingRangeText(pixelCount, true));
    averagingEdit_->setToolTip(AveragingBoundText(parameters_.AveragingLimitDivisor, pixelCount));
    pixelCount_ = pixelCount;
    editsEnabled_ = true;
    SetPixelsnmCaption();
}

void TSetupForm::FillUnconnected() {
    if (Waiting)
        return;
    integrationEdit_->setEnabled(false);
    integrationEdit_->setText(QStringLiteral("1"));
    averagingEdit_->setEnabled(false);
    averagingEdit_->setText(QString::number(parameters_.Averaging));
    for (auto* label :
         {clockSpeedLabel_, resolutionLabel_, pixelLabel_, minTimeLabel_, maxTimeLabel_})
        label->setText(QStringLiteral("?"));
    averagingRangeLabel_->setText(AveragingRangeText(0, false));
    averagingEdit_->setToolTip(QString());
    deviceLabel_->setText(QStringLiteral("Not Connected"));
    scansToSaveEdit_->setText(QString::number(parameters_.ScansToSave));
    editsEnabled_ = false;
    SetPixelsnmCaption();
}

void TSetupForm::SetPixelsnmCaption() {
    unitsButton_->setText(parameters_.WavelengthUnits ? WavelengthCaption : PixelsCaption);
    captionBefore_ = unitsButton_->text();
}

bool TSetupForm::ExecuteSetup() {
    if (Waiting) {
        raise();
        activateWindow();
        return false;
    }
    if (!placed_) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // Centre the size the current texts need, not the size before the last filling.
            adjustSize();
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        placed_ = true;
    }
    // Not modal: the main window stays usable while the dialog waits.
    show();
    raise();
    activateWindow();
    Waiting = true;
    switch (parameters_.TriggerMode) {
    case 1:
        IntTrigButtonClick();
        break;
    case 3:
        ExtTrigButtonClick();
        break;
    case 4:
        MultiTrigButtonClick();
        break;
    default:
        break;
    }
    return true;
}

bool TSetupForm::ShowsChannel1() const {
    return showChannel1_->isChecked();
}

bool TSetupForm::ShowsChannel2() const {
    return showChannel2_->isChecked();
}

bool TSetupForm::SavesAverage() const {
    return saveAverage_->isChecked();
}

bool TSetupForm::UnitsToggled() const {
    return unitsButton_->text() != captionBefore_;
}

bool TSetupForm::WavelengthChosen() const {
    return unitsButton_->text() != PixelsCaption;
}

void TSetupForm::ShowPixels() {
    unitsButton_->setText(PixelsCaption);
}

std::int32_t TSetupForm::GainCode() const {
    return highGain_ && highGain_->isChecked() ? 64 : 65;
}

void TSetupForm::Button1Click() {
    Entries entries;
    if (!CheckEntries(entries))
        return;
    if (editsEnabled_) {
        parameters_.IntegrationTime = entries.integrationTime;
        parameters_.Averaging = entries.averaging;
    }
    parameters_.ScansToSave = entries.scansToSave;
    parameters_.DisplayCh1 = showChannel1_->isChecked();
    parameters_.DisplayCh2 = showChannel2_->isChecked();
    parameters_.WavelengthUnits = unitsButton_->text() != PixelsCaption;
    parameters_.SetupAccepted = true;
    EndWait(true);
}

void TSetupForm::Button2Click() {
    EndWait(false);
}

void TSetupForm::reject() {
    if (Waiting)
        Button2Click();
    else
        hide();
}

// Hides the dialog and reports the end of the wait through finished().
void TSetupForm::EndWait(bool accepted) {
    Waiting = false;
    done(accepted ? Accepted : Rejected);
}

void TSetupForm::PixelsnmClick() {
    unitsButton_->setText(unitsButton_->text() == PixelsCaption ? WavelengthCaption
                                                                : PixelsCaption);
}

void TSetupForm::SelectTrigger(QRadioButton* button, std::int32_t mode) {
    button->setChecked(true);
    parameters_.TriggerMode = mode;
}

void TSetupForm::IntTrigButtonClick() {
    SelectTrigger(internalTrigger_, 1);
}

void TSetupForm::ExtTrigButtonClick() {
    SelectTrigger(externalTrigger_, 3);
}

void TSetupForm::MultiTrigButtonClick() {
    SelectTrigger(multipleTrigger_, 4);
}

void TSetupForm::SaveAverageClick() {
    saveAverage_->setChecked(true);
}

void TSetupForm::SaveIndividualClick() {
    saveIndividual_->setChecked(true);
}

// Every entry is checked before any is stored, so a rejected OK leaves the record as it was.
bool TSetupForm::CheckEntries(Entries& entries) {
    if (editsEnabled_ && !(CheckIntegrationTime(entries) && CheckAveraging(entries)))
        return false;
    return CheckScansToSave(entries);
}

bool TSetupForm::CheckIntegrationTime(Entries& entries) {
    if (!(LeadingReal(integrationEdit_->text()) > 0)) {
        RejectEntry(integrationEdit_, QStringLiteral("Value must be >0!"));
        return false;
    }
    return ConvertInteger(integrationEdit_, entries.integrationTime);
}

bool TSetupForm::CheckAveraging(Entries& entries) {
    const std::int32_t value = LeadingInteger(averagingEdit_->text());
    averagingEdit_->setText(QString::number(value));
    const std::int32_t limit = AveragingLimit(parameters_.AveragingLimitDivisor, pixelCount_);
    if (value <= 0 || value >= limit) {
        RejectEntry(averagingEdit_,
                    QStringLiteral("Value must be between 1 and %1 !").arg(limit - 1));
        return false;
    }
    entries.averaging = value;
    return true;
}

bool TSetupForm::CheckScansToSave(Entries& entries) {
    if (!ConvertInteger(scansToSaveEdit_, entries.scansToSave))
        return false;
    if (entries.scansToSave < 1) {
        RejectEntry(scansToSaveEdit_, QStringLiteral("Value must be >0!"));
        return false;
    }
    return true;
}

bool TSetupForm::ConvertInteger(QLineEdit* edit, std::int32_t& value) {
    try {
        value = parseInteger(edit->text());
        return true;
    } catch (const ConversionError& error) {
        RejectEntry(edit, QString::fromUtf8(error.what()));
        return false;
    }
}

void TSetupForm::RejectEntry(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    prompts_.message(text, Caption, PromptIcon::Error, PromptButtons::Ok);
}
