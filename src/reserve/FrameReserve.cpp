/*
 * Edits the scheduled-entry cards of one kind (income, expense or transfer), lists them as tabs,
 * and shows the lines generated from the shown card below them. The card data set m_card is shared
 * by the card editor and the line panel, and Shown, which holds the kind, the shown receipt number
 * and a Loading flag, is handed to both. Every switch of kind, tab or card goes through
 * CommitReservePage first, so a refused save keeps the user on the current card. m_tabChanging
 * mutes the tab bar's currentChanged handler while code rebuilds or moves the tabs.
 */
#include "reserve/FrameReserve.h"

#include <algorithm>

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "chooser/FrameSelecter.h"
#include "controls/ShapeBtn.h"
#include "dialogs/FormCalender.h"
#include "dialogs/ModalForm.h"
#include "engine/BookData.h"
#include "engine/DatModSql.h"
#include "engine/Holidays.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiDefaults.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/ReserveCard.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "journal/MeisaiGrid.h"
#include "platform/db/Abort.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/ui/Dialogs.h"
#include "reserve/ReserveCardEditor.h"
#include "reserve/ReserveLinePanel.h"
#include "reserve/ReservePageParts.h"

using namespace Qt::StringLiterals;
using ReservePageParts::shapeButton;
using ReservePageParts::showFailure;

namespace {

using ReservePageParts::lines;

// The position of each caption is its kind minus one: the combo's index plus one gives the kind,
// and a kind minus one gives the index.
const char *const CardCaptionTexts[] = {" 収 入", " 支 出", " 振 替"};

} // namespace

TFrameReserve::TFrameReserve(const TPageContext &context, QWidget *parent)
    : QFrame(parent)
    , m_context(context)
{
    setObjectName(u"FrameReserve"_s);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, m_context.look.palette.reserveBackground);
    setPalette(pal);
    // Without book data there is no card data set, and every card action checks m_card before it
    // touches it.
    if (m_context.book.data)
        m_card = std::make_unique<TReserveCardClt>(m_context.book.db());
    buildControls();
}

TFrameReserve::~TFrameReserve()
{
    // The callback captures this frame and reaches the card editor. Clearing it here stops the
    // selector, which is destroyed later as a child, from calling into a frame that is half
    // destroyed.
    if (FrSelecter)
        FrSelecter->OnChoose = nullptr;
    if (LinePanel && LinePanel->IsAttached())
        LinePanel->DetachJournal();
}

// ---- building ---------------------------------------------------------------------

