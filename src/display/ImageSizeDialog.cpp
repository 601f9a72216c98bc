#include "display/ImageSizeDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox* sideBox(QWidget* parent, const char* name, int value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(ImageSizeDialog::MinimumSide, ImageSizeDialog::MaximumSide);
    box->setSuffix(QStringLiteral(" px"));
    box->setValue(value);
    box->setEnabled(false);
    return box;
}

} // namespace

ImageSizeDialog::ImageSizeDialog(QSize chartSize, QWidget* parent)
    : QDialog(parent), chartSize_(chartSize) {
    setObjectName("ImageSizeDialog");
    setWindowTitle("Image size");
    chartSizeButton_ = new QRadioButton(
        QString("The chart's size (%1 x %2)").arg(chartSize.width()).arg(chartSize.height()), this);
    chartSizeButton_->setObjectName("ChartSizeButton");
    chartSizeButton_->setChecked(true);
    auto* chosenButton = new QRadioButton("Width x height:", this);
    chosenButton->setObjectName("ChosenSizeButton");
    width_ = sideBox(this, "ImageWidthBox", chartSize.width());
    height_ = sideBox(this, "ImageHeightBox", chartSize.height());
    connect(chosenButton, &QRadioButton::toggled, width_, &QWidget::setEnabled);
    connect(chosenButton, &QRadioButton::toggled, height_, &QWidget::setEnabled);

    auto* sides = new QHBoxLayout;
    sides->addWidget(chosenButton);
    sides->addWidget(width_);
    sides->addWidget(new QLabel("x", this));
    sides->addWidget(height_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chartSizeButton_);
    layout->addLayout(sides);
    layout->addWidget(buttons);
}

QSize ImageSizeDialog::chosenSize() const {
    return chartSizeButton_->isChecked() ? chartSize_ : QSize(width_->value(), height_->value());
}

std::optional<QSize> ImageSizeDialog::ask(QSize chartSize, QWidget* parent) {
    ImageSizeDialog dialog(chartSize, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenSize();
}
