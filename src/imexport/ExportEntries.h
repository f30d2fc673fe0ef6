#pragma once

#include <functional>

#include <QList>
#include <QString>

class Database;

// How the journal is written to an exchange file.
struct ExportOptions
{
    bool ownFormat = true;     // ".pep": version line, 18 fields, Shift-JIS, CR LF
    QChar delimiter = u',';    // the other family's choices
    QChar quote = u'"';        // 0: nothing is quoted
    bool captionLine = false;
    QString dateFormat = QStringLiteral("yyyy/mm/dd");
};

// A name of a journal line that the file cannot hold as the book has it: a
// character Shift-JIS does not have (written "?", or as a look-alike such as
// the full-width hyphen-minus for the minus sign), or, with no quote
// character, a line break (written as a blank). Read back, such a name is
// another name, so the user decides before anything is written.
struct ExportChange
{
    int dataNo = 0;
    QString date;    // the line's date as the user reads it
    QString field;   // 品名, 店名, 使用者, 借方科目 or 貸方科目
    QString name;    // as the book holds it
    QString written; // as the file will hold it
};

// The file's whole text, the lines it holds and the changes it makes.
struct ExportText
{
    QString text;
    int count = 0;
    QList<ExportChange> changes;
};

// Every journal line (DATANO above 0, in DATANO order) as the file's text.
// Codes are written as names, so that the reader can map them onto another
// book's codes. A quoted name keeps its line breaks: the reader reads a quoted
// field over several lines.
ExportText PrepareExport(Database &db, const ExportOptions &options);
// Writes the text in Shift-JIS beside fileName and moves it into place: a
// failed write leaves any earlier file as it was and throws a
// std::runtime_error with a Japanese text.
void WriteExport(const ExportText &prepared, const QString &fileName);

// The changes as the question to the user: the lines (at most a screenful,
// then how many more) with each name and what it becomes.
QString ExportChangesQuestion(const QList<ExportChange> &changes);

// Prepares and writes; the number of lines written. When some name must be
// changed, confirm is asked first with the changes: false from it (or no
// confirm given) writes nothing and gives -1.
using ExportConfirm = std::function<bool(const QList<ExportChange> &changes)>;
int ExportEntries(Database &db, const ExportOptions &options, const QString &fileName,
                  const ExportConfirm &confirm = {});