// The card list (the kind and the tabs) is the page's own; the card editor
// with the selector beside it, and the lines under them, are panels of their
// own, made in this order so that the focus walks through them top to bottom.
void TFrameReserve::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    auto *top = new QHBoxLayout;
    auto *title = new QLabel(u"予約カード"_s, this);
    top->addWidget(title);
    CmbBoxSyusiIdo = new QComboBox(this);
    CmbBoxSyusiIdo->setObjectName(u"CmbBoxSyusiIdo"_s);
    for (const char *t : CardCaptionTexts)
        CmbBoxSyusiIdo->addItem(QString::fromUtf8(t));
    // With no kind chosen, the first RefreshPage picks the kind held in Shown.
    CmbBoxSyusiIdo->setCurrentIndex(-1);
    top->addWidget(CmbBoxSyusiIdo);
    SpBtnNew = shapeButton(u"SpBtnNew"_s, u"新規カード"_s, this, 90);
    SpBtnDeleteCard = shapeButton(u"SpBtnDeleteCard"_s, u"カードを削除"_s, this, 100);
    ShpBtnAll = shapeButton(u"ShpBtnAll"_s, u"全部表示"_s, this);
    // The group index with all-up allowed makes the button a toggle, and FillCardTabs reads down()
    // to decide whether hidden cards get a tab.
    ShpBtnAll->setGroupIndex(1);
    ShpBtnAll->setAllowAllUp(true);
    FrameBtn1 = shapeButton(u"FrameBtn1"_s, u"休日設定"_s, this);
    for (TShapeBtn *b : {SpBtnNew, SpBtnDeleteCard, ShpBtnAll, FrameBtn1})
        top->addWidget(b);
    top->addStretch();
    outer->addLayout(top);

    CTabCnt = new QTabBar(this);
    CTabCnt->setObjectName(u"CTabCnt"_s);
    CTabCnt->setExpanding(false);
    outer->addWidget(CTabCnt);

    auto *middle = new QHBoxLayout;
    CardEditor = new TReserveCardEditor(m_context.book, Shown, m_card.get(), this);
    middle->addWidget(CardEditor, 3);

    FrSelecter = new TFrameSelecter(m_context, this);
    FrSelecter->setObjectName(u"FrSelecter"_s);
    // The card takes one value per field: no write modes and no 一括.
    FrSelecter->SetWriteMode(wmChange);
    // The container of the write-mode radio group is hidden by way of its first button, because
    // the card takes one value per field.
    if (QAbstractButton *b = FrSelecter->RGKakiKata->button(0))
        b->parentWidget()->hide();
    FrSelecter->SpBtnAll->hide();
    FrSelecter->BvlLbTitle->show();
    // Only the code and the name of a choice matter to the card; the other arguments are ignored.
    FrSelecter->OnChoose = [this](TFrameSelecter *, int code, Qt::KeyboardModifiers, int, bool, int, const QDate &,
                                  const QString &name) { CardEditor->ChooseFromSelector(code, name); };
    middle->addWidget(FrSelecter, 2);
    outer->addLayout(middle, 3);

    // The editor gets the selector only after both exist.
    CardEditor->SetSelecter(FrSelecter);

    LinePanel = new TReserveLinePanel(m_context.book, Shown, m_card.get(), FrSelecter, m_context.look.palette, this);
    outer->addWidget(LinePanel, 2);

    // ---- wiring ----
    connect(CmbBoxSyusiIdo, &QComboBox::activated, this, [this](int index) { SelectCardKind(index + 1); });
    // Toggling show-all re-selects the same kind so that the tabs are rebuilt with or without the
    // hidden cards.
    connect(ShpBtnAll, &QAbstractButton::clicked, this, [this] { SelectCardKind(Shown.CardKind); });
    connect(SpBtnNew, &QAbstractButton::clicked, this, &TFrameReserve::NewCard);
    connect(SpBtnDeleteCard, &QAbstractButton::clicked, this, &TFrameReserve::DeleteCard);
    connect(FrameBtn1, &QAbstractButton::clicked, this, [this] {
        if (!m_context.book.data)
            return;
        TFormCalender form(m_context.book.db(), *m_context.book.caches, this);
        form.SaveThrough(*m_context.book.data);
        ModalForms::exec(form);
    });
    // Tabs moved by code are ignored here. An index of -1 arrives when the last tab is removed.
    connect(CTabCnt, &QTabBar::currentChanged, this, [this](int index) {
        if (m_tabChanging || index < 0)
            return;
        LoadCard(CTabCnt->tabData(index).toInt());
    });
    connect(CardEditor->ShpBtnCardPost, &QAbstractButton::clicked, this, [this] { SaveCard(); });
    connect(CardEditor->ShpBtnCardCancel, &QAbstractButton::clicked, this, &TFrameReserve::CancelCard);
    connect(CardEditor, &TReserveCardEditor::cardEdited, this, [this] { updateActions(); });
    connect(LinePanel->ShpBtnMakeList, &QAbstractButton::clicked, this, [this] { MakeList(); });
    connect(LinePanel->MenuPrintMeisei, &QAction::triggered, this, [this] { PrintLines(); });
    connect(LinePanel->MenuPrintMeiseiExcel, &QAction::triggered, this, [this] { LinePanel->ExportLines(); });
    connect(LinePanel, &TReserveLinePanel::linesChanged, this, [this] { updateActions(); });
    // Alt in the grid narrows the card's list; with no list shown for the card
    // there is nothing to narrow.
    connect(LinePanel, &TReserveLinePanel::assistKeyPressed, this, [this](const QString &cellText) {
        // With no edit of the card's fields last used, the selector is showing no list to narrow.
        if (CardEditor->LastEdit())
            FrSelecter->ToggleAssist(cellText);
    });
    updateActions();
}

