#include "imexport/FormHenkan.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/ModalForm.h"
#include "session/BookFolders.h"
#include "engine/BookData.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Utils.h"
#include "imexport/CodeConvert.h"
#include "imexport/FormHenkanKouza.h"
#include "imexport/Henkan.h"
#include "imexport/Ver1Data.h"
#include "platform/db/Abort.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/system/FileOps.h"
#include "platform/ui/Dialogs.h"

namespace {

const QString BookFileName = QStringLiteral("PomuZenitData.db");

QLabel *framedLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(420);
    return l;
}

// What the conversion made and must take back when it does not finish.
struct Undo
{
    QString folder;       // the new book's folder
    bool createdFolder = false;
    QStringList before;   // entries of a folder that was there already
    QString setAside;     // a book that was in the way, moved here
    QString formerCurrent;
    bool pointed = false; // the session was pointed at the new book
    TBook book;
    TBookOpener *books = nullptr;

    void run() const
    {
        if (pointed && books) {
            try {
                books->CloseAndBackUp(false);
            } catch (...) {
                // The folder goes below in any case; the close already said
                // what went wrong.
            }
        }
        QDir dir(folder);
        if (createdFolder) {
            dir.removeRecursively();
        } else {
            for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                if (before.contains(entry))
                    continue;
                const QString path = dir.filePath(entry);
                if (QFileInfo(path).isDir())
                    QDir(path).removeRecursively();
                else
                    QFile::remove(path);
            }
        }
        if (!setAside.isEmpty())
            QDir().rename(setAside, folder);
        // Opening the half-made book named it the one to open next.
        if (book.reg && formerCurrent.isEmpty())
            book.reg->deleteKey(QStringLiteral("CurrentFolders"), QStringLiteral("Current"));
        else if (book.reg)
            book.reg->WriteStringAndUpdate(QStringLiteral("CurrentFolders"), QStringLiteral("Current"), formerCurrent);
    }
};

} // namespace

