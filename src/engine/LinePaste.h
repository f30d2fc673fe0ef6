#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QString>
#include <QVariant>
#include <QVariantHash>

#include "engine/BookCodes.h"

// Which values of a line from the line clipboard a journal page takes when the
// line is pasted. Pages differ: the income page keeps its own income category
// and the expense page its own expense category, the transfer page shows
// receipt and payment columns that a one-column line has to be turned into.

// A column of the target page's detail grid.
struct TPasteColumn
{
    QString field;
    bool pastable = true; // shown and editable
};

// The page a line is pasted into.
struct TPasteTarget
{
    TFrameKind pageKind = TFrameKind::Expense;
    int layoutKind = 1; // 1 one amount column, 2 receipt and payment columns
    bool moveMode = false;
    // The counterpart column offers income and expense categories besides the
    // accounts (the book's UseSyusiHimoku).
    bool categoryCounterpart = false;
    QList<TPasteColumn> columns;
};

// The page a line was copied on (as kept with the clipboard).
struct TPasteSource
{
    TFrameKind pageKind = TFrameKind::Expense;
    int layoutKind = 1;
};

struct TPasteAssignment
{
    QString field;
    QVariant value;
};

struct TPastePlan
{
    // In the order they are to be written.
    QList<TPasteAssignment> values;
    // KariGaku or KasiGaku when the transfer page's amount-side rule has to run
    // on it after the values are written; empty otherwise.
    QString amountRuleField;

    QVariant valueOf(const QString &field, bool *has = nullptr) const;
};

// The category kind of a code: 1 income, 2 expense, 3 account, 0 unknown or hidden.
using THimokuKindOf = std::function<int(int code)>;

// Where the lines of the line clipboard were copied. Codes are the book's
// own: a line pasted into another book takes its categories, accounts,
// items, shops and persons there by name.
struct TLineClipOrigin
{
    QString book; // the database file of the book the lines were copied in
    // Name and kind (1 income, 2 expense, 3 account) of every category or
    // account code the copied lines name, as that book has them.
    QHash<int, QPair<QString, int>> categories;
};
// The origin of what the line clipboard holds (one clipboard for the run).
TLineClipOrigin &LineClipOrigin();

// The code fields of a line that name a category or an account.
const QStringList &LineCategoryFields();

// How a book finds what a line from another book names: a category or
// account by name and kind (-1 when it has none); an item, shop or person
// by name in the master of its code field HINMEICODE, SHOPCODE or PERSONCODE
// (0 for an empty name, -1 when it has none).
struct TLineNameFinder
{
    std::function<int(const QString &name, int kind)> category;
    std::function<int(const QString &codeField, const QString &name)> master;
};

// The category and account fields of a copied line that a paste into the
// target writes (its shown columns, and what its receipt and payment
// columns are made of).
QStringList PastedCategoryFields(const TPasteTarget &target, const TPasteSource &source);

// Fits a line copied in another book to this one: its category and account
// codes become this book's of the same name and kind, its item, shop and
// person codes this book's of the same name, -1 for a name it does not have
// yet (the save registers it, as for a typed name). A category or account
// this book does not have, among the fields the paste writes (usedFields),
// is added to missingCategories ("費目「…」", "口座「…」"), a new name to
// newNames ("品名「…」", …), each once.
void FitLineToBook(QVariantHash &line, const TLineClipOrigin &origin, const TLineNameFinder &finder,
                   const QStringList &usedFields, QStringList &missingCategories, QStringList &newNames);

// The values a pasted line gets from a copied one (line: its fields by name).
TPastePlan PlanPastedLine(const TPasteTarget &target, const TPasteSource &source, const QVariantHash &line,
                          const THimokuKindOf &kindOf);
