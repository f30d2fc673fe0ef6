/*
 * Small helpers the scheduled-entry page and its panels share: a named button of fixed size, 26
 * pixels high; an error dialog; and the open book's journal lines.
 */
#include "reserve/ReservePageParts.h"

#include "controls/ShapeBtn.h"
#include "engine/Book.h"
#include "engine/BookData.h"
#include "engine/RecordNumbers.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace ReservePageParts {

TShapeBtn *shapeButton(const QString &name, const QString &caption, QWidget *parent, int width)
{
    auto *b = new TShapeBtn(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setFixedSize(width, 26);
    return b;
}

void showFailure(const QString &what, const std::exception &e)
{
    // A record-number error shows only its own message. Other failures show what failed, a line
    // break, then the exception's text.
    if (auto *numbers = dynamic_cast<const ERecordNumberError *>(&e)) {
        MessageDlg(numbers->message(), MsgDlgType::Error, mbOK);
        return;
    }
    MessageDlg(u"%1\r%2"_s.arg(what, QString::fromUtf8(e.what())), MsgDlgType::Error, mbOK);
}

TMeisaiClientDataSet *lines(const TBook &book)
{
    return book.data ? book.data->MeisaiClt : nullptr;
}

} // namespace ReservePageParts
