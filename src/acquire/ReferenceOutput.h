#pragma once

#include "acquire/ActionHandler.h"

#include <QString>

#include <vector>

// One measurement kept by the session as a dark or white reference, then written to its file.
class ReferenceOutput : public ActionHandler {
public:
    using Keep = void (Session::*)();
    using Kept = const std::vector<double>& (Session::*)() const;

    // `kind` names the reference in the file's comment line; `keep` asks the session to keep
    // the next measurement as it, `kept` gives it.
    ReferenceOutput(QString path, QString kind, Keep keep, Kept kept);
    void checkOutput() override;
    void begin(Session& session) override;
    void finish(const Session& session) override;

private:
    QString path_;
    QString kind_;
    Keep keep_;
    Kept kept_;
};
