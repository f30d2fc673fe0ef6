/*
 * Shows the scheduled journal lines that are now due, so they can be booked. The dialog borrows
 * the book's shared MeisaiClt dataset for this. LoadDueEntries reconfigures that dataset for
 * automatic posting, runs the due-entries query, marks every line to be booked, and swaps in
 * 記入する/記入しない texts for RESERVED. Save first takes the open cell's text, then runs the journal
 * save; a failure keeps the dialog open. detach runs from both done and the destructor, and it
 * runs only once. It puts back RESERVED's texts and handlers, discards unsaved changes, and clears
 * the dataset's query, filter, index and style so other pages can use it again.
 */
#include "journal/FormAutoRegister.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/MyDBGrid.h"
#include "controls/ShapeBtn.h"
#include "dialogs/ModalForm.h"
#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiDefaults.h"
#include "engine/MeisaiSave.h"
#include "engine/RecordNumbers.h"
#include "engine/ReserveCard.h"
#include "engine/Vocabulary.h"
#include "journal/MeisaiGrid.h"
#include "platform/db/Abort.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

// RESERVED false means "book this line", and true means "keep it scheduled".
const QString TFormAutoRegister::BookText = u"記入する"_s;
const QString TFormAutoRegister::KeepText = u"記入しない"_s;

namespace {

TShapeBtn *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new TShapeBtn(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setFixedSize(80, 26);
    return b;
}

} // namespace

TFormAutoRegister::TFormAutoRegister(const TBook &book, QWidget *parent) : QDialog(parent), m_book(book)
{
    setObjectName(u"FormAutoRegister"_s);
    setWindowTitle(u"自動記帳"_s);
    resize(960, 420);
    auto *layout = new QVBoxLayout(this);
    LbTitle = new QLabel(u"今回記入するデータ"_s, this);
    layout->addWidget(LbTitle);

    auto *bar = new QHBoxLayout;
    BtnSave = button(u"BtnSave"_s, u"保存"_s, this);
    ShapeBtn2 = button(u"ShapeBtn2"_s, u"保存しない"_s, this);
    BtnPost = button(u"BtnPost"_s, u"登録"_s, this);
    BtnDelete = button(u"BtnDelete"_s, u"削除"_s, this);
    BtnCancel = button(u"BtnCancel"_s, u"取消"_s, this);
    BtnCancelAll = button(u"BtnCancelAll"_s, u"全取消"_s, this);
    for (TShapeBtn *b : {BtnSave, ShapeBtn2, BtnPost, BtnDelete, BtnCancel, BtnCancelAll})
        bar->addWidget(b);
    bar->addStretch();
    layout->addLayout(bar);

    MeisaiCltSrc = new DataSource(this);
    MyDbGridMeisai = new TMeisaiGrid(this);
    MyDbGridMeisai->setObjectName(u"MyDbGridMeisai"_s);
    MyDbGridMeisai->setOptions(DBGridOption::dgEditing | DBGridOption::dgAlwaysShowEditor | DBGridOption::dgTitles
                               | DBGridOption::dgIndicator | DBGridOption::dgColumnResize | DBGridOption::dgColLines
                               | DBGridOption::dgRowLines | DBGridOption::dgTabs | DBGridOption::dgConfirmDelete);
    const QColor shaded(0xF7, 0xF2, 0xF2);
    auto col = [](const QString &field, const QString &caption, int width) {
        TMyDBGridColumn c;
        c.fieldName = field;
        c.caption = caption;
        c.width = width;
        return c;
    };
    QList<TMyDBGridColumn> cols;
    cols << col(u"RECDATE"_s, u"日付"_s, 90);
    // The account columns are read-only and shaded; the other columns stay editable in the grid.
    TMyDBGridColumn kari = col(u"KARICODE"_s, u"入金先"_s, 100);
    kari.readOnly = true;
    kari.color = shaded;
    TMyDBGridColumn kasi = col(u"KASICODE"_s, u"出金元"_s, 100);
    kasi.readOnly = true;
    kasi.color = shaded;
    kari.alignment = kasi.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    cols << kari << kasi << col(u"HinmeiName"_s, u"品名"_s, 110) << col(u"ShopName"_s, u"店名"_s, 100)
         << col(u"KINGAKU"_s, u"金額"_s, 80) << col(u"PersonName"_s, u"名前"_s, 70)
         << col(u"ZEIATUKAI"_s, u"税扱い"_s, 60);
    // The pick list offers only the two texts that the bound OnSetText accepts.
    TMyDBGridColumn reserved = col(u"RESERVED"_s, u"記入"_s, 80);
    reserved.pickList = {KeepText, BookText};
    cols << reserved;
    MyDbGridMeisai->setColumns(cols);
    layout->addWidget(MyDbGridMeisai, 1);

    connect(BtnSave, &QAbstractButton::clicked, this, &TFormAutoRegister::Save);
    connect(ShapeBtn2, &QAbstractButton::clicked, this, [this] { reject(); });
    connect(BtnPost, &QAbstractButton::clicked, this, [this] {
        // If the grid refuses the open cell's text, the line stays in edit so it can be corrected.
        if (!postOpenCell())
            return;
        if (TMeisaiClientDataSet *m = lines(); m && m->isEditing())
            m->post();
    });
    connect(BtnCancel, &QAbstractButton::clicked, this, [this] {
        if (TMeisaiClientDataSet *m = lines(); m && m->isEditing())
            m->cancel();
    });
    connect(BtnDelete, &QAbstractButton::clicked, this, [this] {
        TMeisaiClientDataSet *m = lines();
        if (!m || !m->isActive() || m->isEmpty())
            return;
        // Any answer other than Cancel deletes the current line.
        if (MessageDlg(u"レコードを削除してもよいですか？"_s, MsgDlgType::Confirmation, mbOKCancel) != mrCancel)
            m->remove();
    });
    connect(BtnCancelAll, &QAbstractButton::clicked, this, &TFormAutoRegister::CancelAll);
    connect(MeisaiCltSrc, &DataSource::dataChange, this, [this] { updateButtons(); });
    connect(MeisaiCltSrc, &DataSource::stateChange, this, [this] { updateButtons(); });
}

