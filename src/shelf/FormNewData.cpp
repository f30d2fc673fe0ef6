/*
 * Runs the new-book wizard as one dialog holding three pages in a stacked widget. SelectBaseFolder
 * shows the base folder page and records the chosen folder as the place of new books.
 * ShowChoicePage offers a new book or a copy, and the copy page picks a registered book and one of
 * three copy options. Both ways ask for a name and place through AskNewBookNameAndPlace, which
 * loops until the answer is usable or cancelled. Both then register the book in the user's
 * settings and open it in the session held by m_books, and every page ends the dialog through
 * done() with mrOk or mrCancel.
 */
#include "shelf/FormNewData.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "dialogs/FormInputNewName.h"
#include "dialogs/ModalForm.h"
#include "session/BookFolders.h"
#include "engine/BookSchema.h"
#include "engine/BookData.h"
#include "engine/BookOpener.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Utils.h"
#include "platform/db/Table.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/system/FileOps.h"
#include "platform/system/Folders.h"
#include "platform/ui/Dialogs.h"

namespace {

// Both base-folder proposals, under the home folder and under the documents folder, end in this
// folder name.
const QString BaseFolderName = QStringLiteral("PomuZenitDir");

// A folder is registered as it is typed: a relative one would depend on the
// folder the program happens to run in, and be made there.
const QString UnusableFolderText = QStringLiteral("指定されたフォルダは使用できません。\r");

// Gives each of the choice page's two options a tall button; the parent widget owns it.
QPushButton *bigButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setMinimumHeight(40);
    return b;
}

// Empties a table of the copy through a table of its own on the book.
void emptyTableOf(Database &db, const QString &fileName)
{
    Table table(db, fileName);
    table.emptyTable();
}

} // namespace

