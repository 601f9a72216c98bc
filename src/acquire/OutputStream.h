#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Where measurements go as they are taken: standard output, or a file created anew. Every block
// reaches the system at once, so an end at any point leaves whole blocks behind.
class OutputStream {
public:
    // An empty path: standard output.
    explicit OutputStream(QString path);

    // Throws std::runtime_error when the file cannot be created.
    void open();
    // A block the system took only in part (a full disk) is cut off again, where the output is a
    // file. Throws std::runtime_error with the reason.
    void write(const QByteArray& bytes);

private:
    QString path_;
    QFile file_;
};