// ---- page interface ------------------------------------------------------------------

void TFrameReserve::InitPage()
{
    setProperty("helpContext", 10093);
    CardEditor->GBoxInfo->setProperty("helpContext", 10094);
    LinePanel->MyDbGridMeisai->setProperty("helpContext", 10095);
    if (TMyRegistryIniFile *reg = m_context.book.reg) {
        // The saved tile size is read, with the selector's current size as the fallback.
        const int width =
            reg->ReadOrWriteInteger(u"FrameReserve"_s, u"FrSelecterPanelWidth"_s, FrSelecter->GetPanelWidth());
        const int height =
            reg->ReadOrWriteInteger(u"FrameReserve"_s, u"FrSelecterPanelHeight"_s, FrSelecter->RowHeight);
        FrSelecter->SetPanelWidth(width);
        // A saved height is never allowed below the font height plus one, so each row still fits
        // its text.
        FrSelecter->SetRowHeight(std::max(height, FrSelecter->fontMetrics().height() + 1));
        // The header's plus and minus and its edge drag change the tiles; the
        // next start shows them as the user left them.
        FrSelecter->OnPanelSizeChange = [this, reg] {
            reg->WriteIntegerAndUpdate(u"FrameReserve"_s, u"FrSelecterPanelWidth"_s, FrSelecter->GetPanelWidth());
            reg->WriteIntegerAndUpdate(u"FrameReserve"_s, u"FrSelecterPanelHeight"_s, FrSelecter->RowHeight);
        };
    }
    m_initialised = true;
    RefreshPage();
}

void TFrameReserve::RefreshPage()
{
    m_context.look.applyCommonGridFont(LinePanel->MyDbGridMeisai);
    LinePanel->AttachJournal();
    // The kind comes from Shown only on the first refresh; after that the combo's current choice
    // is kept.
    if (CmbBoxSyusiIdo->currentIndex() < 0)
        CmbBoxSyusiIdo->setCurrentIndex(Shown.CardKind - 1);
    SelectCardKind(CmbBoxSyusiIdo->currentIndex() + 1);
}

bool TFrameReserve::LeavePage()
{
    // With the journal detached, nothing is pending on the page, so leaving needs no save.
    if (!LinePanel->IsAttached())
        return true;
    // A refused save keeps the page shown, and the journal stays attached.
    if (!CommitReservePage())
        return false;
    LinePanel->DetachJournal();
    return true;
}

bool TFrameReserve::CommitReservePage()
{
    try {
        // The card is saved before the lines, and only when it changed. SaveCard also saves the
        // lines, and after that LinesChanged should be false.
        if (CardChanged() && !SaveCard())
            return false;
        return LinePanel->SaveLines();
    } catch (const EAbort &) {
        // A refusal that was shown to the user already.
        return false;
    } catch (const std::exception &e) {
        showFailure(u"予約を保存できませんでした。"_s, e);
        return false;
    }
}

bool TFrameReserve::CardChanged() const
{
    return CardEditor->CardChanged();
}

bool TFrameReserve::LinesChanged() const
{
    return LinePanel->LinesChanged();
}

void TFrameReserve::applyKindLabels()
{
    CardEditor->ApplyKindLabels();
    LinePanel->SetColumns(CardEditor->LbHimoku->text(), CardEditor->LbAite->text());
}

void TFrameReserve::PrintLines()
{
    LinePanel->PrintLines(CardEditor->DBEditCardName->text());
}

