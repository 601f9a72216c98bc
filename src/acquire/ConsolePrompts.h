#pragma once

#include "measurement/Prompts.h"

#include <QStringList>

// The prompts of a program without a window: an error is one line on standard error, and
// whatever would ask the user is answered with no.
class ConsolePrompts : public IPrompts {
public:
    PromptAnswer message(const QString& text, const QString& caption, PromptIcon icon,
                         PromptButtons buttons) override;
    std::optional<QString> openFile(const QString& filter, const QString& directory) override;
    std::optional<QString> saveFile(const QString& filter, const QString& defaultSuffix) override;
    bool printDialog(QPrinter& printer) override;

    // The errors said so far.
    const QStringList& errors() const { return errors_; }

private:
    QStringList errors_;
};
