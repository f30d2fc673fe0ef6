#pragma once

#include <QFile>
#include <QString>

// A file written for the user goes in place whole or not at all. It is made
// beside its target under a temporary name, readable by the user only (0600),
// and renamed over the target when everything is on the disk: a full disk or a
// cancel leaves the older file as it was, and a target that is a symbolic link
// is replaced, never written through, so a link can never lead an archive or
// an export onto a file elsewhere. Used like QSaveFile, which keeps neither
// promise (it follows links and keeps the old file's mode).
//
// A library that writes by name (a PDF printer, the workbook writer) is handed
// tempName() after open() and the file is committed once the library is done.
class SafeSaveFile : public QFile
{
public:
    explicit SafeSaveFile(const QString &target);
    ~SafeSaveFile() override;

    // Creates the temporary file, opened for writing. False with errorString()
    // when the folder cannot take it.
    bool open(OpenMode mode = WriteOnly) override;
    // Flushes, syncs and renames the temporary file over the target. False,
    // with the temporary file removed and the target untouched, on any error of
    // the writing or of the rename.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancelWriting();

    QString targetName() const { return m_target; }
    QString tempName() const { return m_temp; }
    // Whether a write has failed since open() (a full disk): the file can no
    // longer be completed, and a long writer stops instead of going on. The
    // reason is kept, as the next write clears the file's own error.
    bool writeFailed() const { return m_writeFailed; }
    QString writeFailure() const { return m_writeFailure; }

private:
    QString m_target;
    // Kept here: a QFile opened on a descriptor forgets its name.
    QString m_temp;
    bool m_writeFailed = false;
    QString m_writeFailure;
    bool m_pending = false;

protected:
    qint64 writeData(const char *data, qint64 len) override;
};

// Writes `bytes` to `path` through a SafeSaveFile; on failure `error` gets the
// system's reason and the older file stays.
bool WriteFileSafely(const QString &path, const QByteArray &bytes, QString *error = nullptr);
