#pragma once

#include <QHash>
#include <QPair>
#include <QStyledItemDelegate>
#include <QVector>

class QAbstractItemView;

// Drop-down editors for the cells of a plain item grid: a column gets a list of
// (shown text, value) entries, and choosing one writes its value into a
// column of the same row (the column itself or the code beside a name), so
// the grid's one edit handler checks and saves every change the same way.
// What is typed into the list's box is looked up among the entries (the
// whole text, the value, or a name only one entry has) when the cell is
// left; a text no entry has is refused with a message naming it, and the
// cell keeps its choice, so that no first letters choose an entry unseen.
class TPickListDelegate : public QStyledItemDelegate
{
public:
    using Entries = QVector<QPair<QString, QString>>;
    explicit TPickListDelegate(QObject *parent = nullptr);

    // Column's editor offers entries; the chosen value goes to targetColumn.
    void setList(int column, const Entries &entries, int targetColumn);
    void clear();

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    struct List
    {
        Entries entries;
        int target = 0;
    };
    QHash<int, List> m_lists;
    // A refusal is on the screen: the editor losing the focus to it hands
    // over the same text again, which is not refused twice.
    mutable bool m_telling = false;
};

// Hands the text of the view's open cell editor, if any, to its model and
// closes the editor: a page that closes its grid keeps what was typed.
void CommitOpenEditor(QAbstractItemView *view);