void TFrameReserve::updateActions()
{
    // An active data set with no row counts as no card.
    const bool cardOpen = m_card && m_card->isActive() && !m_card->isEmpty();
    const bool cardChanged = CardChanged();
    CardEditor->ShpBtnCardPost->setEnabled(cardChanged);
    CardEditor->ShpBtnCardCancel->setEnabled(cardChanged);
    SpBtnDeleteCard->setEnabled(cardOpen);
    bool codes = false;
    if (cardOpen)
        codes = m_card->fieldByName(u"KARICODE"_s)->asInteger() > 0
            && m_card->fieldByName(u"KASICODE"_s)->asInteger() > 0;
    // A list is made only from a stored card that is unchanged, has a receipt number, and has both
    // codes set. MakeList checks the same things again.
    LinePanel->ShpBtnMakeList->setEnabled(cardOpen && !cardChanged && codes && Shown.CardNo > 0);
    LinePanel->UpdateActions();
}

// ---- kinds and tabs --------------------------------------------------------------------

void TFrameReserve::SelectCardKind(int kind)
{
    // Pending work is saved before the kind changes; if that is refused, the kind and tabs stay as
    // they are.
    if (!CommitReservePage())
        return;
    // Only kinds from Income to Transfer are taken; any other value is ignored.
    if (frameKindOf(kind) < TFrameKind::Income || frameKindOf(kind) > TFrameKind::Transfer)
        return;
    Shown.CardKind = kind;
    // The card number is reset so that FillCardTabs loads the first tab of the new kind.
    Shown.CardNo = 0;
    if (CmbBoxSyusiIdo->currentIndex() != kind - 1)
        CmbBoxSyusiIdo->setCurrentIndex(kind - 1);
    applyKindLabels();
    // Each kind reads its own book option section, so the option can differ between income,
    // expense and transfer.
    const char *optionSection = Shown.cardKind() == TFrameKind::Income    ? "Iri"
                                : Shown.cardKind() == TFrameKind::Expense ? "Deru"
                                                                          : "Kouza";
    TMyMemIniFile *bookIni = BookIniOf(m_context.book);
    // With no book ini file the option is off.
    Shown.UseSyusiHimoku =
        bookIni && bookIni->ReadOrWriteBool(QString::fromLatin1(optionSection), u"UseSyusiHimoku"_s, false);
    if (TMeisaiClientDataSet *m = lines(m_context.book))
        m->SetSyuSiIdo(Shown.cardKind());
    FillCardTabs();
}

void TFrameReserve::FillCardTabs(int selectReceiptNo)
{
    // Each removeTab would otherwise fire currentChanged and load a card for every tab removed.
    m_tabChanging = true;
    while (CTabCnt->count() > 0)
        CTabCnt->removeTab(0);
    int select = 0;
    if (m_context.book.isOpen()) {
        Statement st(m_context.book.db(),
                     u"SELECT NAME, RECEIPTNO, VISIBLE FROM ReserveList WHERE SYUSIIDO = ? AND RECKIND = ? "
                     "ORDER BY rowid"_s);
        st.bind(1, Shown.CardKind);
        st.bind(2, ReserveCardLive);
        while (st.next()) {
            // A NULL VISIBLE counts as visible.
            const bool visible = st.isNull(2) || st.intValue(2) != 0;
            if (!visible && !ShpBtnAll->down())
                continue;
            const int no = int(st.intValue(1));
            const int index = CTabCnt->addTab(st.textValue(0));
            CTabCnt->setTabData(index, no);
            // When no tab matches (for example 0 or -1), select stays 0 and the first tab is
            // loaded.
            if (no == selectReceiptNo)
                select = index;
        }
    }
    // A kind with no cards still gets one blank tab holding receipt 0, which LoadCard opens as a
    // new card.
    if (CTabCnt->count() == 0) {
        const int index = CTabCnt->addTab(QString());
        CTabCnt->setTabData(index, 0);
    }
    CTabCnt->setCurrentIndex(select);
    m_tabChanging = false;
    // The load is called directly because the tab signals were muted, and setCurrentIndex to an
    // unchanged index would emit nothing anyway.
    LoadCard(CTabCnt->tabData(select).toInt());
}