TMeisaiClientDataSet *TFormAutoRegister::lines() const
{
    // Null when the book has no data object, and every caller then does nothing.
    return m_book.data ? m_book.data->MeisaiClt : nullptr;
}

TFormAutoRegister::~TFormAutoRegister()
{
    // Because of m_detached, running done and then the destructor resets the dataset only once.
    detach();
}

int TFormAutoRegister::LoadDueEntries(const QDate &today)
{
    TMeisaiClientDataSet *m = lines();
    if (!m)
        return 0;
    // Unsaved changes from earlier use of the shared dataset are dropped before it is
    // reconfigured.
    if (m->isActive())
        m->cancelUpdates();
    m->close();
    m->ResetEntryState();
    // Automatic posting: the book object refuses new lines, so nothing can be typed in.
    m->SetDataStyle(TInputMode::AutoPosting);
    m->SetOrigin(TFrameKind::AutoPosting);
    m->SetSyuSiIdo(TFrameKind::None);
    // The query's SQL lines are joined by newlines; today and the current lock date bound which
    // lines come back.
    m->setCommandText(DueEntriesSql(today, m_book.values->CurLockDate).join(u'\n'));
    m->open();
    // On no lines, the grid is not attached and the texts are not bound, but detach still resets
    // the style and origin set above.
    if (m->isEmpty())
        return 0;
    PrepareMeisaiLines(*m_book.data);
    // Date, then line number, as the query read them.
    m->setIndexFieldNames(u"RECDATE;GYONO"_s);
    m->disableControls();
    // Enable turns the dataset controls back on when the function leaves, including when an
    // exception is thrown in the loop.
    struct Enable
    {
        DataSet &ds;
        ~Enable() { ds.enableControls(); }
    } enable{*m};
    Field *reservedField = m->fieldByName(u"RESERVED"_s);
    // Each line is posted with RESERVED false, so each counts as a pending change. This makes 保存
    // and 全取消 enabled right away, and cancelUpdates turns the lines back to their stored state.
    for (m->first(); !m->eof(); m->next()) {
        m->edit();
        reservedField->setAsBoolean(false);
        m->post();
    }
    m->first();
    bindReservedTexts();
    MeisaiCltSrc->setDataSet(m);
    MyDbGridMeisai->setDataSource(MeisaiCltSrc);
    updateButtons();
    return m->recordCount();
}

void TFormAutoRegister::bindReservedTexts()
{
    TMeisaiClientDataSet *m = lines();
    Field *f = m ? m->findField(u"RESERVED"_s) : nullptr;
    // Binds only once, and keeps the field's previous handlers so restoreReservedTexts can put
    // them back.
    if (!f || m_textsBound)
        return;
    m_oldGetText = f->OnGetText;
    m_oldSetText = f->OnSetText;
    f->setDisplayValues(KeepText, BookText);
    // For example, a line stored with RESERVED true shows 記入しない, and after the load loop it shows
    // 記入する.
    f->OnGetText = [](Field &field, QString &text, bool) { text = field.asBoolean() ? KeepText : BookText; };
    f->OnSetText = [](Field &field, const QString &text) {
        const QString t = text.trimmed();
        if (t == BookText)
            field.setAsBoolean(false);
        else if (t == KeepText)
            field.setAsBoolean(true);
        else
            // Anything else is refused, with the text left to correct: a
            // line the user meant to keep scheduled is never booked instead.
            throw EDataSetError(u"「%1」か「%2」を選んでください。"_s.arg(BookText, KeepText));
    };
    m_textsBound = true;
}

