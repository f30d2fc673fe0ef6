#include "chooser/ChoicesNotRead.h"

#include <QString>
#include <QTimer>

#include "engine/DatMod.h"
#include "platform/db/Database.h"
#include "platform/prompt/Messages.h"

void SayChoicesNotRead(QObject *context, TDatMod *dm, const std::exception &error)
{
    const auto *engine = dynamic_cast<const EDatabaseError *>(&error);
    if (engine && engine->isDamage() && dm && dm->SaysDamageMet())
        return;
    const QString text = QStringLiteral("選択肢を読めませんでした。\n") + QString::fromUtf8(error.what());
    QTimer::singleShot(0, context, [text] { MessageDlg(text, MsgDlgType::Error, mbOK); });
}