void TFrameReserve::NewCard()
{
    if (!CommitReservePage())
        return;
    // An unsaved new tab (receipt 0) is reused rather than adding a second one. If it is already
    // current, setCurrentIndex would not emit, so the card is loaded directly.
    for (int i = 0; i < CTabCnt->count(); ++i)
        if (CTabCnt->tabData(i).toInt() == 0) {
            if (CTabCnt->currentIndex() == i)
                LoadCard(0);
            else
                CTabCnt->setCurrentIndex(i);
            return;
        }
    // The new tab is added with the signals muted, so LoadCard(0) runs once, here.
    m_tabChanging = true;
    const int index = CTabCnt->addTab(QString());
    CTabCnt->setTabData(index, 0);
    CTabCnt->setCurrentIndex(index);
    m_tabChanging = false;
    LoadCard(0);
}

// ---- the card ---------------------------------------------------------------------------

void TFrameReserve::LoadCard(int receiptNo)
{
    if (!m_card || !m_context.book.isOpen())
        return;
    // Another card or tab: what is pending on the shown one is saved first;
    // when that is refused the shown card stays.
    if (!Shown.Loading && (CardChanged() || LinesChanged()) && Shown.CardNo != receiptNo) {
        const int shown = Shown.CardNo;
        if (!CommitReservePage()) {
            // The tab bar has already moved to the tab that was asked for, so it is moved back to
            // the shown card without loading anything.
            m_tabChanging = true;
            for (int i = 0; i < CTabCnt->count(); ++i)
                if (CTabCnt->tabData(i).toInt() == shown)
                    CTabCnt->setCurrentIndex(i);
            m_tabChanging = false;
            return;
        }
        // The save rebuilt the tabs: select the one asked for again.
        m_tabChanging = true;
        int index = -1;
        for (int i = 0; i < CTabCnt->count() && index < 0; ++i)
            if (CTabCnt->tabData(i).toInt() == receiptNo)
                index = i;
        // A tab that did not survive the rebuild, such as a blank new-card tab, is added back with
        // the number asked for.
        if (index < 0) {
            index = CTabCnt->addTab(QString());
            CTabCnt->setTabData(index, receiptNo);
        }
        CTabCnt->setCurrentIndex(index);
        m_tabChanging = false;
    }
    // Loading is set while the card opens and fills, so a LoadCard reached from that work skips
    // the pending-save check.
    Shown.Loading = true;
    Shown.CardNo = receiptNo;
    m_card->OpenCard(receiptNo);
    // A new card gets a generated name and empty codes, and its start and end month are both the
    // first day of the current month: any day in a month gives the 1st of that month.
    if (receiptNo == 0) {
        const QString name = NewReserveCardName(m_context.book.db());
        CTabCnt->setTabText(CTabCnt->currentIndex(), name);
        const QDate today = QDate::currentDate();
        const QDate month(today.year(), today.month(), 1);
        m_card->append();
        auto set = [this](const char *field, const QVariant &v) { m_card->fieldByName(QLatin1String(field))->setValue(v); };
        set("NAME", name);
        set("RECKIND", ReserveCardLive);
        set("HOLIDAYSHIFT", 0);
        set("POSTDATE", 0);
        set("VISIBLE", true);
        set("SHOPCODE", 0);
        set("HINMEICODE", 0);
        set("PERSONCODE", 0);
        set("KARICODE", 0);
        set("KASICODE", 0);
        set("STARTDATE", month);
        set("ENDDATE", month);
        set("MONTHLY", false);
        set("SYUSIIDO", Shown.CardKind);
        set("ZEIATUKAI", Shown.cardKind() == TFrameKind::Expense ? 1 : 0);
        for (int m = 1; m <= 12; ++m)
            set(qPrintable(u"M%1GAKU"_s.arg(m)), QVariant::fromValue(Currency()));
        set("KINGAKU", QVariant::fromValue(Currency()));
        // The appended row is posted into the data set only. The tab keeps receipt 0 until a save
        // sets RECEIPTNO.
        m_card->post();
    }
    // A new card shows no number.
    CardEditor->LbCardNo->setText(receiptNo > 0 ? u"No.%1"_s.arg(receiptNo) : QString());
    CardEditor->FillFields();
    Shown.Loading = false;
    LinePanel->ReloadLines();
    if (QLineEdit *edit = CardEditor->LastEdit())
        CardEditor->ShowCardList(edit);
    updateActions();
}

