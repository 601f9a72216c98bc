#include "acquire/ReferenceOutput.h"

#include "files/ReferenceFile.h"
#include "files/WholeFile.h"
#include "session/Session.h"

ReferenceOutput::ReferenceOutput(QString path, QString kind, Keep keep, Kept kept)
    : path_(std::move(path)), kind_(std::move(kind)), keep_(keep), kept_(kept) {}

void ReferenceOutput::checkOutput() {
    checkWholeFileWritable(path_, kind_ + " reference file");
}

void ReferenceOutput::begin(Session& session) {
    (session.*keep_)();
}

void ReferenceOutput::finish(const Session& session) {
    writeReferenceFile(path_, kind_, (session.*kept_)(), session.referenceSettings());
}