// Builds all three pages up front and shows none of them. SelectBaseFolder or ShowChoicePage picks
// the page and runs the dialog modally, and each page's cancel button ends it with mrCancel.
TFormNewData::TFormNewData(TBookOpener &books, QWidget *parent) : QDialog(parent), m_books(books)
{
    setObjectName(QStringLiteral("FormNewData"));
    setWindowTitle(QStringLiteral("家計簿の新規作成"));
    setWindowFlag(Qt::Tool);
    auto *layout = new QVBoxLayout(this);
    JvPageControl1 = new QStackedWidget(this);
    layout->addWidget(JvPageControl1);

    // Base folder.
    TabSelectDir = new QWidget(JvPageControl1);
    {
        auto *v = new QVBoxLayout(TabSelectDir);
        v->addWidget(new QLabel(QStringLiteral("家計簿データの保存場所の設定"), TabSelectDir));
        auto *group = new QGroupBox(QStringLiteral("どちらか選択してください。"), TabSelectDir);
        auto *g = new QVBoxLayout(group);
        ActSenyouDir = new QRadioButton(QStringLiteral("専用フォルダ（推奨）"), group);
        EditSenyoDir = new QLineEdit(group);
        BtnSenyoDir = new QPushButton(QStringLiteral("変更"), group);
        ActMyDocument = new QRadioButton(QStringLiteral("マイドキュメント"), group);
        EditMyDocument = new QLineEdit(group);
        BtnMyDocument = new QPushButton(QStringLiteral("変更"), group);
        auto row = [](QLineEdit *edit, QPushButton *button) {
            auto *h = new QHBoxLayout();
            h->addWidget(edit, 1);
            h->addWidget(button);
            return h;
        };
        g->addWidget(ActSenyouDir);
        g->addLayout(row(EditSenyoDir, BtnSenyoDir));
        g->addWidget(ActMyDocument);
        g->addLayout(row(EditMyDocument, BtnMyDocument));
        LbComment = new QLabel(QStringLiteral("一台のパソコンを複数のユーザ設定で使用している場合、マイドキュメント下に保存す"
                                              "ると他人のデータを上書きしてしまうなどの間違いを防げます。"),
                               group);
        LbComment->setWordWrap(true);
        g->addWidget(LbComment);
        v->addWidget(group);
        auto *buttons = new QHBoxLayout();
        buttons->addStretch(1);
        ActiOK = new QPushButton(QStringLiteral("OK"), TabSelectDir);
        // Enter in a folder box takes the folder, not the browser of the
        // button beside it.
        ActiOK->setDefault(true);
        auto *cancel = new QPushButton(QStringLiteral("キャンセル"), TabSelectDir);
        buttons->addWidget(ActiOK);
        buttons->addWidget(cancel);
        v->addLayout(buttons);
        // A change of either radio button or either path box refreshes which box is enabled and
        // whether OK may be pressed.
        connect(ActSenyouDir, &QRadioButton::toggled, this, &TFormNewData::updateBaseFolderPage);
        connect(ActMyDocument, &QRadioButton::toggled, this, &TFormNewData::updateBaseFolderPage);
        connect(EditSenyoDir, &QLineEdit::textChanged, this, &TFormNewData::updateBaseFolderPage);
        connect(EditMyDocument, &QLineEdit::textChanged, this, &TFormNewData::updateBaseFolderPage);
        // An empty answer from the folder browser, as when it is cancelled, leaves the box's text
        // unchanged.
        auto browse = [this](QLineEdit *edit) {
            const QString chosen = SelectFolderDialog(this, QStringLiteral("家計簿データの保存場所の設定"), edit->text());
            if (!chosen.isEmpty())
                edit->setText(chosen);
        };
        connect(BtnSenyoDir, &QPushButton::clicked, this, [this, browse] { browse(EditSenyoDir); });
        connect(BtnMyDocument, &QPushButton::clicked, this, [this, browse] { browse(EditMyDocument); });
        connect(ActiOK, &QPushButton::clicked, this, &TFormNewData::ActiOKExecute);
        connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    }
    JvPageControl1->addWidget(TabSelectDir);

    // New or copy.
    TabSelectData = new QWidget(JvPageControl1);
    {
        auto *v = new QVBoxLayout(TabSelectData);
        v->addWidget(new QLabel(QStringLiteral("どちらかクリックしてください。"), TabSelectData));
        FrBtnCreateNew = bigButton(QStringLiteral("新しく家計簿データを作成する"), TabSelectData);
        FrBtnCopy = bigButton(QStringLiteral("指定した家計簿の設定をコピーして始める。"), TabSelectData);
        v->addWidget(FrBtnCreateNew);
        v->addWidget(FrBtnCopy);
        auto *cancel = new QPushButton(QStringLiteral("キャンセル"), TabSelectData);
        v->addWidget(cancel, 0, Qt::AlignRight);
        connect(FrBtnCreateNew, &QPushButton::clicked, this, &TFormNewData::FrBtnCreateNewClick);
        connect(FrBtnCopy, &QPushButton::clicked, this, &TFormNewData::FrBtnCopyClick);
        connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    }
    JvPageControl1->addWidget(TabSelectData);

    // Copy source and option.
    TabCopy = new QWidget(JvPageControl1);
    {
        auto *v = new QVBoxLayout(TabCopy);
        v->addWidget(new QLabel(QStringLiteral("コピーする元の家計簿を選択してください。"), TabCopy));
        ListBox1 = new QListWidget(TabCopy);
        v->addWidget(ListBox1, 1);
        v->addWidget(new QLabel(QStringLiteral("データを保存するフォルダ"), TabCopy));
        LbEditDir = new QLineEdit(TabCopy);
        LbEditDir->setReadOnly(true);
        v->addWidget(LbEditDir);
        RdGrpCopyItem = new QGroupBox(QStringLiteral("コピーの方法"), TabCopy);
        auto *g = new QVBoxLayout(RdGrpCopyItem);
        // The button ids are the list positions 0 to 2, so copyOption() returns the checked one's
        // id, or -1 when none is checked.
        CopyItems = new QButtonGroup(this);
        const QStringList items = {QStringLiteral(" 家計簿データ含めすべてコピーする。"),
                                   QStringLiteral(" 設定と予約カードをコピーする。"),
                                   QStringLiteral(" 設定だけコピーする。")};
        for (int i = 0; i < items.size(); ++i) {
            auto *r = new QRadioButton(items.at(i), RdGrpCopyItem);
            CopyItems->addButton(r, i);
            g->addWidget(r);
        }
        // The full copy is the option checked by default.
        CopyItems->button(CopyAll)->setChecked(true);
        v->addWidget(RdGrpCopyItem);
        auto *buttons = new QHBoxLayout();
        buttons->addStretch(1);
        ShpCopyExec = new QPushButton(QStringLiteral("作成開始"), TabCopy);
        auto *cancel = new QPushButton(QStringLiteral("キャンセル"), TabCopy);
        buttons->addWidget(ShpCopyExec);
        buttons->addWidget(cancel);
        v->addLayout(buttons);
        // Moving the selection shows the picked book's registered folder in the read-only box
        // below.
        connect(ListBox1, &QListWidget::currentRowChanged, this, &TFormNewData::ListBox1Click);
        connect(ShpCopyExec, &QPushButton::clicked, this, &TFormNewData::ShpCopyExecClick);
        connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    }
    JvPageControl1->addWidget(TabCopy);
}

