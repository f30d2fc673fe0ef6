/*
 * Builds the management page's centred panel of buttons and sends each click to a dialog, to the
 * shared book opener, or to a window the page keeps. Handlers that can change which book is open
 * end with ApplicationEvents1Idle, which also runs at every idle moment, so enabled states follow
 * whether m_context.book is open. Creating a book and reading Ver1 data both close the notepad and
 * the current book and show the offline caption first. They then log in to the new book, or reopen
 * the former one by the name and folder kept beforehand. The data operations and journal state
 * windows are held in QPointers, so the page sees when they are gone.
 */
#include "books/FrameDataKanri.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "books/FormBackUp.h"
#include "books/FormCltView.h"
#include "books/FormDataOperation.h"
#include "books/FormDecimals.h"
#include "books/FormLockDate.h"
#include "books/FormOtherOption.h"
#include "books/FormTaxSet.h"
#include "controls/FrameBtn.h"
#include "dialogs/FormCalender.h"
#include "dialogs/FormHimokuSettei.h"
#include "shelf/FormNewData.h"
#include "shelf/FormSelectData.h"
#include "dialogs/FormSimeTukiSet.h"
#include "dialogs/ModalForm.h"
#include "dialogs/SettingsBatch.h"
#include "engine/BookData.h"
#include "engine/BookOpener.h"
#include "engine/MyMemIniFile.h"
#include "engine/Vocabulary.h"
#include "imexport/FormImExport.h"
#include "imexport/ImportVer1Data.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IdleHook.h"

