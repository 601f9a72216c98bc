#include "shell/LampCalibrationDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <utility>

namespace {

// The names halvane-acquire --lamp takes.
const std::array<std::pair<const char*, LampKind>, 3> Lamps{{{"hg-ar", LampKind::MercuryArgon},
                                                             {"fluorescent", LampKind::Fluorescent},
                                                             {"neon", LampKind::Neon}}};

constexpr int VisibleRows = 12;

QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

LampCalibrationDialog::LampCalibrationDialog(Hooks hooks, QWidget* parent)
    : QDialog(parent), hooks_(std::move(hooks)), lampBox_(new QComboBox(this)),
      result_(new QLabel(this)), table_(new QTableWidget(0, 4, this)),
      saveButton_(new QPushButton("Save calibration...", this)) {
    setObjectName("LampCalibrationDialog");
    setWindowTitle("Calibrate from lamp");
    lampBox_->setObjectName("LampBox");
    for (const auto& [name, kind] : Lamps)
        lampBox_->addItem(QString::fromLatin1(name) + " (" + LampOf(kind).name + ")");
    result_->setObjectName("LampResultLabel");
    result_->setWordWrap(true);
    table_->setObjectName("LampLinesTable");
    table_->setHorizontalHeaderLabels({"Channel", "Pixel", "Wavelength nm", "Residual nm"});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Whole rows only: a row cut at the bottom would look like a cut text.
    const int rowHeight = table_->fontMetrics().height() + 8;
    table_->verticalHeader()->setDefaultSectionSize(rowHeight);
    table_->setMinimumWidth(440);
    table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() +
                           VisibleRows * rowHeight + 2 * table_->frameWidth());
    saveButton_->setObjectName("SaveCalibrationButton");

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(saveButton_, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(saveButton_, &QPushButton::clicked, this, &LampCalibrationDialog::save);
    connect(lampBox_, &QComboBox::currentIndexChanged, this, &LampCalibrationDialog::calibrate);

    auto* form = new QFormLayout;
    form->addRow("Lamp:", lampBox_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(table_);
    layout->addWidget(result_);
    layout->addWidget(buttons);
    calibrate();
}

void LampCalibrationDialog::calibrate() {
    calibration_ =
        hooks_.calibrate(Lamps[static_cast<std::size_t>(lampBox_->currentIndex())].second);
    fillTable();
    hooks_.showLines(calibration_);
    saveButton_->setEnabled(calibration_.coefficients.has_value());
}

void LampCalibrationDialog::fillTable() {
    table_->setRowCount(0);
    if (!calibration_.coefficients) {
        result_->setText(calibration_.failure);
        return;
    }
    for (const LampCalibration::Line& line : calibration_.lines) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        table_->setItem(row, 0, cell(QString::number(line.channel + 1)));
        table_->setItem(row, 1, cell(QString::number(line.pixel, 'f', 2)));
        table_->setItem(row, 2, cell(QString::number(line.wavelength, 'f', 3)));
        // Adding 0 turns a residual rounded to -0 into 0.
        table_->setItem(
            row, 3,
            cell(QString::number(std::round(line.residual * 1000.0) / 1000.0 + 0.0, 'f', 3)));
    }
    QStringList rms;
    for (std::size_t k = 0; k < calibration_.rms.size(); ++k)
        rms << QString("channel %1: %2 nm").arg(k + 1).arg(calibration_.rms[k], 0, 'f', 3);
    result_->setText("RMS residual, " + rms.join(", "));
}

void LampCalibrationDialog::save() {
    if (calibration_.coefficients && hooks_.save(*calibration_.coefficients))
        accept();
}
