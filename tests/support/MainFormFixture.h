#pragma once

#include "shell/MainForm.h"
#include "support/EngineFixture.h"
#include "support/MainWindowParts.h"
#include "support/QtApp.h"
#include "support/ScriptedPrompts.h"
#include "support/Waiting.h"

#include <memory>

// A main window on the recording fake server, with scripted prompts and its own settings folder.
class MainFormFixture : public EngineFixture {
protected:
    ScriptedPrompts prompts;
    std::unique_ptr<TMainForm> form;

    // The texts of the error boxes shown so far.
    QStringList errors() const {
        QStringList list;
        for (const auto& shown : prompts.shown)
            if (shown.icon == PromptIcon::Error)
                list << shown.text;
        return list;
    }

    void makeForm(BuildKind kind) {
        qtApp();
        TMainForm::Options options;
        static_cast<Session::Options&>(options) = engineOptions(kind);
        options.prompts = &prompts;
        options.dataFolder = folder.path();
        form = std::make_unique<TMainForm>(options);
    }

    void start(BuildKind kind = BuildKind::Standard) {
        makeForm(kind);
        form->FormCreate();
        form->CreateDialogs();
    }

    // One single measurement, pressed and waited for.
    void measureOnce() {
        const int before = form->session().cyclesCompleted();
        toolButton(*form, "SingleButton")->click();
        ASSERT_TRUE(waitUntil(
            [this] { return !form->session().runActive() && form->session().cameraIdle(); }));
        ASSERT_EQ(form->session().cyclesCompleted(), before + 1);
    }
};
