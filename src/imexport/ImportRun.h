#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "engine/Book.h"
#include "engine/KeptLines.h"
#include "imexport/CodeConvert.h"
#include "imexport/ExchangeText.h"
#include "imexport/ImportProgress.h"
#include "imexport/ImportRows.h"

class Database;

QString ImportFieldName(int field);
QString ImportFieldCaption(int field);

// A line of a problem list: the row's ImportNo and the text shown.
struct TImportProblem
{
    int importNo;
    QString text;
};

// The 23 slots of ImportColumnMap in order, each the field it feeds.
inline constexpr int kSlotCount = 23;
inline constexpr std::array<int, kSlotCount> kSlotFields{
    fDATANO,   fRECEIPTNO, fLOOKUPNO,   fGYONO,      fRECDATE,    fHimokuCode, fKARICODE,  fKASICODE,
    fKariGaku, fKasiGaku,  fKINGAKU,    fQUANTITY,   fZEIATUKAI,  fKARIZEIATU, fKASIZEIATU, fHINMEICODE,
    fSHOPCODE, fPERSONCODE, fKARISIDE,  fRECKIND,    fSTYLE,      fORIGIN,     fRESERVED};

// One import run: the file, its settings, the converters, the rows read and
// converted and their problem lists. Nothing here writes to the book before
// SaveRows, which writes everything in one transaction.
class TImportRun
{
public:
    // The run writes into db; the lock date, closing values, caches and the
    // session whose tables show what it wrote are the book's.
    TImportRun(const TBook &book, Database &db);

    // ---- settings -------------------------------------------------------
    QString FileName;
    bool OwnFormat = true;
    QChar Delimiter = u',';
    QChar QuoteChar = u'"';
    bool CaptionLine = false;
    QString DateFormat = QStringLiteral("yyyy/mm/dd");
    AmountFormat Amounts;
    bool AmountColumnMode = true;
    bool SingleCategoryMode = false;
    bool TaxColumnsAssigned = false;
    bool ErrorsPresent = false;
    // Lines dated on or before it are refused: the book's lock date at the start of the run.
    QDate LockDate;
    int LockedCount = 0; // rows refused for it by the last reading
    // The captions of the file's columns from the field matching (delimited text).
    QStringList ColumnNames;
    QString AiteName;
    QStringList ZeiKeyWords;
    int AiteIndex = 0;
    int SyokutiIndex = 0;
    std::array<int, kSlotCount> ImportColumnMap;
    int ExpectedCount = 18;
    bool SlipSplit = false; // set by the last save

    // ---- converters -----------------------------------------------------
    THimokuConvert HimokuConvert;
    TCodeConvert HinmeiConvert;
    TCodeConvert ShopConvert;
    TCodeConvert PersonConvert;
    TCodeConvert ReceiptConvert;
    TZeiConvert ZeiConvert;

    // ---- rows -----------------------------------------------------------
    ExchangeFile File;
    TImportRows ImportClt;
    TImportRows InterClt;
    QList<TImportProblem> ReadingList;
    QList<TImportProblem> ConversionList;

    // Reads the file; false with the message shown when it is empty or
    // unreadable. The lines kept from a book with a data password are read
    // with the password the user gives (SealedLines.h); false without a word
    // when the question is cancelled.
    bool LoadFile(const QString &fileName, TextEncoding encoding = TextEncoding::Auto);
    // The own format's set-up: the version line, the own map. False (message shown) for another version.
    bool PrepareOwnFormat();
    void ResetSlots();
    bool SlotAssigned(int slot) const { return ImportColumnMap[size_t(slot)] >= 0; }

    // Reads every line into ImportClt; throws ECanceledError when progress is cancelled.
    void ReadRows(IImportProgress *progress = nullptr);
    // The own format: lines running the wrong way are turned round.
    void CheckDirections();
    // Delimited text: the date and category checks.
    void ValidateRows(IImportProgress *progress = nullptr);
    int FailedCount(const TImportRows &rows) const;
    // Good rows whose amount is empty (both amounts in debit and credit amount
    // mode): saved, each would be a line of 0 yen.
    int EmptyAmountCount(const TImportRows &rows, bool converted) const;
    bool AmountEmpty(const TImportRow &row, bool converted) const;
    bool AmountEmpty(const TImportRows &rows, int row, bool converted) const;
    // Good rows whose amount the file wrote below zero (delimited text): saved,
    // each would be a negative line, a withdrawal a negative expense.
    int MinusCount(const TImportRows &rows) const;
    bool AmountBelowZero(const TImportRow &row) const;

    // ---- conversion into journal lines (delimited text) ------------------
    // False when the user refused a step (the skip question, the counterpart
    // dialog); throws ECanceledError when progress is cancelled. Either way
    // the read rows stay as they were and nothing is converted.
    bool ConvertRows(bool askSkip = true, IImportProgress *progress = nullptr);
    void ConvertAmountRows(IImportProgress *progress = nullptr);
    void ConvertDebitCreditRows(IImportProgress *progress = nullptr);
    // Progress steps from stepFrom on, stepFrom of them over all the lines.
    void CompleteLines(IImportProgress *progress = nullptr, int stepFrom = 0);

    // ---- save -----------------------------------------------------------
    // Writes the good rows of the rows shown (ImportClt for the own format,
    // InterClt otherwise) after the question to skip failed rows and, when
    // some amounts are empty or below zero, whether those rows are saved as
    // they are or left out; the number of lines written, or -1 when the user declined. Book
    // errors propagate, and then nothing at all has been written.
    // A cancel of the progress throws ECanceledError with nothing written.
    int SaveRows(IImportProgress *progress = nullptr);
    // Rows not written by the last save: refused, or left out at its questions.
    int NotWritten = 0;

