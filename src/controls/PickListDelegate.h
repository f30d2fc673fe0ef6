#pragma once

#include <QDate>
#include <QHash>
#include <QPair>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVector>

class QAbstractItemView;

// The cell editors of a plain item grid, each column by the rule its cells
// keep, so that every such grid takes and refuses what is typed the same way.
//
// A column with a list gets a drop-down of (shown text, value) entries, and
// choosing one writes its value into a column of the same row (the column
// itself or the code beside a name), so the grid's one edit handler checks
// and saves every change the same way. What is typed into the list's box is
// looked up among the entries (the whole text, the value, or a name only one
// entry has) when the cell is left; a text no
// entry has is refused with a message naming it, and the cell keeps its
// choice, so that no first letters choose an entry unseen.
//
// A column of days reads what is typed by the date cells' rule
// (CellDateRefusal): a text that is no day of its dates is refused with
// 「無効な日付です。」, naming it and the dates, and the cell keeps its day;
// a day is written as yyyy/MM/dd, and an empty text empties the cell.
// A column of text is one line of at most its length, refused as it is typed
// (KeepOneLine), never cut.
class TPickListDelegate : public QStyledItemDelegate
{
public:
    using Entries = QVector<QPair<QString, QString>>;
    explicit TPickListDelegate(QObject *parent = nullptr);

    // Column's editor offers entries; the chosen value goes to targetColumn.
    void setList(int column, const Entries &entries, int targetColumn);
    // Column's editor offers texts that are their own values.
    void setChoices(int column, const QStringList &texts);
    // Column holds days from first to last (the book's where not given).
    void setDates(int column, const QDate &first = QDate(), const QDate &last = QDate());
    // Column holds one line of at most length characters, as names count them.
    void setTextLength(int column, int length);
    void clear();

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    // Shows why a typed text was not taken, once: the editor losing the
    // focus to the message hands over the same text again.
    void tell(const QString &why) const;

    struct List
    {
        Entries entries;
        int target = 0;
    };
    QHash<int, List> m_lists;
    QHash<int, QPair<QDate, QDate>> m_dates;
    QHash<int, int> m_lengths;
    // A refusal is on the screen: the editor losing the focus to it hands
    // over the same text again, which is not refused twice.
    mutable bool m_telling = false;
};

// Hands the text of the view's open cell editor, if any, to its model and
// closes the editor: a page that closes its grid keeps what was typed.
void CommitOpenEditor(QAbstractItemView *view);
// Closes the view's open cell editor, if any, without handing its text on:
// what was typed is given up (取消, or a refusal the user ended without).
void DropOpenEditor(QAbstractItemView *view);