bool TFrameReserve::SaveCard()
{
    // Nothing to save counts as success, so callers go on with the switch.
    if (!m_card || !m_card->isActive() || m_card->isEmpty())
        return true;
    // What is still being typed goes into the card first, or the save stops on its refusal.
    if (!CardEditor->CommitTypedText())
        return false;
    if (m_card->isEditing())
        m_card->post();
    auto f = [this](const char *name) { return m_card->fieldByName(QLatin1String(name)); };
    // A card with nothing in it is not worth a row.
    if (f("KARICODE")->asInteger() < 1 && f("KASICODE")->asInteger() < 1 && CardEditor->DBEditHinmei->text().isEmpty()
        && CardEditor->DBEditShop->text().isEmpty() && CardEditor->DBEditPerson->text().isEmpty()) {
        m_card->cancelUpdates();
        return true;
    }
    QDate start, end;
    // CheckMonths leaves a date invalid when its text is refused, and each refusal is told on its
    // own.
    CardEditor->CheckMonths(start, end);
    if (!start.isValid()) {
        MessageDlg(u"開始年月が不正です。"_s, MsgDlgType::Error, mbOK);
        return false;
    }
    if (!end.isValid()) {
        MessageDlg(u"終了年月が不正です。"_s, MsgDlgType::Error, mbOK);
        return false;
    }
    // The card's lines are regenerated from the saved card: pending line
    // edits are saved first, not dropped.
    if (!LinePanel->SaveLines())
        return false;
    const int oldNo = Shown.CardNo;
    // A new card (number 0) counts as changed even with no counted changes. This is read before
    // StoreCard runs.
    const bool changed = m_card->changeCount() > 0 || oldNo == 0;
    try {
        CardEditor->StoreCard();
    } catch (const EAbort &) {
        // A refusal that was shown to the user already.
        return false;
    } catch (const std::exception &e) {
        showFailure(u"予約カードを保存できませんでした。"_s, e);
        return false;
    }
    // The number is read after the store, so a new card's freshly given number is the tab
    // selected. Loading skips the pending check while the tabs are rebuilt.
    const int no = f("RECEIPTNO")->asInteger();
    Shown.Loading = true;
    FillCardTabs(no);
    Shown.Loading = false;
    // The lines of the saved card are saved with it; a refusal of theirs was
    // told and leaves them marked unsaved under 保存.
    if (changed && MakeList() > 0)
        LinePanel->SaveLines();
    updateActions();
    return true;
}

void TFrameReserve::CancelCard()
{
    if (!m_card || !m_card->isActive())
        return;
    // Lines are saved first, because reloading the card reloads its lines.
    if (!LinePanel->SaveLines())
        return;
    const int no = Shown.CardNo;
    if (m_card->isEditing())
        m_card->cancel();
    m_card->cancelUpdates();
    Shown.Loading = true;
    // The card is reloaded from the book through the tabs. For a new card (0) no tab matches, so
    // the first tab is loaded.
    FillCardTabs(no);
    Shown.Loading = false;
}

