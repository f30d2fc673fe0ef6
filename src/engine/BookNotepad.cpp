#include "engine/BookNotepad.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/db/Database.h"
#include "platform/system/Exception.h"

namespace {

const QString NotepadTable = QStringLiteral("MemoRandum");

bool tableExists(Database &db)
{
    return db.tableExists(NotepadTable);
}

QString databaseText(Database &db)
{
    if (!tableExists(db))
        return QString();
    return db.scalar(QStringLiteral("SELECT MEMO FROM MemoRandum WHERE DATANO = 1")).toString();
}

void writeDatabaseText(Database &db, const QString &text)
{
    Transaction write(db, Database::TransactionMode::Immediate);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS MemoRandum (DATANO INTEGER PRIMARY KEY, MEMO TEXT)"));
    db.scalar(QStringLiteral("INSERT OR REPLACE INTO MemoRandum (DATANO, MEMO) VALUES (1, ?)"), {text});
    write.commit();
}

// Two texts of one notepad, each kept: the second after the first when they differ.
QString joined(const QString &first, const QString &second)
{
    if (first.isEmpty() || first == second)
        return second;
    if (second.isEmpty())
        return first;
    return first + (first.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n")) + second;
}

} // namespace

QString NotepadFileName()
{
    return QStringLiteral("MemoRandum.txt");
}

bool NotepadInDatabase(Database &db)
{
    return tableExists(db)
        && db.scalar(QStringLiteral("SELECT COUNT(*) FROM MemoRandum WHERE DATANO = 1")).toInt() > 0;
}

bool ReadBookNotepad(Database &db, bool protectedBook, const QString &folder, QString &text, TextEncoding &encoding,
                     QString *message)
{
    text.clear();
    if (protectedBook) {
        try {
            text = databaseText(db);
            return true;
        } catch (const EDatabaseError &e) {
            if (message)
                *message = QStringLiteral("メモ帳を読み込めません。\n") + e.message();
            return false;
        }
    }
    const QString path = QDir(folder).filePath(NotepadFileName());
    if (!QFileInfo::exists(path))
        return true;
    return ReadTextFile(path, text, encoding, message);
}

bool WriteBookNotepad(Database &db, bool protectedBook, const QString &folder, const QString &text,
                      TextEncoding &encoding, QString *message)
{
    if (protectedBook) {
        try {
            writeDatabaseText(db, text);
            return true;
        } catch (const EDatabaseError &e) {
            if (message)
                *message = QStringLiteral("メモ帳を保存できません。\n") + e.message();
            return false;
        }
    }
    return WriteTextFile(QDir(folder).filePath(NotepadFileName()), text, encoding, message);
}

void SettleBookNotepad(Database &db, const QString &folder, bool protectedBook)
{
    const QString path = QDir(folder).filePath(NotepadFileName());
    const bool fileThere = QFileInfo::exists(path);
    QString message;
    if (protectedBook) {
        if (!fileThere)
            return;
        QString fileText;
        TextEncoding encoding = TextEncoding::Utf8;
        if (!ReadTextFile(path, fileText, encoding, &message))
            throw Exception(message);
        writeDatabaseText(db, joined(databaseText(db), fileText));
        // The text is in the encrypted book now; the plain copy must go.
        if (!QFile::remove(path))
            throw Exception(QStringLiteral("メモ帳のファイルを削除できません。\n") + path);
        return;
    }
    if (!tableExists(db))
        return;
    QString fileText;
    TextEncoding encoding = TextEncoding::Utf8;
    if (fileThere && !ReadTextFile(path, fileText, encoding, &message))
        throw Exception(message);
    const QString text = joined(fileText, databaseText(db));
    if ((!text.isEmpty() || fileThere) && !WriteTextFile(path, text, encoding, &message))
        throw Exception(message);
    db.exec(QStringLiteral("DROP TABLE MemoRandum"));
}
