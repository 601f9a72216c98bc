#pragma once

#include "prompts/Prompts.h"

class QWidget;

// The prompts the user sees: Qt's message boxes and file and print dialogs.
class QtPrompts : public IPrompts {
public:
    void setParent(QWidget* parent) { parent_ = parent; }

    PromptAnswer message(const QString& text, const QString& caption, PromptIcon icon,
                         PromptButtons buttons) override;
    std::optional<QString> openFile(const QString& filter, const QString& directory) override;
    std::optional<QString> saveFile(const QString& filter, const QString& defaultSuffix) override;
    bool printDialog(QPrinter& printer) override;
    // A box of the question's text over a spin box (object names "NumberBox", "NumberSpinBox").
    std::optional<double> number(const NumberQuestion& question) override;

private:
    // The window a box is shown over.
    QWidget* owner() const;

    QWidget* parent_ = nullptr;
};

// The suffix a file name typed without one gets under a name filter: the filter's first pattern's
// ("jdx" of "JCAMP-DX spectrum (*.jdx *.dx)"), or the fallback where it has none.
QString suffixOfNameFilter(const QString& nameFilter, const QString& fallback);