namespace {

TFrameBtn *pageButton(const QString &caption, QWidget *parent)
{
    // Every page button gets this minimum size so the two-column grid and the single-column rows
    // line up; the help button shrinks its own afterwards.
    auto *b = new TFrameBtn(parent);
    b->setText(caption);
    b->setMinimumSize(260, 32);
    return b;
}

QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Headings take the label's own font and only make it bold, so they follow the platform's font
    // size.
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TFrameDataKanri::TFrameDataKanri(const TPageContext &context, TBookOpener &books, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_books(books)
{
    setObjectName(QStringLiteral("FrameDataKanri"));
    // All widgets sit on PnlButtons rather than on the page, so resizeEvent can centre them as one
    // block.
    PnlButtons = new QWidget(this);
    auto *v = new QVBoxLayout(PnlButtons);

    LbRescure = new QLabel(PnlButtons);
    LbRescure->setWordWrap(true);
    v->addWidget(LbRescure);

    auto *top = new QHBoxLayout();
    FrBtnLogIn = pageButton(QStringLiteral("ログイン"), PnlButtons);
    FrBtnLogOut = pageButton(QStringLiteral("ログアウト"), PnlButtons);
    FrBtnClose = pageButton(QStringLiteral("終了"), PnlButtons);
    ClrBtnHelp = pageButton(QStringLiteral("取説"), PnlButtons);
    ClrBtnHelp->setMinimumSize(64, 32);
    top->addWidget(FrBtnLogIn);
    top->addWidget(FrBtnLogOut);
    top->addWidget(FrBtnClose);
    top->addStretch(1);
    top->addWidget(ClrBtnHelp);
    v->addLayout(top);

    v->addWidget(sectionLabel(QStringLiteral("１．今開いている家計簿について"), PnlButtons));
    auto *book = new QGridLayout();
    FrHimoku = pageButton(QStringLiteral("費目・口座の設定"), PnlButtons);
    FrBtnPassword = pageButton(QStringLiteral("パスワードの設定・変更する"), PnlButtons);
    FrCalender = pageButton(QStringLiteral("カレンダー設定"), PnlButtons);
    FrNendo = pageButton(QStringLiteral("年度の締め月の設定"), PnlButtons);
    FrTaxSet = pageButton(QStringLiteral("消費税の設定"), PnlButtons);
    FrBtnLockDate = pageButton(QStringLiteral("過去のデータを編集ロック"), PnlButtons);
    FrDecimals = pageButton(QStringLiteral("小数点以下の桁数（外貨）"), PnlButtons);
    FrKouzaUse = pageButton(QStringLiteral("口座管理　有り／無し"), PnlButtons);
    FrBtnOperation = pageButton(QStringLiteral("データを一括修正"), PnlButtons);
    FrBtnImExport = pageButton(QStringLiteral("インポート／エクスポート"), PnlButtons);
    const QList<TFrameBtn *> bookButtons{FrHimoku,      FrBtnPassword, FrCalender,     FrNendo,    FrTaxSet,
                                         FrBtnLockDate, FrDecimals,    FrBtnOperation, FrKouzaUse, FrBtnImExport};
    // The ten book buttons fill a two-column grid row by row in the list's order, not the order
    // they were made: index 5 (FrBtnLockDate) lands at row 5/2 = 2, column 5%2 = 1; index 7
    // (FrBtnOperation) at row 3, column 1.
    for (int i = 0; i < bookButtons.size(); ++i)
        book->addWidget(bookButtons.at(i), i / 2, i % 2);
    v->addLayout(book);

    auto *backupTitle = new QHBoxLayout();
    // A tiny flat button at the edge of the backup section opens the journal
    // state window for whoever knows its code.
    auto *code = new QToolButton(PnlButtons);
    code->setObjectName(QStringLiteral("SpeedButton1"));
    code->setAutoRaise(true);
    code->setFixedSize(8, 8);
    SpeedButton1 = code;
    backupTitle->addWidget(SpeedButton1);
    backupTitle->addWidget(sectionLabel(QStringLiteral("２．家計簿を他の場所に保存しておく"), PnlButtons), 1);
    v->addLayout(backupTitle);
    FrBtnBackUp = pageButton(QStringLiteral("使用中の家計簿をバックアップする"), PnlButtons);
    FrBtnRestore = pageButton(QStringLiteral("バックアップされた家計簿を復元する"), PnlButtons);
    v->addWidget(FrBtnBackUp);
    v->addWidget(FrBtnRestore);

    v->addWidget(sectionLabel(QStringLiteral("３．複数の家計簿を使い分ける"), PnlButtons));
    FrBtnOtherOpen = pageButton(QStringLiteral("他の家計簿データを開く"), PnlButtons);
    FrBtnCreateNew = pageButton(QStringLiteral("新しく家計簿データを作成する"), PnlButtons);
    FrBtnEditDataList = pageButton(QStringLiteral("家計簿のリストを編集する"), PnlButtons);
    v->addWidget(FrBtnOtherOpen);
    v->addWidget(FrBtnCreateNew);
    v->addWidget(FrBtnEditDataList);
    FrBtnOldImport = pageButton(QStringLiteral("Ver1 のデータを読み込む"), PnlButtons);
    v->addWidget(FrBtnOldImport);

    v->addWidget(sectionLabel(QStringLiteral("４．その他　表示設定等"), PnlButtons));
    FrBtnOther = pageButton(QStringLiteral("その他の変更"), PnlButtons);
    v->addWidget(FrBtnOther);
    // The panel takes its layout's size here, and resizeEvent centres that fixed size;
    // SetRescueMode resizes it again when rows are shown or hidden.
    PnlButtons->adjustSize();

    connect(FrBtnLogIn, &QAbstractButton::clicked, this, &TFrameDataKanri::FrBtnLogInClick);
    connect(FrBtnLogOut, &QAbstractButton::clicked, this, &TFrameDataKanri::FrBtnLogOutClick);
    connect(FrBtnClose, &QAbstractButton::clicked, this, &TFrameDataKanri::FrBtnCloseClick);
    connect(FrBtnBackUp, &QAbstractButton::clicked, this, &TFrameDataKanri::FrBtnBackUpClick);
    connect(FrBtnRestore, &QAbstractButton::clicked, this, &TFrameDataKanri::FrBtnRestoreClick);
    connect(FrBtnOtherOpen, &QAbstractButton::clicked, this, &TFrameDataKanri::FrBtnOtherOpenClick);
    connect(FrBtnCreateNew, &QAbstractButton::clicked, this, &TFrameDataKanri::FrBtnCreateNewClick);
    connect(FrBtnEditDataList, &QAbstractButton::clicked, this, &TFrameDataKanri::FrBtnEditDataListClick);
    connect(FrBtnOldImport, &QAbstractButton::clicked, this, &TFrameDataKanri::FrBtnOldImportClick);
    connect(FrBtnPassword, &QAbstractButton::clicked, this, &TFrameDataKanri::FrBtnPasswordClick);
    connect(FrHimoku, &QAbstractButton::clicked, this, &TFrameDataKanri::FrHimokuClick);
    connect(FrCalender, &QAbstractButton::clicked, this, &TFrameDataKanri::FrCalenderClick);
    connect(FrNendo, &QAbstractButton::clicked, this, &TFrameDataKanri::FrNendoClick);
    connect(FrTaxSet, &QAbstractButton::clicked, this, &TFrameDataKanri::FrTaxSetClick);
    connect(FrBtnLockDate, &QAbstractButton::clicked, this, &TFrameDataKanri::FrBtnLockDateClick);
    connect(FrDecimals, &QAbstractButton::clicked, this, &TFrameDataKanri::FrDecimalsClick);
    connect(FrKouzaUse, &QAbstractButton::clicked, this, &TFrameDataKanri::FrKouzaUseClick);
    connect(FrBtnOther, &QAbstractButton::clicked, this, &TFrameDataKanri::FrBtnOtherClick);
    connect(SpeedButton1, &QAbstractButton::clicked, this, &TFrameDataKanri::SpeedButton1Click);
    connect(ClrBtnHelp, &QAbstractButton::clicked, this, &TFrameDataKanri::ClrBtnHelpClick);
    connect(FrBtnImExport, &QAbstractButton::clicked, this, &TFrameDataKanri::FrBtnImExportClick);
    connect(FrBtnOperation, &QAbstractButton::clicked, this, &TFrameDataKanri::FrBtnOperationClick);
    // The idle signal keeps enabled states current, so dialogs and opener calls need not report
    // back to the page.
    connect(IdleHook::instance(), &IdleHook::idle, this, &TFrameDataKanri::ApplicationEvents1Idle);

    // Starts in the normal layout; CreateRescueFrame switches it afterwards. The direct idle call
    // sets enabled states before the first idle moment comes.
    SetRescueMode(false);
    ApplicationEvents1Idle();
}

TFrameDataKanri::~TFrameDataKanri()
{
    // The journal state window stands on its own on the screen, but is the
    // page's: it goes with the page.
    delete m_cltView.data();
}

TFormDataOperation *TFrameDataKanri::dataOperation() const
{
    return m_dataOperation;
}

bool TFrameDataKanri::CommitForClose()
{
    // There is nothing to commit when no data operations window was opened, or when the QPointer
    // has gone null because that window was destroyed.
    return !m_dataOperation || m_dataOperation->CloseQueries();
}

TFormCltView *TFrameDataKanri::cltView() const
{
    return m_cltView;
}

void TFrameDataKanri::InitPage()
{
    // Help contexts of the page and its buttons: the help lookup walks up to
    // the page's own when a button has none.
    setProperty("HelpContext", 10096);
    FrBtnLogIn->setProperty("HelpContext", 10097);
    FrBtnLogOut->setProperty("HelpContext", 10097);
    FrBtnCreateNew->setProperty("HelpContext", 10036);
    FrBtnOtherOpen->setProperty("HelpContext", 10038);
    FrBtnEditDataList->setProperty("HelpContext", 10040);
    FrBtnOldImport->setProperty("HelpContext", 10035);
    FrBtnBackUp->setProperty("HelpContext", 10105);
    FrBtnRestore->setProperty("HelpContext", 10107);
    FrKouzaUse->setProperty("HelpContext", 10011);
    FrBtnPassword->setProperty("HelpContext", 10017);
    FrDecimals->setProperty("HelpContext", 10042);
    FrTaxSet->setProperty("HelpContext", 10043);
    FrCalender->setProperty("HelpContext", 10044);
    FrNendo->setProperty("HelpContext", 10045);
    FrHimoku->setProperty("HelpContext", 10046);
    FrBtnOther->setProperty("HelpContext", 10122);
}

TFrameDataKanri *TFrameDataKanri::CreateRescueFrame(const TPageContext &context, TBookOpener &books, QWidget *parent)
{
    auto *frame = new TFrameDataKanri(context, books, parent);
    // With the default reason, Failure, the red start-up failure text is shown; the NoBook wording
    // needs another SetRescueMode call with that reason.
    frame->SetRescueMode(true);
    return frame;
}

void TFrameDataKanri::SetRescueMode(bool rescue, RescueReason reason)
{
    m_rescue = rescue;
    // The palette is taken from PnlButtons on each call, not from the label, so a NoBook call
    // after a Failure call drops the red text colour again.
    QPalette palette = PnlButtons->palette();
    if (reason == RescueReason::NoBook) {
        // Nothing went wrong: the user has not made or chosen a book yet.
        LbRescure->setText(QStringLiteral("家計簿が開かれていません。下のボタンで家計簿を作るか選んでください。\n"
                                          "・新しく作る：「新しく家計簿データを作成する」\n"
                                          "・作ってある家計簿を開く：「他の家計簿データを開く」\n"
                                          "・Ver1 のデータから作る：「Ver1 のデータを読み込む」"));
    } else {
        LbRescure->setText(QStringLiteral("正常に起動できませんでした。緊急モードです。"));
        palette.setColor(QPalette::WindowText, Qt::red);
    }
    LbRescure->setPalette(palette);
    // With rescue false the text is still set, but the label is hidden.
    LbRescure->setVisible(rescue);
    FrBtnClose->setVisible(rescue);
    FrBtnLogIn->setVisible(!rescue);
    // The panel's size changes as the label and buttons appear or hide; resizeEvent re-centres the
    // panel using this new size the next time the page is resized.
    PnlButtons->adjustSize();
}

void TFrameDataKanri::ApplicationEvents1Idle()
{
    // Log-in and log-out are enabled the opposite way round. Restore, the three book-list buttons,
    // FrBtnOther and help are never disabled here, so a page with no book can still make, choose
    // or restore one.
    const bool open = m_context.book.isOpen();
    FrBtnLogIn->setEnabled(!open);
    FrBtnLogOut->setEnabled(open);
    FrBtnBackUp->setEnabled(open);
    for (TFrameBtn *b : {FrBtnPassword, FrHimoku, FrCalender, FrNendo, FrTaxSet, FrBtnLockDate, FrDecimals, FrKouzaUse})
        b->setEnabled(open);
    FrBtnImExport->setEnabled(open);
    // Bulk correction is also disabled while its window exists, keeping it to one window at a
    // time.
    FrBtnOperation->setEnabled(open && !m_dataOperation);
}

void TFrameDataKanri::FrBtnOperationClick()
{
    // The guard holds even when a click arrives before the idle refresh has disabled the button.
    if (!m_context.book.isOpen() || m_dataOperation)
        return;
    MessageDlg(QStringLiteral("大量のデータを一括して、修正することができます。\r家計簿を壊してしまう恐れがありますから、\r"
                              "必ずバックアップをとってから実行してください。"),
               MsgDlgType::Warning, mbOK);
    // The window is a modeless child of the page; when it is destroyed m_dataOperation goes null
    // and the next idle moment enables the button again.
    m_dataOperation = new TFormDataOperation(m_context.book, &m_books, this);
    m_dataOperation->show();
    m_dataOperation->raise();
}

void TFrameDataKanri::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Horizontally the panel is centred with no clamp, so the offset can go negative on a narrow
    // page. Vertically it is clamped: a page 600 high with a panel 800 high gives (600-800)/2 =
    // -100, raised to 0, so the panel starts at the top.
    PnlButtons->move((width() - PnlButtons->width()) / 2, qMax(0, (height() - PnlButtons->height()) / 2));
}

void TFrameDataKanri::closeNotepad()
{
    m_context.navigator->closeNotepad();
}

void TFrameDataKanri::setOfflineCaption()
{
    m_books.setCaption(QStringLiteral("オフライン"));
}

void TFrameDataKanri::FrBtnLogInClick()
{
    // The busy cursor lasts for the scope of the log-in and open.
    WaitCursor wait;
    m_books.LoginAndOpen();
    ApplicationEvents1Idle();
}

void TFrameDataKanri::FrBtnLogOutClick()
{
    // The notepad is closed before the book is closed and backed up.
    closeNotepad();
    m_books.CloseAndBackUp(true);
    ApplicationEvents1Idle();
}

void TFrameDataKanri::FrBtnCloseClick()
{
    m_context.navigator->endProgram();
}

void TFrameDataKanri::FrBtnBackUpClick()
{
    closeNotepad();
    // Backup needs an open book; restore below does not, so it also works from a page with no
    // book.
    if (!m_context.book.isOpen())
        return;
    TFormBackUp form(m_context.book, m_books, this);
    form.BackUpMode = true;
    form.showModal();
    ApplicationEvents1Idle();
}

void TFrameDataKanri::FrBtnRestoreClick()
{
    closeNotepad();
    TFormBackUp form(m_context.book, m_books, this);
    form.BackUpMode = false;
    form.showModal();
    ApplicationEvents1Idle();
}

void TFrameDataKanri::FrBtnOtherOpenClick()
{
    closeNotepad();
    TFormSelectData chooser(m_books, this);
    // Detail mode off gives the plain chooser; whatever it opened, the enabled states are
    // refreshed after it.
    chooser.SetDetailMode(false);
    chooser.showModal();
    ApplicationEvents1Idle();
}

void TFrameDataKanri::FrBtnEditDataListClick()
{
    closeNotepad();
    TFormSelectData chooser(m_books, this);
    chooser.SetDetailMode(true);
    // Only an OK result counts as a choice, and the opener's folder must also be ready before
    // logging in.
    const bool chosen = chooser.showModal() == mrOk;
    // A book chosen in the list editor is logged in once more, as the list
    // may have renamed or moved it meanwhile.
    if (chosen && m_books.folderReady())
        m_books.LoginAndOpen();
    ApplicationEvents1Idle();
}

void TFrameDataKanri::FrBtnCreateNewClick()
{
    closeNotepad();
    // Whether a book was open, its name and its folder are kept before CloseData, so the former
    // book can be reopened when the wizard ends without a new one.
    const bool wasOpen = m_context.book.isOpen();
    const QString formerName = m_books.bookName();
    const QString formerFolder = m_books.dataFolder();
    m_books.CloseData(false);
    // The wizard runs with no book open, and the caption says offline meanwhile.
    setOfflineCaption();

    TFormNewData wizard(m_books, this);
    if (wizard.ShowChoicePage() == mrOk) {
        m_books.LoginAndOpen();
    } else if (wasOpen) {
        QString folder = formerFolder;
        if (m_books.OpenDataFolder(formerName, folder))
            m_books.LoginAndOpen();
    }
    ApplicationEvents1Idle();
}

void TFrameDataKanri::FrBtnOldImportClick()
{
    closeNotepad();
    const bool wasOpen = m_context.book.isOpen();
    const QString formerName = m_books.bookName();
    const QString formerFolder = m_books.dataFolder();
    m_books.CloseData(false);
    setOfflineCaption();

    // The same close, try and reopen sequence as FrBtnCreateNewClick, with the Ver1 conversion in
    // place of the wizard.
    if (ImportVer1Data(m_context.book, &m_books) == mrOk) {
        m_books.LoginAndOpen();
    } else if (wasOpen) {
        QString folder = formerFolder;
        if (m_books.OpenDataFolder(formerName, folder))
            m_books.LoginAndOpen();
    }
    ApplicationEvents1Idle();
}

void TFrameDataKanri::FrBtnPasswordClick()
{
    if (!m_context.book.isOpen())
        return;
    // The notepad is closed first, as the password change can close the book.
    closeNotepad();
    m_books.ChangeDataPassword();
    // A change refused before it began left the book open as it was.
    if (m_context.book.isOpen()) {
        ApplicationEvents1Idle();
        return;
    }
    setOfflineCaption();
    // The book comes back whatever the change did; a new password is already
    // known to the session and is not asked again.
    WaitCursor wait;
    // Log-in runs only when the opener's folder is ready; otherwise the page stays offline with
    // refreshed enabled states.
    if (m_books.folderReady())
        m_books.LoginAndOpen();
    ApplicationEvents1Idle();
}

void TFrameDataKanri::FrHimokuClick()
{
    if (!m_context.book.isOpen())
        return;
    closeNotepad();
    OpenHimokuSettei(m_context.book, this, 0);
    ApplicationEvents1Idle();
}

void TFrameDataKanri::FrCalenderClick()
{
    if (!m_context.book.isOpen())
        return;
    TFormCalender form(m_context.book.db(), *m_context.book.caches, this);
    // The calendar dialog is handed the book data through SaveThrough before it runs; no idle
    // refresh follows, as this dialog leaves the book open.
    form.SaveThrough(*m_context.book.data);
    ModalForms::exec(form);
}

void TFrameDataKanri::FrNendoClick()
{
    if (!m_context.book.isOpen())
        return;
    TFormSimeTukiSet form(m_context.book, this);
    ModalForms::exec(form);
}

void TFrameDataKanri::FrTaxSetClick()
{
    if (!m_context.book.isOpen())
        return;
    // The start date the tax dialog was left on is kept for the page's lifetime, so the dialog
    // reopens on that rate; a null date, the first time or with no rates, opens on the first rate.
    TFormTaxSet form(m_context.book, this, m_taxRateShown);
    ModalForms::exec(form);
    m_taxRateShown = form.shownStartDate();
}

void TFrameDataKanri::FrBtnLockDateClick()
{
    if (!m_context.book.isOpen())
        return;
    TFormLockDate form(m_context.book, this);
    ModalForms::exec(form);
}

void TFrameDataKanri::FrDecimalsClick()
{
    if (!m_context.book.isOpen())
        return;
    TFormDecimals form(m_context.book, this);
    ModalForms::exec(form);
}

void TFrameDataKanri::FrKouzaUseClick()
{
    TMyMemIniFile *ini = BookIniOf(m_context.book);
    if (!m_context.book.isOpen() || !ini)
        return;
    // The question names the mode the flag will switch to: with KouzaUseFlag true it asks to turn
    // account management off.
    const QString question = m_context.book.values->KouzaUseFlag
                                 ? QStringLiteral("口座管理を 『行わない』 モードに変更します。\rよろしいですか？")
                                 : QStringLiteral("口座管理を 『行う』 モードに変更します。\rよろしいですか？");
    if (MessageDlg(question, MsgDlgType::Information, mbYes | mbNo) != mrYes)
        return;
    TSettingsBatch batch(*ini);
    batch.setBool(QStringLiteral("State"), QStringLiteral("KouzaUse"), !m_context.book.values->KouzaUseFlag);
    // The in-memory flag flips only after the batch is written, so a failed commit leaves memory
    // and file agreeing on the old value.
    if (!batch.commit())
        return;
    m_context.book.values->KouzaUseFlag = !m_context.book.values->KouzaUseFlag;
    // The navigator lays out its pages again for the new mode.
    m_context.navigator->arrangePages();
}

void TFrameDataKanri::FrBtnOtherClick()
{
    TWindowLook running;
    // The options dialog gets the running window look only when windowLook reports it filled
    // running; otherwise it gets null.
    TFormOtherOption form(m_context.book, &m_books, m_context.navigator->windowLook(running) ? &running : nullptr, this);
    ModalForms::exec(form);
}

void TFrameDataKanri::SpeedButton1Click()
{
    QString code;
    if (!InputQuery(QStringLiteral("？"), QStringLiteral("?"), code) || code != QStringLiteral("kw"))
        return;
    // One journal state window is reused. It is made without a parent and deleted by the page's
    // destructor; the QPointer goes null if it is destroyed before that.
    if (!m_cltView)
        m_cltView = new TFormCltView(m_context.book, nullptr);
    m_cltView->show();
    m_cltView->raise();
}

void TFrameDataKanri::ClrBtnHelpClick()
{
    ShowHelp();
}

void TFrameDataKanri::FrBtnImExportClick()
{
    if (!m_context.book.isOpen())
        return;
    QWidget *main = window();
    // When the page is its own top-level window (main == this) or the window is already hidden,
    // nothing is hidden or restored.
    const bool mainShown = main && main != this && main->isVisible();
    if (mainShown) {
        main->hide();
        main->setEnabled(false);
    }
    {
        // The inner scope destroys the dialog before the main window comes back. On an exception
        // the window is enabled and shown again before the exception is rethrown, so it is never
        // left hidden.
        TFormImExport dialog(m_context.book, m_context.book.db());
        try {
            dialog.RunImportExport();
        } catch (...) {
            if (mainShown) {
                main->setEnabled(true);
                main->show();
            }
            throw;
        }
    }
    if (mainShown) {
        main->setEnabled(true);
        main->show();
    }
    ApplicationEvents1Idle();
}
