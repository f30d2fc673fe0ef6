/*
 * Writes, recognises and reads back a small encrypted database whose single table holds one blob
 * of exchange text under a key. WriteSealedLines builds the database in a temporary file in the
 * work folder, then reads its bytes and hands them to WriteFileSafely under the destination name.
 * IsSealedLinesFile tells such a file from plain exchange text by how it starts, and
 * ReadSealedLines opens it with the key and returns the first stored body, reporting any database
 * failure as false.
 */
#include "imexport/SealedLines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include "session/DataPassword.h"
#include "imexport/ExchangeText.h"
#include "platform/db/Database.h"
#include "platform/system/Exception.h"
#include "platform/system/Folders.h"
#include "platform/system/SafeSaveFile.h"

void WriteSealedLines(const QString &fileName, const QByteArray &text, const QString &key)
{
    // Every failure message starts with this text, with the destination name on its own line.
    const QString lead = QStringLiteral("保存していなかった明細のファイルを書けません。\r") + fileName + QLatin1Char('\r');
    QString work = Folders::tempWorkFolder();
    if (work.isEmpty())
        work = QDir::tempPath();
    // QTemporaryFile replaces the X's with a unique suffix and deletes the file when scratch goes
    // out of scope, after its bytes have been copied.
    QTemporaryFile scratch(work + QStringLiteral("/pz-kept-XXXXXX.db"));
    if (!scratch.open())
        throw Exception(lead + scratch.errorString());
    // It is closed so that the database can open it by name; the file stays on disk until scratch
    // is destroyed.
    scratch.close();
    try {
        Database sealed;
        // ReadSealedLines sets the same cipher settings, and the two must match for the file to
        // open.
        sealed.setCipher(CipherSettings::version3());
        sealed.open(scratch.fileName(), key, true);
        sealed.exec(QStringLiteral("CREATE TABLE KeptLines (Body BLOB NOT NULL)"));
        Statement insert(sealed, QStringLiteral("INSERT INTO KeptLines (Body) VALUES (?)"));
        insert.bind(1, QVariant(text));
        insert.exec();
        // The database is closed before its file is read back below, so the bytes copied are those
        // of the finished database.
        sealed.close();
    } catch (const EDatabaseError &e) {
        throw Exception(lead + e.message());
    }
    QFile built(scratch.fileName());
    if (!built.open(QIODevice::ReadOnly))
        throw Exception(lead + built.errorString());
    QString why;
    if (!WriteFileSafely(fileName, built.readAll(), &why))
        throw Exception(lead + why);
}

bool IsSealedLinesFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(64);
    file.close();
    // Only the first 64 bytes are compared: a file that starts with the exchange version line is
    // plain text, and only otherwise is BookFileLooksKeyed asked.
    return !start.startsWith(QString::fromUtf16(kExchangeVersionLine).toLatin1()) && BookFileLooksKeyed(fileName);
}

bool ReadSealedLines(const QString &fileName, const QString &key, QByteArray *text)
{
    try {
        Database sealed;
        sealed.setCipher(CipherSettings::version3());
        sealed.open(fileName, key);
        // A file that opens but cannot be read is treated like a wrong key.
        if (!sealed.canRead())
            return false;
        Statement body(sealed, QStringLiteral("SELECT Body FROM KeptLines"));
        // An empty table gives false; when there are several rows, only the first body is
        // returned.
        if (!body.next())
            return false;
        *text = body.value(0).toByteArray();
        return true;
    } catch (const EDatabaseError &) {
        // Not a file of kept lines, or not under this key: the question
        // is asked again, as of a wrong password.
        return false;
    }
}
