#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSaveFile>

// A file replaced as a whole or not at all. The new content goes to a temporary
// file beside it, every write and the final sync checked; only commit() puts it in
// the old file's place. On any failure (a full disk, a quota, an I/O error) the old
// file stays as it was, the temporary file is removed and errorString() tells the
// system's cause ("No space left on device").
//
// QSaveFile alone is not enough: its final flush runs inside commit() and a failure
// there goes unnoticed, and a short write leaves "Unknown error".
class AtomicFile : public QIODevice
{
public:
    explicit AtomicFile(const QString &fileName);

    // Opens the temporary file for writing.
    bool open();
    // Writes what is buffered, syncs it to disk and replaces the file. False, with
    // the file untouched, when any write since open() or any of these steps failed.
    bool commit();

    // Whether a write or a step of commit() failed.
    bool hasFailed() const { return m_failed; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override;

private:
    bool writeOut(const char *data, qint64 length);
    bool fail(const QString &cause);

    QSaveFile m_file;
    QByteArray m_buffer;
    bool m_failed = false;
};
