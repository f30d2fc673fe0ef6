#include "dialogs/BookStartup.h"

#include <QFile>
#include <QFileInfo>

#include "dialogs/FormNewData.h"
#include "dialogs/FormSelectData.h"
#include "dialogs/FormStartData.h"
#include "dialogs/ModalForm.h"
#include "session/BookFolders.h"
#include "engine/BookData.h"
#include "engine/BookOpener.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/ui/Dialogs.h"

QString UnreadableSettingsReason(const QString &file)
{
    const QFileInfo info(file);
    if (info.isDir())
        return QStringLiteral("同じ名前のフォルダがあります。");
    if (!info.exists())
        return QString();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString();
    f.read(1);
    return f.error() == QFileDevice::NoError ? QString() : f.errorString();
}

namespace {

// Settings that are there but cannot be read make no first start: the book
// they named is looked for where new books go and offered as it is, before
// the wizard would propose its name and folder again. True when it opened.
bool offerBookOfUnreadableSettings(TBookOpener &session)
{
    TMyRegistryIniFile *const reg = session.UserIni();
    const QString why = UnreadableSettingsReason(reg->fileName());
    if (why.isEmpty())
        return false;
    QStringList books;
    for (const QString &place : {session.GetDataPlace(), TFormNewData::dedicatedFolder(), TFormNewData::myDocumentsFolder()})
        books << BooksUnder(place);
    books.removeDuplicates();
    if (books.isEmpty())
        return false;
    QString folder = books.first();
    const qint64 lines = BookLineCount(folder);
    const QString held = lines >= 0 ? QStringLiteral("明細 %1 行").arg(lines) : QStringLiteral("明細の行数は読めません");
    if (MessageDlg(QStringLiteral("ユーザー設定ファイルを読み込めません。\r") + reg->fileName() + QLatin1Char('\r') + why
                       + QStringLiteral("\r\r次のフォルダに家計簿があります（%1）。\r").arg(held) + folder
                       + QStringLiteral("\rこの家計簿を開きますか？\r「いいえ」では新しい家計簿を作成します。"),
                   MsgDlgType::Warning, mbYesNo)
        != mrYes)
        return false;
    const QString name = QFileInfo(folder).fileName();
    RegisterBook(reg, name, folder, true);
    session.OpenDataFolder(name, folder);
    return true;
}

bool makeFirstBook(TBookOpener &books, const std::function<int()> &importVer1)
{
    if (offerBookOfUnreadableSettings(books))
        return true;
    TFormNewData wizard(books);
    if (!wizard.SelectBaseFolder())
        return false;
    bool newBook = false;
    {
        TFormStartData start;
        start.NewBookChosen = &newBook;
        if (ModalForms::exec(start) != mrOk)
            return false;
    }
    if (newBook)
        return wizard.CreateNewBook();
    return importVer1 && importVer1() == mrOk;
}

} // namespace

bool StartFirstBook(TBookOpener &books, const std::function<int()> &importVer1)
{
    const bool made = makeFirstBook(books, importVer1);
    // Without a book the start-up has failed in nothing: the user ended the
    // wizard, or what it tried to make failed and has said why. The window
    // then tells that no book is open and how to make one, not that the
    // start failed.
    if (!made)
        books.StartupEndedWithoutBook();
    return made;
}

void ChooseBookAtStartup(TBookOpener &books)
{
    TFormSelectData chooser(books, nullptr, true);
    chooser.SetDetailMode(false);
    chooser.showModal();
}
