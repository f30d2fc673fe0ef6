/*
 * Keeps a book's notepad in one of two places. An unprotected book keeps it as MemoRandum.txt in
 * its folder; a protected book keeps it as the row with DATANO 1 of its MemoRandum table. Reading
 * and writing pick the place by protectedBook, and database errors there become a message and a
 * false return. SettleBookNotepad moves the text to the place that fits, joins it with what the
 * other place held, then removes the file or drops the table, and throws on failure.
 */
#include "engine/BookNotepad.h"

#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/db/Database.h"
#include "platform/system/Exception.h"

namespace {

const QString NotepadTable = QStringLiteral("MemoRandum");

// Moving the notepad between the file and the book reads the file whole,
// however large: it is not loaded into an editor.
constexpr qint64 AnySize = std::numeric_limits<qint64>::max();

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
    // INSERT OR REPLACE on DATANO 1 keeps the notepad to a single row however often it is written.
    db.scalar(QStringLiteral("INSERT OR REPLACE INTO MemoRandum (DATANO, MEMO) VALUES (1, ?)"), {text});
    write.commit();
}

// Two texts of one notepad, each kept: the second after the first when they differ.
QString joined(const QString &first, const QString &second)
{
    // With first "a" and second "b" the result is "a\nb"; with first "a\n" it is also "a\nb", with
    // no blank line added. An empty or equal first gives second, and an empty second gives first.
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

bool ReadBookNotepad(Database &db, bool protectedBook, const QString &folder, TTextFileRead &read,
                     QString *message)
{
    // read is reset first, so nothing of an earlier read survives; a missing file counts as
    // success with empty text.
    read = TTextFileRead();
    if (protectedBook) {
        try {
            read.text = databaseText(db);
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
    // Reading for the editor is held to NotepadSizeLimit, while settling reads the file whole.
    return ReadTextFileAsIs(path, NotepadSizeLimit, read, message);
}

bool WriteBookNotepad(Database &db, bool protectedBook, const QString &folder, const QString &text,
                      TTextForm &form, QString *message)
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
    return WriteTextFile(QDir(folder).filePath(NotepadFileName()), text, form, message);
}

void SettleBookNotepad(Database &db, const QString &folder, bool protectedBook)
{
    const QString path = QDir(folder).filePath(NotepadFileName());
    const bool fileThere = QFileInfo::exists(path);
    QString message;
    if (protectedBook) {
        if (!fileThere)
            return;
        TTextFileRead file;
        if (!ReadTextFileAsIs(path, AnySize, file, &message))
            throw Exception(message);
        // A file that did not read as text is left where it is, and nothing is written to the
        // book.
        if (file.state != TTextFileRead::State::Text)
            return;
        // The book's own text comes first and the file's after it.
        writeDatabaseText(db, joined(databaseText(db), file.text));
        // The text is in the encrypted book now; the plain copy must go.
        if (!QFile::remove(path))
            throw Exception(QStringLiteral("メモ帳のファイルを削除できません。\n") + path);
        return;
    }
    if (!tableExists(db))
        return;
    TTextFileRead file;
    if (fileThere && !ReadTextFileAsIs(path, AnySize, file, &message))
        throw Exception(message);
    // The text stays in the book rather than be joined to what cannot be
    // read whole; the file stays as it is.
    if (file.state != TTextFileRead::State::Text)
        return;
    // Here the file's text comes first and the book's after it; the file is rewritten only when
    // this adds something, and the table is dropped once the file holds both.
    const QString text = joined(file.text, databaseText(db));
    if (text != file.text && !WriteTextFile(path, text, file.form, &message))
        throw Exception(message);
    db.exec(QStringLiteral("DROP TABLE MemoRandum"));
}
