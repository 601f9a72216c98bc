#pragma once

#include <QByteArray>
#include <QString>

// Where measurements go as they are taken: standard output, or a file. Every block reaches the
// system at once, so an end at any point leaves whole blocks behind in a regular file. Nothing
// here waits for ever: a FIFO is opened without waiting for a reader, and a reader that stops
// taking data holds a write only until an interrupt (and a second after it).
class OutputStream {
public:
    // An empty path: standard output.
    explicit OutputStream(QString path);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Before anything is measured: throws std::runtime_error when the output cannot be written.
    // A file that is there is opened, not changed; a new one is not created yet.
    void check();
    // The first block creates the file, or empties the one that was there. A block the system
    // took only in part (a full disk) is cut off again, where the output is a file. Throws
    // std::runtime_error with the reason, and Interrupted when an interrupt ended the wait for a
    // reader.
    void write(const QByteArray& bytes);

private:
    void create();
    void writeToFile(const QByteArray& bytes);
    void writeToStream(const QByteArray& bytes);
    void waitUntilWritable();
    [[noreturn]] void fail(const char* action, const QString& reason) const;

    QString path_;
    int fd_ = -1;
    bool regular_ = false;
    bool checked_ = false;
    bool created_ = false;
    // The end of the wait for a reader, once an interrupt has come; 0 before.
    qint64 giveUpAtMs_ = 0;
};