void TFrameReserve::DeleteCard()
{
    if (!m_card || !m_card->isActive() || !m_context.book.data)
        return;
    if (!LinePanel->SaveLines())
        return;
    if (m_card->isEditing())
        m_card->post();
    // An empty card has no number, so it is only dropped.
    const int no = m_card->isEmpty() ? 0 : m_card->fieldByName(u"RECEIPTNO"_s)->asInteger();
    // Only a card that has a receipt number and a DATANO above 0 is marked deleted in its row; any
    // other card just drops its pending updates.
    if (no > 0 && m_card->fieldByName(u"DATANO"_s)->asInteger() > 0) {
        const int count =
            m_context.book.db().scalar(u"SELECT COUNT(*) FROM Master WHERE RECEIPTNO = ?"_s, {no}).toInt();
        // The user is asked only when rows in Master already carry this receipt number.
        if (count > 0
            && MessageDlg(u"すでに生成された家計簿データ（下の一覧）は削除されません。\rカード情報のみ削除していいいですか？"_s,
                          MsgDlgType::Information, mbOKCancel) == mrCancel)
            return;
        // The row stays so that the number is never given again; its lines stay too.
        try {
            // Pending edits are dropped first, so the only change applied is RECKIND.
            m_card->cancelUpdates();
            m_card->edit();
            m_card->fieldByName(u"RECKIND"_s)->setAsInteger(ReserveCardDeleted);
            m_card->post();
            // A nonzero result from applyUpdates is taken as failure, and the change is dropped.
            if (m_card->applyUpdates(0) > 0) {
                m_card->cancelUpdates();
                MessageDlg(u"予約カードを削除できませんでした。"_s, MsgDlgType::Error, mbOK);
                return;
            }
            m_context.book.noteChange();
            m_context.book.flush();
        } catch (const std::exception &e) {
            m_card->cancelUpdates();
            showFailure(u"予約カードを削除できませんでした。"_s, e);
            return;
        }
    } else {
        m_card->cancelUpdates();
    }
    // A number of -1 matches no tab, not even a blank new-card tab, so the tabs start from the
    // first one.
    Shown.CardNo = -1;
    Shown.Loading = true;
    FillCardTabs();
    Shown.Loading = false;
}

// ---- the lines --------------------------------------------------------------------------

int TFrameReserve::MakeList()
{
    TMeisaiClientDataSet *m = lines(m_context.book);
    // -1 means nothing was made: no lines data set, no stored card, or the card has unsaved
    // changes.
    if (!m || !m->isActive() || !m_card || !m_card->isActive() || m_card->isEmpty() || CardChanged())
        return -1;
    const TReserveCard card = ReadReserveCard(*m_card);
    if (card.KariCode < 1 || card.KasiCode < 1) {
        MessageDlg(u"費目と口座を指定してください。"_s, MsgDlgType::Information, mbOK);
        return -1;
    }
    HolidayTest test;
    int chosenYear = card.StartYear;
    const int answer = m_context.book.sql
                           ? m_context.book.sql->CheckHolidayYears(card.StartYear, card.EndYear, false, chosenYear)
                           : int(mrOk);
    // A Yes answer opens the holiday calendar for the card's years, at the year the check chose,
    // and no lines are made; the user runs the list again afterwards.
    if (answer == mrYes) {
        TFormCalender form(m_context.book.db(), *m_context.book.caches, this);
        form.SaveThrough(*m_context.book.data);
        form.FirstYear = card.StartYear;
        form.LastYear = card.EndYear;
        form.ShowYear = chosenYear;
        ModalForms::exec(form);
        return -1;
    }
    if (answer == mrCancel)
        return -1;
    // Ignore generates without the holiday table, using a default HolidayTest. With no SQL module
    // the answer is Ok, so the table is used.
    if (answer != mrIgnore)
        test = TableHolidayTest(m_context.book.db());
    WaitCursor wait;
    // Lines are generated up to the current date and against the book's lock date; the count
    // returned is what SaveCard checks before saving the lines.
    const int added = GenerateReserveLines(m_context.book.data, *m, card, QDate::currentDate(),
                                           m_context.book.values->CurLockDate, test);
    // The lines data set is moved to its first row before the total is shown.
    m->first();
    LinePanel->ShowTotal();
    updateActions();
    return added;
}
