#include "shelf/BookStartup.h"

#include <QFile>
#include <QFileInfo>

#include "shelf/FormNewData.h"
#include "shelf/FormSelectData.h"
#include "shelf/FormStartData.h"
#include "dialogs/ModalForm.h"
#include "session/BookFolders.h"
#include "engine/BookData.h"
#include "engine/BookOpener.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/ui/Dialogs.h"

namespace {

// Settings that are there but cannot be read make no first start: the user
// is told which file could not be read, where it was kept and that the
// books it listed are listed no more, with the way to list a book again;
// the book found where new books go is offered as it is, before the wizard
// would propose its name and folder again. True when it opened.
bool offerBookOfUnreadableSettings(TBookOpener &session)
{
    TMyRegistryIniFile *const reg = session.UserIni();
    const QString why = reg->loadError();
    if (why.isEmpty())
        return false;
    QString said = QStringLiteral("ユーザー設定ファイルを読み込めません。\r") + reg->fileName() + QLatin1Char('\r') + why;
    if (!reg->keptAside().isEmpty())
        said += QStringLiteral("\r読めなかったファイルは、次の名前で残しました。\r") + reg->keptAside();
    said += QStringLiteral("\r登録してあった家計簿の一覧は読めないため、設定は初めからになります。");
    const QString listAgain = QStringLiteral("作ってある家計簿は、「管理」の「家計簿のリストを編集する」の"
                                             "「リストに追加」でその家計簿のフォルダを選ぶと、また開けます。");
    QStringList books;
    for (const QString &place : {session.GetDataPlace(), TFormNewData::dedicatedFolder(), TFormNewData::myDocumentsFolder()})
        books << BooksUnder(place);
    books.removeDuplicates();
    if (books.isEmpty()) {
        // A folder in the file's place is said as settings that cannot be
        // written; a file put aside is said here, or never.
        if (reg->keptAside().isEmpty())
            return false;
        MessageDlg(said + QStringLiteral("\r\r") + listAgain
                       + QStringLiteral("\rこのあと新しい家計簿を作成します（キャンセルすると作成しません）。"),
                   MsgDlgType::Warning, mbOK);
        return false;
    }
    QString folder = books.first();
    const qint64 lines = BookLineCount(folder);
    const QString held = lines >= 0 ? QStringLiteral("明細 %1 行").arg(lines) : QStringLiteral("明細の行数は読めません");
    if (MessageDlg(said + QStringLiteral("\r\r次のフォルダに家計簿があります（%1）。\r").arg(held) + folder
                       + QStringLiteral("\rこの家計簿を開きますか？\r「いいえ」では新しい家計簿を作成します。\rほかの")
                       + listAgain,
                   MsgDlgType::Warning, mbYesNo)
        != mrYes)
        return false;
    const QString name = QFileInfo(folder).fileName();
    RegisterBook(reg, name, folder, true);
    session.OpenDataFolder(name, folder);
    return true;
}

} // namespace

bool StartFirstBook(TBookOpener &books, const std::function<int()> &importVer1)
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

void ChooseBookAtStartup(TBookOpener &books)
{
    TFormSelectData chooser(books, nullptr, true);
    chooser.SetDetailMode(false);
    chooser.showModal();
}
