#pragma once

#include <stdexcept>

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include "engine/BookCodes.h"
#include "engine/NameRules.h"

class Database;

// Raised when the user cancels an import: a progress window's キャンセル, or a
// choice dialog closed without an answer.
class ECanceledError : public std::runtime_error
{
public:
    ECanceledError() : std::runtime_error("canceled") {}
    static QString message() { return QStringLiteral("インポートがキャンセルされました。"); }
};

// A category or account name is at most kCategoryNameLength characters
// (NameRules.h), by every road that makes one: the category settings, the
// import, its new-category dialog and the conversion of a first version's
// data. A longer name coming from outside is cut there, kept whole in the
// row's memo, found again by its whole name, and the user is told.
QString CutHimokuName(const QString &name);
// Told when a long name is cut, whichever road made it.
inline const QString kLongHimokuNameNotice =
    QStringLiteral("名称が長すぎる費目か存在します。\r\r自動的に長さが調整されますので、後で名称を確認してください。"
                   "\r現在の名称は費目設定のメモ欄に転記されます。");
// Told when item, shop or person names from outside were cut to the book's
// length (NameRules.h), with the names.
inline const QString kLongNamesNotice =
    QStringLiteral("長すぎる名前があったため、次のように短くして登録しました。後で名前を確認してください。");
// The class (BUNRUI) a category made from outside the book gets by its kind:
// the income or expense class, cash for an account or an entry of no kind.
int NewHimokuClass(THimokuKind kind);
// A name as one line: line breaks and tabs in a file's text become blanks,
// so the dialog shows the name that will be made.
QString OneLineHimokuName(const QString &text);

// One name met in an import file and what it stands for in the book.
struct TConvertPear
{
    int code = 0;       // code in the book; -1 = found or created at save
    QString fromName;   // the text as read
    // The name in the book. For a name still to be made it is already cut to
    // the book's length, so that every page shows the name that will be
    // stored; wholeName then keeps the name it was cut from.
    QString toName;
    QString wholeName;
    // None for the blank entry. The match file stores its number (TOSYUSIDO).
    THimokuKind kind = THimokuKind::None;
    int side = 0;       // 1 口座へ入金, 2 口座から出金, 0 none
    int visible = 1;
    int zeiAtukai = 0;  // index of ZeiAtukaiNames
};
using TConvertPearArray = QList<TConvertPear>;

// A line between two income categories or two expense categories moves
// nothing the book can keep: the import refuses it.
constexpr bool IsWrongWay(THimokuKind debit, THimokuKind credit)
{
    return debit == credit && (debit == THimokuKind::Income || debit == THimokuKind::Expense);
}
// A line with an income category on its debit side or an expense category on
// its credit side was written the other way round: the import turns it.
constexpr bool IsTurnedRound(THimokuKind debit, THimokuKind credit)
{
    return (debit == THimokuKind::Income && credit != THimokuKind::Income) ||
           (credit == THimokuKind::Expense && debit != THimokuKind::Expense);
}

// Turns the distinct texts of one import column into entries; entry 0 is the
// blank entry. Kinds: 0 categories and accounts, 1 items, 2 shops, 3 persons,
// 4 slip numbers, 5 tax treatments. Names are looked up in the open book on db.
class TCodeConvert
{
public:
    TCodeConvert(int kind, Database *db);
    virtual ~TCodeConvert() = default;

    // The entry for text, made when the text is met for the first time.
    virtual int NameToIndex(const QString &text);

    int Count() const { return int(Items.size()) - 1; }
    // The open book the names are looked up in; null when there is none.
    Database *BookDatabase() const { return m_db; }
    int Kind() const { return m_kind; }
    TConvertPearArray Items;

    int GetCode(int index) const;
    QString FromName(int index) const;
    QString ToName(int index) const;
    THimokuKind KindOf(int index) const;
    int SideOf(int index) const;
    int ZeiOf(int index) const;
    int IndexOfCode(int code) const;
    int IndexOfFromName(const QString &text) const;

    void Clear();
    int AddPair(const QString &from, const QString &to, int code);
    int AddPairEx(const QString &from, const QString &to, int side, THimokuKind kind, int code);

    // Codes for the entries in used that are still open (-1), found or made on
    // db inside the caller's transaction. The entries themselves are not
    // changed: the caller applies the codes once the transaction has committed,
    // so a rolled-back save leaves the run as it was.
    QMap<int, int> CreateMissing(Database &db, const QSet<int> &used) const;
    // The names of the entries the last CreateMissing made or used that are
    // cut to the book's length, whole: of categories those it made (the
    // rest were cut before), of items, shops and persons all it was given.
    mutable QStringList CutNames;
    // The kind of name of the column (categories for the slips and taxes,
    // which keep none).
    TNameKind NameKind() const;
    void ApplyCodes(const QMap<int, int> &codes);

protected:
    // The SQL table the names are looked up in; empty for slip numbers and taxes.
    QString sqlTable() const;
    int lookupCode(const QString &name) const;
    int m_kind;
    Database *m_db;
    QHash<QString, int> m_byFromName;
};

// Categories and accounts: a name is matched to a row of "Himoku.db" with CODE
// from 99, and the user is asked where it must choose.
class THimokuConvert : public TCodeConvert
{
public:
    explicit THimokuConvert(Database *db);
    int NameToIndex(const QString &text) override { return FindOrAsk(text, 0x0F); }
    // allowed: bit n set offers the rows of BUNRUI n in the choice dialog.
    int FindOrAsk(const QString &text, unsigned allowed);
    // The book's row of a name (CODE from 99): by its name, or cut by its
    // whole name in the memo; -1 when there is none. bunrui gets its class
    // and bookName the name the book has.
    int FindInBook(const QString &name, int *bunrui = nullptr, QString *bookName = nullptr) const;
    static int FindInBook(Database &db, const QString &name, int *bunrui = nullptr, QString *bookName = nullptr);
    int SyokutiIndex() const { return IndexOfCode(99); }
    // Gives a category still to be made the name it will be stored under:
    // cut to the book's length, the whole one kept in wholeName (empty when
    // nothing was cut).
    static void SetNewName(TConvertPear &entry, const QString &name);
    void Reset();

    bool AutoMatch = true;
    bool AccountSideMode = false;
    bool Silent = false;

    // The book's rows a choice dialog offers: CODE from 99 with BUNRUI in allowed.
    struct BookCategory
    {
        int code;
        QString name;
        int bunrui;
        bool visible;
    };
    QList<BookCategory> BookCategories(unsigned allowed) const;

private:
    int askCategory(const QString &text, unsigned allowed, THimokuKind kind, int side);
};

// Tax treatments: numbers in the own format, words (asked once each) otherwise.
class TZeiConvert : public TCodeConvert
{
public:
    explicit TZeiConvert(Database *db);
    int NameToIndex(const QString &text) override;
    // The four fixed entries 対象外, 内税, 外税, 無指定 and nothing else.
    void Reset();
    int IndexOfTreatment(int treatment) const;
    bool NumericMode = true;
};