QString TFormNewData::dedicatedFolder()
{
    // There are no drive letters here: the dedicated folder sits at the top of
    // the user's own file area, where the user may write.
    return JoinPath(QDir::homePath(), BaseFolderName);
}

QString TFormNewData::myDocumentsFolder()
{
    return JoinPath(Folders::documentsFolder(), BaseFolderName);
}

// The unchecked choice's path box and browse button are disabled, and the note about the documents
// folder is enabled only with that choice. OK is enabled only while the checked choice's box holds
// a path; an emptied box disables it.
void TFormNewData::updateBaseFolderPage()
{
    const bool dedicated = ActSenyouDir->isChecked();
    EditSenyoDir->setEnabled(dedicated);
    BtnSenyoDir->setEnabled(dedicated);
    EditMyDocument->setEnabled(!dedicated);
    BtnMyDocument->setEnabled(!dedicated);
    LbComment->setEnabled(!dedicated);
    ActiOK->setEnabled(!(dedicated ? EditSenyoDir : EditMyDocument)->text().isEmpty());
}

void TFormNewData::ActiOKExecute()
{
    // The enabled state of OK stands for a non-empty path, so nothing is checked while it is
    // disabled.
    if (!ActiOK->isEnabled())
        return;
    const QString folder = (ActSenyouDir->isChecked() ? EditSenyoDir : EditMyDocument)->text();
    // The refused path is shown after the unusable-folder text, and the dialog stays open for
    // another path.
    if (QDir::isRelativePath(folder)) {
        MessageDlg(UnusableFolderText + folder, MsgDlgType::Error, mbOK);
        return;
    }
    // A failed writability check keeps the page open, so the user can change the path and press OK
    // again.
    if (CheckFolderWritable(m_books.Windows(), folder))
        done(mrOk);
}

// Both boxes are refilled with the proposals and the dedicated choice is checked on every call, so
// earlier edits do not carry over. On OK, the chosen path is written to the user's settings as
// DataPlace under CurrentFolders.
bool TFormNewData::SelectBaseFolder()
{
    JvPageControl1->setCurrentWidget(TabSelectDir);
    EditSenyoDir->setText(dedicatedFolder());
    EditMyDocument->setText(myDocumentsFolder());
    ActSenyouDir->setChecked(true);
    updateBaseFolderPage();
    if (ModalForms::exec(*this) != mrOk)
        return false;
    const QString folder = (ActSenyouDir->isChecked() ? EditSenyoDir : EditMyDocument)->text();
    m_books.UserIni()->WriteStringAndUpdate(QStringLiteral("CurrentFolders"), QStringLiteral("DataPlace"), folder);
    return true;
}