    // ---- a file of the lines kept from a damaged book (KeptLinesFile.h) ----
    // Whether the file is one, and its mark.
    bool KeptLines = false;
    QString KeptMark;
    // A change or a deletion of a line of the book: the line's number, what
    // it held (the own format's fields) and, for a change, what it was
    // changed to.
    struct TKeptChange
    {
        qint64 bookNo = 0;
        QStringList before;
        QStringList after;
    };
    // The changes and deletions read, by the ImportNo of their rows.
    QHash<int, TKeptChange> KeptChanges;
    // What the last save did: the lines added, changed and deleted, and the
    // changes and deletions the book's line was left as it was for (the
    // user's answer, or the book holding the change already).
    TKeptEdits KeptDone;
    int KeptLeft = 0;
    const TImportRows &ShownRows() const { return OwnFormat ? ImportClt : InterClt; }

    // The file's texts of the record a read row came from, one per column,
    // and the column a field is read from (-1 when none): a refused row is
    // shown with what the file has where it could not be read.
    QStringList FileFields(int importNo) const;
    int ColumnOf(int field) const;
    // The name the book keeps shorter than the file has it in the row's
    // field (an item, shop or person past its kind's length): the kind and
    // the whole name, or nothing when the name is kept whole.
    std::optional<std::pair<TNameKind, QString>> CutNameIn(const TImportRow &row, int field) const;
    // One line for each row and name the save would cut, told on the review
    // pages before the save: the user saves them cut or goes back.
    QList<TImportProblem> CutNameProblems(const TImportRows &rows) const;

    // The text a grid shows for a field of a row: categories and accounts by
    // the name they will be stored under, the other names as the file has them.
    QString DisplayText(const TImportRow &row, int field, bool converted) const;
    // The file's own text of a category or account field when the grid shows
    // another name for it; empty otherwise.
    QString FileNameBehind(const TImportRow &row, int field) const;
    static QString ProblemText(int importNo, const QString &message);
    // What a line of `found` fields lacks or has too many of, after
    // 「項目数が違います。」.
    QString FieldCountText(qsizetype found) const;

    Database &db() { return m_db; }

private:
    // What the save does with a change or a deletion of a file of kept lines.
    enum class KeptStep { Apply, AddAsNew, Leave };
    // The codes the save gave the entries of the converters, by entry.
    struct TSavedCodes
    {
        QMap<int, int> himoku, items, shops, persons;
    };
    // A converter entry's code in the book once the save made what was missing.
    static int savedCode(const TCodeConvert &convert, const QMap<int, int> &made, int index);
    // The file's second line names it a file of kept lines: its mark taken,
    // and false (said) when the book holds its lines already.
    bool takeKeptLinesMark();
    // A record of a file of kept lines: whether it is a row (what a line held
    // before its change is kept for the change that follows it); a record
    // that cannot be read fails its row.
    enum class KeptRecord { Row, NotARow, Refused };
    KeptRecord readKeptRecord(TImportRow &row, const QStringList &fields);
    // Why a change or deletion of row cannot be made before the lock date;
    // empty when it can.
    QString keptLockProblem(const TImportRow &row) const;
    // Before the save writes: what each change and deletion among the rows
    // written does, the user asked where the book's line no longer holds
    // what it held; nothing when the user cancelled.
    std::optional<QHash<int, KeptStep>> planKeptEdits(const TImportRows &rows, const std::function<bool(int)> &written);
    // The bill (its slip number) a line of the book is one of, 0 for a line
    // of no bill.
    int billOf(qint64 bookNo);
    // The bills the deletions planned empty, their withdrawals asked about
    // as the page asks; false when the user cancelled.
    bool planWithdrawals(const TImportRows &rows, const QHash<int, KeptStep> &steps);
    QSet<int> m_billsEmptied, m_withdrawalsDropped;
    // Inside the save's transaction: the changes and deletions made, the
    // withdrawals of the bills they touched made to follow them, and the
    // file's mark recorded.
    void applyKeptEdits(const TImportRows &rows, const QHash<int, KeptStep> &steps, const TSavedCodes &codes);
    // What a change held before it, waiting for its change.
    std::optional<TKeptChange> m_keptBefore;
    // The exchange text of a file of kept lines under a book's password,
    // asked of the user until it opens the file; false when cancelled.
    bool openSealedLines(const QString &fileName, QByteArray *text);
    void fillRow(TImportRow &row, const QStringList &fields);
    QString badFieldText(const QString &line, int field, int column, const QString &text,
                         const QString &reason) const;
    void addProblem(QList<TImportProblem> &list, const TImportRow &row, const QString &message);
    void failRow(QList<TImportProblem> &list, TImportRow &row, const QString &message);
    // Conversion helpers.
    bool askCounterpart();
    static void step(IImportProgress *progress, int i);
    void convertAmountRow(const TImportRow &source);
    struct MotoRecord;
    void decomposeSlip(const QList<MotoRecord> &group, bool unbalanced, int &lineCounter);
    void postDecomposedLine(const MotoRecord &record, int debit, int credit, const QVariant &amount,
                            bool unbalanced, const QString &note, int &lineCounter);
    void setLineTax(TImportRow &line);
    TBook m_book;
    Database &m_db;
};

// Message texts shared by the run and its window.
inline constexpr char16_t kSkipRowsQuestion[] = u"行　読み飛ばします。\rよろしいですか？";
inline const QString kEmptyAmountNote = QStringLiteral("注意！！ 金額が空欄です。このまま保存すると 0 円の行になります。");
inline const QString kMinusAmountNote =
    QStringLiteral("注意！！ 金額がマイナスです。このまま保存するとマイナスの金額の行になります。");
