#pragma once

#include <functional>
#include <stdexcept>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Database;
class IImportProgress;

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
// character, a line break, a tab or the delimiter itself (written as a
// blank, or as the delimiter's full-width form). Read back, such a name is
// another name, so the user decides before the file takes its place.
struct ExportChange
{
    int dataNo = 0;
    QString date;    // the line's date as the user reads it
    QString field;   // 品名, 店名, 使用者, 借方科目 or 貸方科目
    QString name;    // as the book holds it
    QString written; // as the file will hold it
};

// The changes of the first lines that have any (as many as the question
// shows), and how many lines have any: the list of a large book's lines is
// not held whole.
struct ExportChanges
{
    static constexpr int Shown = 15;
    QList<ExportChange> first;
    int lines = 0;
};

// A file the export cannot write: the text names the file and says why in
// Japanese.
class EExportError : public std::runtime_error
{
public:
    explicit EExportError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The changes as the question to the user: the lines (at most a screenful,
// then how many more) with each name and what it becomes.
QString ExportChangesQuestion(const ExportChanges &changes);

// Writes every journal line (DATANO above 0, in DATANO order) in Shift-JIS
// into a temporary file beside fileName, a block at a time, and moves it into
// place when complete; the number of lines written. Codes are written as
// names, so that the reader can map them onto another book's codes; a quoted
// name keeps its line breaks, as the reader reads a quoted field over several
// lines. When some name must be changed, confirm is asked once everything is
// written: false from it (or no confirm given) leaves no file and gives -1, as
// does a cancel of progress. A file that cannot be written throws
// EExportError, as does a book holding amounts past the rule of every amount
// (which its import would refuse), naming those lines; either way an older
// file of the name stays as it was.
using ExportConfirm = std::function<bool(const ExportChanges &changes)>;
int ExportEntries(Database &db, const ExportOptions &options, const QString &fileName,
                  const ExportConfirm &confirm = {}, IImportProgress *progress = nullptr);

// Every journal line as ExportEntries writes them in the program's own
// format, held in memory: names the format cannot hold written as their
// look-alikes, without asking.
QByteArray ExportEntriesText(Database &db);

// The fields of the journal line of that number as the program's own format
// writes it (names the format cannot hold as their look-alikes); empty when
// the book has no such line.
QStringList ExportedLineFields(Database &db, qint64 dataNo);

// Why the export file could not be written, for the user: the file's name and
// the reason in the user's words (WriteFailure.h).
QString ExportWriteFailure(const QString &fileName, int systemError, const QString &detail);
