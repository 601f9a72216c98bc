#pragma once

#include <QDialog>
#include <QSize>

#include <optional>

class QRadioButton;
class QSpinBox;

// Asks for the size of a saved chart image: the chart's own or a width and height.
class ImageSizeDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int MinimumSide = 50;
    static constexpr int MaximumSide = 10000;

    ImageSizeDialog(QSize chartSize, QWidget* parent = nullptr);

    QSize chosenSize() const;

    // The size chosen, or nothing when cancelled.
    static std::optional<QSize> ask(QSize chartSize, QWidget* parent);

private:
    QSize chartSize_;
    QRadioButton* chartSizeButton_;
    QSpinBox* width_;
    QSpinBox* height_;
};