// Loops on the name form until the answer passes every check. Cancel or an empty name returns
// false. A relative place, a name already registered, or a name CheckBookName refuses asks again.
// A folder already holding a book can be opened as it is only when existingBook is given;
// otherwise another name is asked. An existing folder with no book is used only if the user
// agrees.
bool TFormNewData::AskNewBookNameAndPlace(QString &name, QString &place, bool *existingBook)
{
    if (existingBook)
        *existingBook = false;
    TFormInputNewName form(this);
    form.setTitle(QStringLiteral("データの名称を入力してください。"), Qt::black);
    form.DirEditEditKakeiboDir->setText(m_books.GetDataPlace());
    form.DirEditEditKakeiboDir->DialogTitle = QStringLiteral("家計簿データを保存する場所を選択してください。");
    form.EditKakeiboName->setText(name);
    for (;;) {
        if (ModalForms::exec(form) != mrOk)
            return false;
        name = form.EditKakeiboName->text();
        // Only the place is trimmed; the name is taken exactly as typed.
        place = form.DirEditEditKakeiboDir->text().trimmed();
        if (name.isEmpty())
            return false;
        // No folder means the place of new books.
        if (place.isEmpty())
            place = m_books.GetDataPlace();
        if (QDir::isRelativePath(place)) {
            MessageDlg(UnusableFolderText + place, MsgDlgType::Error, mbOK);
            continue;
        }
        if (IsRegisteredBook(m_books.UserIni(), name)) {
            form.setTitle(QStringLiteral("この名称はすでに使われています。"), Qt::red);
            continue;
        }
        // The name becomes a folder under the place: one that would leave the
        // place or cannot be made is refused here, before anything is made.
        if (!CheckBookName(m_books.Windows(), name))
            continue;
        // For example, with the name "A" and an empty place, place becomes GetDataPlace() and the
        // folder checked is that place joined with "A".
        const QString folder = JoinPath(place, name);
        if (HoldsBook(folder)) {
            // A book's lines are never replaced by an empty book: it is
            // opened as it is, or another name or place is asked.
            const qint64 lines = BookLineCount(folder);
            const QString held = QStringLiteral("このフォルダにはすでに家計簿があります（%1）。\r")
                                     .arg(lines >= 0 ? QStringLiteral("明細 %1 行").arg(lines)
                                                     : QStringLiteral("明細の行数は読めません"))
                + folder;
            if (!existingBook) {
                MessageDlg(held + QStringLiteral("\r別の名称か場所を指定してください。"), MsgDlgType::Warning, mbOK);
                continue;
            }
            if (MessageDlg(held + QStringLiteral("\rこの家計簿を開きますか？\r「いいえ」では名称か場所を指定し直します。"),
                           MsgDlgType::Confirmation, mbYesNo)
                != mrYes)
                continue;
            *existingBook = true;
            return true;
        }
        if (QFileInfo::exists(folder)
            && MessageDlg(QStringLiteral("このフォルダはすでに存在します。\rこのフォルダを使用しますか？\r") + folder,
                          MsgDlgType::Information, mbYesNo)
                   != mrYes)
            continue;
        return true;
    }
}

// Joins the answered place and name into the book's folder. When an existing book was accepted,
// that folder is returned without making anything.
bool TFormNewData::AskNewBookFolder(QString &name, QString &folder, bool *existingBook)
{
    QString place;
    if (!AskNewBookNameAndPlace(name, place, existingBook))
        return false;
    folder = JoinPath(place, name);
    if (existingBook && *existingBook)
        return true;
    // Synced into its parent (and each parent made with it), so that the book
    // said made does not lose its folder to a power cut.
    QString why;
    if (!FileOps::makeFolder(folder, &why)) {
        MessageDlg(QStringLiteral("データフォルダが作れません。\r") + why, MsgDlgType::Error, mbOK);
        return false;
    }
    return true;
}

// Starts from the name NewBookName proposes from the user's settings. A new folder is filled from
// the template book. A book already found there is registered and opened as it is, without the
// "made" message.
bool TFormNewData::CreateNewBook()
{
    QString name = ::NewBookName(m_books.UserIni());
    QString folder;
    bool existing = false;
    if (!AskNewBookFolder(name, folder, &existing))
        return false;
    if (!existing && !CreateBookFromTemplate(m_books.Windows(), folder))
        return false;
    NewBookName = name;
    RegisterBook(m_books.UserIni(), name, folder, true);
    if (!existing)
        MessageDlg(name + QStringLiteral("　を作成しました。"), MsgDlgType::Information, mbOK);
    m_books.OpenDataFolder(name, folder);
    return true;
}

// The wizard closes with mrOk only when a book was made or an existing one opened.
void TFormNewData::FrBtnCreateNewClick()
{
    done(CreateNewBook() ? mrOk : mrCancel);
}

// Shows the new-or-copy page; the modal result comes from whichever button ends the dialog.
int TFormNewData::ShowChoicePage()
{
    JvPageControl1->setCurrentWidget(TabSelectData);
    return ModalForms::exec(*this);
}

// Switching to the copy page keeps the same modal run, and the list is refilled each time the page
// is entered.
void TFormNewData::FrBtnCopyClick()
{
    JvPageControl1->setCurrentWidget(TabCopy);
    FillBookList();
}