TFormHenkan::TFormHenkan(const TBook &book, TBookOpener *books, QWidget *parent)
    : QDialog(parent), m_book(book), m_books(books)
{
    setObjectName(QStringLiteral("FormHenkan"));
    setWindowTitle(QStringLiteral("データ変換"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Ver1のデータの場所"), this));
    BvlLbOldFolder = framedLabel(this);
    layout->addWidget(BvlLbOldFolder);
    layout->addWidget(new QLabel(QStringLiteral("作成するデータの保存フォルダ"), this));
    auto *folderRow = new QHBoxLayout();
    BvlLbNewFolder = framedLabel(this);
    FrBtnDir = new QPushButton(QStringLiteral("変更"), this);
    folderRow->addWidget(BvlLbNewFolder, 1);
    folderRow->addWidget(FrBtnDir);
    layout->addLayout(folderRow);
    layout->addWidget(new QLabel(QStringLiteral("作成するデータの名前"), this));
    BvlLbNewName = framedLabel(this);
    layout->addWidget(BvlLbNewName);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    FrBtnExec = new QPushButton(QStringLiteral("開始"), this);
    FrBtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addWidget(FrBtnExec);
    buttons->addWidget(FrBtnCancel);
    layout->addLayout(buttons);

    // The status panel takes the place of the buttons for the rest of the run.
    PnlState = new QWidget(this);
    auto *state = new QVBoxLayout(PnlState);
    BvLbName = new QLabel(PnlState);
    state->addWidget(BvLbName);
    state->addWidget(new QLabel(QStringLiteral("変換中です。少々お待ちを、"), PnlState));
    ProgressBar1 = new QProgressBar(PnlState);
    ProgressBar1->setRange(0, 100);
    state->addWidget(ProgressBar1);
    PnlState->hide();
    layout->addWidget(PnlState);

    connect(FrBtnDir, &QPushButton::clicked, this, &TFormHenkan::FrBtnDirClick);
    connect(FrBtnExec, &QPushButton::clicked, this, &TFormHenkan::FrBtnExecClick);
    connect(FrBtnCancel, &QPushButton::clicked, this, &TFormHenkan::FrBtnCancelClick);
}

void TFormHenkan::FrBtnCancelClick()
{
    // While the old tables are read the button ends the reading; the
    // conversion itself then ends the dialog.
    if (m_reading)
        m_reading->Cancel();
    else if (!m_running)
        done(mrCancel);
}

void TFormHenkan::reject()
{
    // Escape and the window's close button are a キャンセル too; once the
    // book is being made they wait for the end.
    FrBtnCancelClick();
}

QString TFormHenkan::NewFolder() const
{
    return JoinPath(DataPlace, BvlLbNewName->text());
}

void TFormHenkan::FormShow()
{
    if (DataPlace.isEmpty() && m_books)
        DataPlace = m_books->GetDataPlace();
    BvlLbOldFolder->setText(OldFolder);
    BvlLbNewFolder->setText(NewFolder());
}

void TFormHenkan::FrBtnDirClick()
{
    const QString chosen = SelectFolderDialog(
        this, QStringLiteral("作成するデータの保存フォルダを指定してください。"), DataPlace);
    if (chosen.isEmpty())
        return;
    DataPlace = chosen;
    m_book.reg->WriteStringAndUpdate(QStringLiteral("CurrentFolders"), QStringLiteral("DataPlace"), chosen);
    BvlLbNewFolder->setText(NewFolder());
}

void TFormHenkan::FrBtnExecClick()
{
    m_running = true;
    FrBtnExec->setEnabled(false);
    FrBtnCancel->setEnabled(false);
    FrBtnDir->setEnabled(false);
    PnlState->show();
    QApplication::processEvents();
    done(Execute());
}

int TFormHenkan::Execute()
{
    const QString name = BvlLbNewName->text();
    const QString folder = NewFolder();

    // Everything old is read first: a damaged or missing table stops here,
    // before anything is made. The reading can be ended with キャンセル.
    Ver1Data old;
    {
        Ver1ReadWatch watch;
        watch.OnTable = [this](const QString &fileName, int done, int count) {
            BvLbName->setText(QStringLiteral(" %1  を読み込み中です。").arg(fileName));
            ProgressBar1->setValue(done * 100 / count);
        };
        m_reading = &watch;
        FrBtnCancel->setEnabled(true);
        const auto readingDone = qScopeGuard([this] {
            m_reading = nullptr;
            FrBtnCancel->setEnabled(false);
        });
        try {
            old = Ver1Data::read(OldFolder, &watch);
        } catch (const EVer1ReadCanceled &) {
            MessageDlg(QStringLiteral("変換を中止しました。"), MsgDlgType::Information, mbOK);
            return mrNo;
        } catch (const EVer1DataError &e) {
            MessageDlg(e.message() + QStringLiteral("\r変換を中止しました。"), MsgDlgType::Error, mbOK);
            return mrNo;
        }
    }

    TKouzaHenkanList mapping;
    {
        TFormHenkanKouza kouza(old, mapping, this);
        if (ModalForms::exec(kouza) != mrOk)
            return mrNo;
    }

    Undo undo;
    undo.folder = folder;
    undo.book = m_book;
    undo.books = m_books;
    undo.formerCurrent = m_book.reg->readString(QStringLiteral("CurrentFolders"), QStringLiteral("Current"), QString());
    if (QFileInfo::exists(JoinPath(folder, BookFileName))) {
        if (MessageDlg(QStringLiteral("すでにデータが存在します。\r上書きしてよろしいですか？。"), MsgDlgType::Warning,
                       mbYesNo)
            != mrYes)
            return mrNo;
        // The book in the way is kept whole beside it under the time of the
        // conversion; it comes back should the conversion fail.
        const QString aside = QDir::cleanPath(folder) + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
        if (!QDir().rename(folder, aside)) {
            MessageDlg(QStringLiteral("フォルダの作成に失敗しました。"), MsgDlgType::Error, mbOK);
            return mrNo;
        }
        undo.setAside = aside;
    }
    if (QFileInfo(folder).isDir()) {
        undo.before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    } else if (FileOps::makeFolder(folder)) {
        undo.createdFolder = true;
    } else {
        undo.run();
        MessageDlg(QStringLiteral("フォルダの作成に失敗しました。"), MsgDlgType::Error, mbOK);
        return mrNo;
    }

    THenkan henkan(m_book.db(), old);
    try {
        WaitCursor wait;
        if (!CreateBookFromTemplate(m_books->Windows(), folder))
            throw EAbort();
        QString opened = folder;
        undo.pointed = true;
        if (!m_books->OpenDataFolder(name, opened, true) || !m_books->LoginAndOpen())
            throw EAbort();

        henkan.OnTableStart = [this](const QString &fileName) {
            BvLbName->setText(QStringLiteral(" %1  を変換中です。").arg(fileName));
            ProgressBar1->setValue(0);
            QApplication::processEvents();
        };
        henkan.OnProgress = [this](int percent) {
            ProgressBar1->setValue(percent);
            QApplication::processEvents();
        };
        henkan.Run(mapping);
        ProgressBar1->setValue(100);
        // Through the open book's store, so its own flush keeps the value.
        m_book.data->BookIni()->WriteIntegerAndUpdate(QStringLiteral("State"), QStringLiteral("TaxCalc"),
                                       THenkan::TaxCalcOf(old.taxCalc));
        // The converted book is closed without a backup generation and left
        // pointed at, for the caller's log-in.
        m_books->CloseAndBackUp(false);
        QString pointed = folder;
        if (!m_books->OpenDataFolder(name, pointed, true))
            throw EAbort();
    } catch (const EAbort &) {
        undo.run();
        MessageDlg(QStringLiteral("変換に失敗しました。"), MsgDlgType::Error, mbOK);
        return mrNo;
    } catch (const Exception &e) {
        undo.run();
        MessageDlg(QStringLiteral("変換に失敗しました。\r") + e.message(), MsgDlgType::Error, mbOK);
        return mrNo;
    } catch (const EDatabaseError &e) {
        undo.run();
        MessageDlg(QStringLiteral("変換に失敗しました。\r") + e.message(), MsgDlgType::Error, mbOK);
        return mrNo;
    } catch (const std::exception &e) {
        undo.run();
        MessageDlg(QStringLiteral("変換に失敗しました。\r") + QString::fromUtf8(e.what()), MsgDlgType::Error, mbOK);
        return mrNo;
    }

    RegisterBook(m_book.reg, name, folder, true);
    MessageDlg(QStringLiteral("収入合計： ") + KingakuToStr(henkan.IriTotal) + QStringLiteral("\r")
                   + QStringLiteral("支出合計： ") + KingakuToStr(henkan.DeruTotal) + QStringLiteral("\r")
                   + QStringLiteral("差額： ") + KingakuToStr(henkan.IriTotal - henkan.DeruTotal),
               MsgDlgType::Information, mbOK);
    // Item, shop and person names the old data held longer than the book
    // keeps are said as the import says them.
    if (const QString cut = henkan.CutNamesText(); !cut.isEmpty())
        MessageDlg(kLongNamesNotice + QStringLiteral("\r\r") + cut, MsgDlgType::Information, mbOK);
    return mrOk;
}
