/*
 * Reports a failed read of choices: book damage the session already reports is skipped, and
 * otherwise the error text waits as a message box until the current event is done.
 */
#include "chooser/ChoicesNotRead.h"

#include <QString>
#include <QTimer>

#include "engine/BookData.h"
#include "platform/db/Database.h"
#include "platform/prompt/Messages.h"

void SayChoicesNotRead(QObject *context, const TBookData *book, const std::exception &error)
{
    const auto *engine = dynamic_cast<const EDatabaseError *>(&error);
    if (engine && engine->isDamage() && book && book->SaysDamageMet())
        return;
    const QString text = QStringLiteral("選択肢を読めませんでした。\n") + QString::fromUtf8(error.what());
    QTimer::singleShot(0, context, [text] { MessageDlg(text, MsgDlgType::Error, mbOK); });
}
