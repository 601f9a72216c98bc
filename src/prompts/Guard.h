#pragma once

#include "base/Error.h"
#include "prompts/Prompts.h"

#include <functional>

inline const QString ApplicationTitle = QStringLiteral("Halvane");

// The error box: the text, caption "Halvane", an error icon and OK.
void showError(IPrompts& prompts, const QString& text);

// Runs a handler; an error it raises ends it and is shown in the error box, and the program goes
// on. Returns false when the handler ended with an error.
bool guarded(IPrompts& prompts, const std::function<void()>& handler);

// An error as the windows show it: "Init" boxes for no device and no white reference, the
// camera server that could not start as a plain box (and a line on stderr), others in the error
// box.
void showFailure(IPrompts& prompts, const Error& error);
