#pragma once

#include <QString>

#include "engine/Book.h"
#include "engine/BookData.h"
#include "platform/prompt/Messages.h"

// What the data-operation pages share.
namespace DataOp {

// The database of the open book a page was handed; the caller has checked
// that the book has a data module.
inline Database &bookDatabase(const TBook &book)
{
    return book.db();
}

// Whether the page's book has a data module with its database open.
inline bool bookIsOpen(const TBook &book)
{
    return book.data && book.db().isOpen();
}

// A notice with one OK button.
inline void info(const QString &text) { MessageDlg(text, MsgDlgType::Information, mbOK); }

} // namespace DataOp
