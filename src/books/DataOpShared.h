#pragma once

#include <QString>
#include <QStringList>

#include "engine/Book.h"
#include "engine/BookData.h"
#include "platform/prompt/Messages.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QObject;
class QVBoxLayout;
class QWidget;

// What the data-operation pages share.
namespace DataOp {

// The database of the open book a page was handed; the caller has checked
// that the book has a book object.
inline Database &bookDatabase(const TBook &book)
{
    return book.db();
}

// Whether the page's book has a book object with its database open.
inline bool bookIsOpen(const TBook &book)
{
    return book.data && book.db().isOpen();
}

// A notice with one OK button.
inline void info(const QString &text) { MessageDlg(text, MsgDlgType::Information, mbOK); }

// The page's title in bold, added first to its column.
QLabel *addTitle(QVBoxLayout *column, const QString &text, QWidget *page);

// A titled box of radio buttons, one a text, top to bottom, with their
// indexes as their ids in group (made here, owned by owner); chosen is
// checked.
QGroupBox *newChoiceBox(const QString &title, const QStringList &texts, int chosen, QWidget *parent,
                        QButtonGroup *&group, QObject *owner);
// The あいまい抽出 box of a search: しない (0, chosen), ～から始まる (1) and
// ～を含む (2).
QGroupBox *newLikeChoices(QWidget *parent, QButtonGroup *&group, QObject *owner);

// A click on the title of the column that sorts by field: the column sorted
// already turns its order round, another sorts ascending. False for a column
// that sorts nothing (no field), which leaves the order as it was.
bool sortByTitle(const QString &field, QString &sortField, bool &descending);

} // namespace DataOp