// BookList holds name=folder pairs in the same order as the list rows. The row chosen last is
// selected again while it still exists, otherwise the first row; for example, a remembered row 3
// with two books gives row 0. ListBox1Click is called directly because setCurrentRow does not
// signal when the row is unchanged, and the folder box must still be filled.
void TFormNewData::FillBookList()
{
    BookList.clear();
    ListBox1->clear();
    for (const QString &name : BookNames(m_books.UserIni())) {
        BookList << name + QLatin1Char('=') + BookFolder(m_books.UserIni(), name);
        ListBox1->addItem(name);
    }
    if (ListBox1->count() == 0)
        return;
    const int index = m_lastIndex >= 0 && m_lastIndex < ListBox1->count() ? m_lastIndex : 0;
    ListBox1->setCurrentRow(index);
    ListBox1Click();
}

void TFormNewData::ListBox1Click()
{
    const int row = ListBox1->currentRow();
    // currentRow is -1 when the list is empty or has just been cleared, so there is no folder to
    // show.
    if (row < 0)
        return;
    m_lastIndex = row;
    LbEditDir->setText(BookFolder(m_books.UserIni(), ListBox1->item(row)->text()));
}

int TFormNewData::copyOption() const
{
    return CopyItems->checkedId();
}

void TFormNewData::setCopyOption(int option)
{
    CopyItems->button(option)->setChecked(true);
}

// The source book is opened first so that CopyBook can take its folder from the session. If it
// does not open, the dialog stays on the copy page.
void TFormNewData::ShpCopyExecClick()
{
    const int row = ListBox1->currentRow();
    if (row < 0)
        return;
    WaitCursor wait;
    const QString name = ListBox1->item(row)->text();
    QString folder = LbEditDir->text();
    if (!m_books.OpenDataFolder(name, folder))
        return;
    done(CopyBook() ? mrOk : mrCancel);
}

// Order matters here. The new name and folder are asked first, and the source's folder is read
// while it is still the open book. The source is then logged in to and closed before its files are
// copied. Finally the copy is opened under the new name, emptied according to the option, and
// registered.
bool TFormNewData::CopyBook()
{
    QString name = ::NewBookName(m_books.UserIni());
    QString folder;
    if (!AskNewBookFolder(name, folder))
        return false;
    const QString source = m_books.dataFolder();

    // Logging in to the source asks its password when it has one, so the copy
    // (encrypted with the same key) can be opened below.
    m_books.CloseData(true);
    // A failed or cancelled login ends the copy with false before any file is copied.
    if (!m_books.LoginAndOpen())
        return false;
    m_books.CloseData(false);

    // Every file of the source folder goes into the new folder, so the copy starts as the same
    // book under the same key.
    if (!ShellCopyFiles(JoinPath(source, QStringLiteral("*")), folder)) {
        MessageDlg(QStringLiteral("データをコピーできません。\r") + folder, MsgDlgType::Error, mbOK);
        return false;
    }
    QString newFolder = folder;
    if (!m_books.OpenDataFolder(name, newFolder))
        return false;

    // CopyAll keeps everything except the diary. CopySettingsAndCards also drops every journal
    // line but row 0 and empties Yosan.db. CopySettingsOnly does the same and also empties
    // ReserveList.DB.
    const int option = copyOption();
    Database &db = m_books.bookData().MainDatabase;
    {
        // All the emptying for the chosen option is committed together at the end of this block.
        Transaction transaction(db, Database::TransactionMode::Exclusive);
        if (option == CopySettingsAndCards || option == CopySettingsOnly) {
            // The journal keeps its row 0, which every book has and the
            // book's rules never let go; a source book without it (an
            // earlier version's) gets it as a new book has it.
            db.exec(QStringLiteral("DELETE FROM Master WHERE DATANO <> 0"));
            if (!db.scalar(QStringLiteral("SELECT 1 FROM Master WHERE DATANO = 0")).isValid())
                BookSchema::insertJournalRowZero(db);
            emptyTableOf(db, QStringLiteral("Yosan.db"));
        }
        if (option == CopySettingsOnly)
            emptyTableOf(db, QStringLiteral("ReserveList.DB"));
        // The diary is the user's own writing of the source book: never copied.
        emptyTableOf(db, QStringLiteral("Memo.db"));
        transaction.commit();
    }
    // The copy, not the source, is registered under the new name, and it stays the book open in
    // the session.
    NewBookName = name;
    RegisterBook(m_books.UserIni(), name, newFolder, true);
    return true;
}