void TFormAutoRegister::restoreReservedTexts()
{
    if (!m_textsBound)
        return;
    // The flag is cleared first, so a vanished field still leaves the texts counted as unbound.
    m_textsBound = false;
    TMeisaiClientDataSet *m = lines();
    Field *f = m ? m->findField(u"RESERVED"_s) : nullptr;
    if (!f)
        return;
    // Puts back the 未/済 display values along with the handlers saved by bindReservedTexts.
    f->setDisplayValues(u"未"_s, u"済"_s);
    f->OnGetText = m_oldGetText;
    f->OnSetText = m_oldSetText;
}

bool TFormAutoRegister::postOpenCell()
{
    // The buttons take no focus from the cell: its text would otherwise stay
    // behind in the editor while the line is booked as it was.
    MyDbGridMeisai->postEditor();
    return !MyDbGridMeisai->editorRefused();
}

void TFormAutoRegister::Save()
{
    if (!postOpenCell())
        return;
    bool saved = false;
    try {
        // saved stays false on every exception, so the dialog stays open. A record-number error
        // and any other exception are shown, while an EAbort is passed over silently.
        saved = ApplyMeisaiUpdates(m_book);
    } catch (const ERecordNumberError &e) {
        MessageDlg(e.message(), MsgDlgType::Error, mbOK);
    } catch (const EAbort &) {
        // A refusal that was shown to the user already.
    } catch (const std::exception &e) {
        MessageDlg(u"自動記帳を保存できませんでした。\r%1"_s.arg(QString::fromUtf8(e.what())), MsgDlgType::Error, mbOK);
    }
    if (saved)
        accept();
}

void TFormAutoRegister::CancelAll()
{
    TMeisaiClientDataSet *m = lines();
    if (!m || !m->isActive())
        return;
    // This also undoes the RESERVED false edits from the load, so every line reads as scheduled
    // again. The index is set again after PrepareMeisaiLines.
    m->cancelUpdates();
    PrepareMeisaiLines(*m_book.data);
    m->setIndexFieldNames(u"RECDATE;GYONO"_s);
    m->first();
    updateButtons();
}

void TFormAutoRegister::updateButtons()
{
    TMeisaiClientDataSet *m = lines();
    // Once the dialog is detached, every button is disabled.
    const bool open = m && m->isActive() && !m_detached;
    const bool changed = open && (m->changeCount() > 0 || m->isEditing());
    BtnSave->setEnabled(changed);
    BtnCancelAll->setEnabled(changed);
    BtnPost->setEnabled(open && m->isEditing());
    BtnCancel->setEnabled(open && m->isEditing());
    BtnDelete->setEnabled(open && !m->isEmpty());
}

void TFormAutoRegister::done(int result)
{
    // Runs for both accept and reject, before the dialog closes.
    detach();
    QDialog::done(result);
}

void TFormAutoRegister::detach()
{
    if (m_detached)
        return;
    m_detached = true;
    restoreReservedTexts();
    // The grid and data source let go of the dataset before it is cancelled and closed.
    MyDbGridMeisai->setDataSource(nullptr);
    MeisaiCltSrc->setDataSet(nullptr);
    TMeisaiClientDataSet *m = lines();
    if (!m)
        return;
    // Closing without a save leaves every line scheduled in the book.
    if (m->isActive()) {
        if (m->isEditing())
            m->cancel();
        m->cancelUpdates();
        m->close();
    }
    // The shared dataset is left with no filter, index, query, style or origin.
    m->setFilter(QString());
    m->setFiltered(false);
    m->setIndexFieldNames(QString());
    m->setCommandText(QString());
    m->SetDataStyle(TInputMode::None);
    m->SetOrigin(TFrameKind::None);
    m->SetSyuSiIdo(TFrameKind::None);
}

void OfferDueReservations(const TBook &book, QWidget *owner)
{
    if (!book.isOpen())
        return;
    const QDate today = QDate::currentDate();
    // The lock-date notice is shown even when no lines are due.
    const TLockedReserved locked = CountLockedReserved(book.db(), book.values->CurLockDate);
    if (locked.Count > 0)
        MessageDlg(LockedReservedMessage(locked), MsgDlgType::Information, mbOK);
    // The form is on the stack, so its destructor detaches from the dataset whichever way this
    // function returns.
    TFormAutoRegister form(book, owner);
    try {
        // The dialog is shown only when at least one line is due. Load errors are reported here
        // instead of reaching the caller.
        if (form.LoadDueEntries(today) > 0)
            ModalForms::exec(form);
    } catch (const EAbort &) {
        // A refusal that was shown to the user already.
    } catch (const std::exception &e) {
        MessageDlg(u"予約データを読み込めませんでした。\r%1"_s.arg(QString::fromUtf8(e.what())), MsgDlgType::Error,
                   mbOK);
    }
}
