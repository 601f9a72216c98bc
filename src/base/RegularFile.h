#pragma once

#include <QFileInfo>
#include <QString>

// Whether a file written to path may replace what is there: nothing yet, or a regular file (a
// link is judged by what it points to). Renaming a new file over a device, a FIFO or a folder
// would replace that thing itself, so those are refused by every writer.
inline bool mayReplaceWithFile(const QString& path) {
    const QFileInfo target(path);
    return !target.exists() || target.isFile();
}
