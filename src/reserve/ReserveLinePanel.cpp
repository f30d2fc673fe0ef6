/*
 * Builds the lower half of the scheduled-entry page: a bar of line actions, a total and a print
 * button over a grid that is bound, through MeisaiCltSrc, to the book's shared journal lines.
 * AttachJournal sets those shared lines up for the card's kind and hooks totals, reloads and lock
 * checks back into this panel. DetachJournal clears the hooks, filters and modes again.
 * ReloadLines, SaveLines and InsertLine do nothing until AttachJournal has set m_attached. Most
 * actions end with linesChanged, so the page can call UpdateActions and refresh its own buttons.
 */
#include "reserve/ReserveLinePanel.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "chooser/FrameSelecter.h"
#include "controls/FrameBtn.h"
#include "controls/MyDBGrid.h"
#include "controls/MyDBNavigator.h"
#include "controls/ShapeBtn.h"
#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/DataUtils.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiDefaults.h"
#include "engine/MeisaiSave.h"
#include "engine/ReserveCard.h"
#include "engine/Utils.h"
#include "journal/DeruLineMenu.h"
#include "journal/MeisaiGrid.h"
#include "pagekit/PageLook.h"
#include "platform/db/Abort.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"
#include "printing/ExcelExport.h"
#include "printing/ReportGrid.h"
#include "printing/ReportPreView.h"
#include "printing/ReportPrint.h"
#include "reserve/ReservePageParts.h"

using namespace Qt::StringLiterals;
using ReservePageParts::shapeButton;
using ReservePageParts::showFailure;

TReserveLinePanel::TReserveLinePanel(const TBook &book, TReserveCardState &state, TReserveCardClt *card,
                                     TFrameSelecter *selecter, const TPagePalette &colours, QWidget *parent)
    : QWidget(parent), m_book(book), m_state(state), m_card(card), m_selecter(selecter)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *listBar = new QHBoxLayout;
    listBar->addWidget(new QLabel(u"予約リスト"_s, this));
    ShpBtnMakeList = shapeButton(u"ShpBtnMakeList"_s, u"再生成"_s, this);
    ShpBtnMakeList->setToolTip(u"保存されたデータは変更されませんので、一度削除してください。"_s);
    listBar->addWidget(ShpBtnMakeList);
    TlBarDBNav = new QToolBar(this);
    TlBarDBNav->setObjectName(u"TlBarDBNav"_s);
    TlBarDBNav->setToolButtonStyle(Qt::ToolButtonTextOnly);
    DataSetApplyUpdates1 = TlBarDBNav->addAction(u"保存"_s);
    DataSetPost1 = TlBarDBNav->addAction(u"登録"_s);
    DataSetInsert1 = TlBarDBNav->addAction(u"追加"_s);
    DataSetDelete1 = TlBarDBNav->addAction(u"削除"_s);
    DataSetCancel1 = TlBarDBNav->addAction(u"取消"_s);
    DataSetUndo1 = TlBarDBNav->addAction(u"元に戻す"_s);
    DataSetCancelUpdates1 = TlBarDBNav->addAction(u"全取消"_s);
    listBar->addWidget(TlBarDBNav);
    listBar->addWidget(new QLabel(u"合計"_s, this));
    BvLbGoukei = new QLabel(this);
    BvLbGoukei->setObjectName(u"BvLbGoukei"_s);
    BvLbGoukei->setMinimumWidth(100);
    BvLbGoukei->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    listBar->addWidget(BvLbGoukei);
    LbPending = new QLabel(u"未保存の明細があります"_s, this);
    LbPending->setObjectName(u"LbPending"_s);
    LbPending->setStyleSheet(u"color: #C00000;"_s);
    LbPending->hide();
    listBar->addWidget(LbPending);
    listBar->addStretch();
    // 印刷 prints the card's lines as a report or writes them to a workbook.
    FrBtnPrint = new TFrameBtn(this);
    FrBtnPrint->setObjectName(u"FrBtnPrint"_s);
    FrBtnPrint->setText(u"印刷"_s);
    auto *printMenu = new QMenu(FrBtnPrint);
    MenuPrintMeisei = printMenu->addAction(u"明細を印刷"_s);
    MenuPrintMeisei->setObjectName(u"MenuPrintMeisei"_s);
    MenuPrintMeiseiExcel = printMenu->addAction(u"明細をエクセルへ"_s);
    MenuPrintMeiseiExcel->setObjectName(u"MenuPrintMeiseiExcel"_s);
    // The menu pops up under the button: mapToGlobal(QPoint(0, height)) turns the button's
    // bottom-left corner into screen coordinates.
    connect(FrBtnPrint, &QAbstractButton::clicked, this,
            [this, printMenu] { printMenu->popup(FrBtnPrint->mapToGlobal(QPoint(0, FrBtnPrint->height()))); });
    listBar->addWidget(FrBtnPrint);
    DBNavigator = new TMyDBNavigator(this);
    DBNavigator->setObjectName(u"DBNavigator"_s);
    listBar->addWidget(DBNavigator);
    outer->addLayout(listBar);
    auto *note = new QLabel(u"※下記の明細は家計簿データそのものです。ここで消すとデータも消えます。"
                            "期日が来るまでは「予約」状態となり通常は表示しません。"_s,
                            this);
    note->setWordWrap(true);
    outer->addWidget(note);

    MeisaiCltSrc = new DataSource(this);
    MyDbGridMeisai = new TMeisaiGrid(this);
    MyDbGridMeisai->setObjectName(u"MyDbGridMeisai"_s);
    MyDbGridMeisai->setOptions(DBGridOption::dgEditing | DBGridOption::dgTitles | DBGridOption::dgIndicator
                               | DBGridOption::dgColumnResize | DBGridOption::dgColLines | DBGridOption::dgRowLines
                               | DBGridOption::dgTabs);
    MyDbGridMeisai->setFixedColor(colours.reserveLineHeader);
    // The filter lets eventFilter switch row multi-selection off again at a key release.
    MyDbGridMeisai->installEventFilter(this);
    // gridKeyDown returns true for the keys it handles itself (Enter outside a cell editor, and
    // Alt), and false for the rest.
    MyDbGridMeisai->onKeyDown = [this](QKeyEvent *e) { return gridKeyDown(e); };
    // Enter inside an open cell editor comes here rather than through gridKeyDown, which returns
    // false in editor mode.
    MyDbGridMeisai->onEditorEnter = [this] { GoToNextLine(); };
    // A cell being typed is a change 保存 and 登録 take in first: they are
    // there to be clicked while it is open.
    MyDbGridMeisai->onEditorOpenOrClose = [this] { emit linesChanged(); };
    // Typing into an open but empty list starts a line; InsertLine still refuses it while no saved
    // card is shown.
    MyDbGridMeisai->onTypeIntoEmpty = [this] {
        if (lines() && lines()->isActive() && lines()->isEmpty())
            InsertLine();
    };
    outer->addWidget(MyDbGridMeisai, 2);
    DBNavigator->setDataSource(MeisaiCltSrc);
    // A pending edit the journal refuses keeps the line where it is.
    DBNavigator->beforeMove = [this] {
        MyDbGridMeisai->postEditor();
        return !MyDbGridMeisai->editorRefused();
    };

    TLineMenuHost host;
    host.book = m_book;
    host.grid = MyDbGridMeisai;
    host.source = MeisaiCltSrc;
    host.navigator = TlBarDBNav;
    host.insertBefore = DataSetUndo1;
    // The line menu gets the lines only while attached and while a saved card is shown; for a new
    // card (CardNo 0) or none (-1) it gets nullptr.
    host.lines = [this]() -> TMeisaiClientDataSet * { return m_attached && m_state.CardNo > 0 ? lines() : nullptr; };
    host.totals = [this] { ShowTotal(); };
    host.namedShift = true;
    host.pasteTarget = [this] {
        // Pasted lines keep the card's kind rules; a read-only column (the
        // category and the counterpart) is pasted too, only hidden ones are not.
        TPasteTarget target;
        target.pageKind = m_state.cardKind();
        // Layout 1 matches the CltLayoutKind that AttachJournal gives the lines.
        target.layoutKind = 1;
        target.categoryCounterpart = true;
        for (int i = 0; i < MyDbGridMeisai->columnCount(); ++i) {
            const TMyDBGridColumn c = MyDbGridMeisai->column(i);
            // Columns without a field are left out. A column counts as hidden when its own visible
            // flag is off or when the grid hides it.
            if (!c.fieldName.isEmpty())
                target.columns << TPasteColumn{c.fieldName, c.visible && !MyDbGridMeisai->isColumnHidden(i)};
        }
        return target;
    };
    LineMenu = new TDeruLineMenu(this, host);
    LineMenu->BtnEdit->setObjectName(u"FrBtnMenu"_s);
    LineMenu->BtnEdit->setText(u"Menu"_s);

    connect(DataSetApplyUpdates1, &QAction::triggered, this, [this] {
        MyDbGridMeisai->postEditor();
        if (!MyDbGridMeisai->editorRefused())
            SaveLines();
    });
    connect(DataSetPost1, &QAction::triggered, this, [this] {
        MyDbGridMeisai->postEditor();
        if (MyDbGridMeisai->editorRefused())
            return;
        TMeisaiClientDataSet *m = lines();
        try {
            if (m && m->isEditing())
                m->post();
        } catch (const EAbort &) {
            // The line's own refusal was shown; the line stays in edit.
        } catch (const std::exception &e) {
            showFailure(u"明細を登録できませんでした。"_s, e);
        }
        // Emitted after a failure too, so the buttons show the line still being edited.
        emit linesChanged();
    });
    connect(DataSetInsert1, &QAction::triggered, this, &TReserveLinePanel::InsertLine);
    connect(DataSetCancel1, &QAction::triggered, this, [this] {
        if (TMeisaiClientDataSet *m = lines(); m && m->isEditing())
            m->cancel();
        emit linesChanged();
    });
    connect(DataSetDelete1, &QAction::triggered, this, &TReserveLinePanel::DeleteLines);
    connect(DataSetUndo1, &QAction::triggered, this, &TReserveLinePanel::UndoLine);
    connect(DataSetCancelUpdates1, &QAction::triggered, this, &TReserveLinePanel::CancelLines);
    // Changes to both the data and the state of the source reach the page as one signal.
    connect(MeisaiCltSrc, &DataSource::dataChange, this, [this] { emit linesChanged(); });
    connect(MeisaiCltSrc, &DataSource::stateChange, this, [this] { emit linesChanged(); });
}

void TReserveLinePanel::AttachJournal()
{
    // With no book open, m_attached stays false and the panel's line actions stay inert.
    TMeisaiClientDataSet *m = lines();
    if (!m)
        return;
    m_attached = true;
    // The lines are shared with the journal pages, so each setting below marks them as lines of a
    // scheduled card of this kind; DetachJournal sets kind, origin and style back to None.
    m->ResetEntryState();
    m->SetSyuSiIdo(m_state.cardKind());
    m->SetOrigin(TFrameKind::Reserve);
    m->SetDataStyle(TInputMode::Scheduled);
    m->CltLayoutKind = 1;
    m->SetAmountField(m->findField(u"KINGAKU"_s));
    TMeisaiHooks hooks;
    // The total follows the engine's sums, a finished transaction reloads the card's lines, and
    // the grid turns read-only on a locked line. m_journalHooks keeps the attachment so
    // DetachJournal can drop it.
    hooks.OnNeedCalcSum = [this](DataSet &) { ShowTotal(); };
    hooks.OnAfterNoTransaction = [this](DataSet &) { ReloadLines(); };
    hooks.OnAfterScrolled = [this](DataSet &) {
        TMeisaiClientDataSet *lines = m_book.data->MeisaiClt;
        MyDbGridMeisai->setReadOnly(lines->isActive() && !lines->isEmpty() && lines->IsLockedRecord());
    };
    m_journalHooks = m->AttachHooks(std::move(hooks));
    MeisaiCltSrc->setDataSet(m);
    MyDbGridMeisai->setDataSource(MeisaiCltSrc);
}

void TReserveLinePanel::DetachJournal()
{
    m_attached = false;
    // The grid and the source let go of the lines before the lines close, and the card's choice
    // list is closed too.
    MyDbGridMeisai->setDataSource(nullptr);
    MeisaiCltSrc->setDataSet(nullptr);
    m_selecter->CloseList();
    TMeisaiClientDataSet *m = lines();
    if (!m)
        return;
    // cancelUpdates drops unsaved changes before the close, so whatever SaveLines has not saved by
    // now is lost.
    if (m->isActive()) {
        m->cancelUpdates();
        m->close();
    }
    // Filter, index and query are cleared so the next user of the shared lines starts from none.
    m->setFilter(QString());
    m->setFiltered(false);
    m->setIndexFieldNames(QString());
    m->setCommandText(QString());
    m_journalHooks.Detach();
    m->SetDataStyle(TInputMode::None);
    m->SetSyuSiIdo(TFrameKind::None);
    m->SetOrigin(TFrameKind::None);
    m->SetAmountField(nullptr);
}

void TReserveLinePanel::SetColumns(const QString &himokuCaption, const QString &aiteCaption)
{
    // The category edit shows KASICODE on income cards, KARICODE otherwise.
    QList<TMyDBGridColumn> cols;
    auto col = [](const QString &field, const QString &caption, int width) {
        TMyDBGridColumn c;
        c.fieldName = field;
        c.caption = caption;
        c.width = width;
        return c;
    };
    const bool income = m_state.cardKind() == TFrameKind::Income;
    const QString himokuField = income ? u"KASICODE"_s : u"KARICODE"_s;
    // The counterpart column takes the other code field. Both columns are read-only because
    // setNewLineCodes fills them from the card.
    const QString aiteField = income ? u"KARICODE"_s : u"KASICODE"_s;
    TMyDBGridColumn himoku = col(himokuField, himokuCaption, 100);
    TMyDBGridColumn aite = col(aiteField, aiteCaption, 100);
    himoku.readOnly = aite.readOnly = true;
    himoku.alignment = aite.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    himoku.color = aite.color = QColor(0xF7, 0xF2, 0xF2);
    TMyDBGridColumn reserved = col(u"RESERVED"_s, u"予約"_s, 50);
    reserved.pickList = {u"未"_s, u"済"_s};
    // RECDATE is the column InsertLine looks for to put the cursor on a new line.
    cols << col(u"RECDATE"_s, u"日付"_s, 90) << himoku << aite << col(u"HinmeiName"_s, u"品名"_s, 110)
         << col(u"ShopName"_s, u"店名"_s, 100) << col(u"KINGAKU"_s, u"金額"_s, 80)
         << col(u"PersonName"_s, u"使用者"_s, 70) << col(u"ZEIATUKAI"_s, u"税扱い"_s, 60) << reserved;
    MyDbGridMeisai->setColumns(cols);
}

bool TReserveLinePanel::LinesChanged() const
{
    // False when no book is open or the lines are closed.
    TMeisaiClientDataSet *m = lines();
    // A cell being typed is a change too: another card or tab saves it first.
    return m && m->isActive() && (m->isEditing() || m->changeCount() > 0 || MyDbGridMeisai->editorMode());
}

void TReserveLinePanel::ReloadLines()
{
    TMeisaiClientDataSet *m = lines();
    // Before attachment nothing happens, so the page's first reload must come after AttachJournal.
    if (!m || !m_attached)
        return;
    // Reloading discards unsaved changes.
    if (m->isActive())
        m->cancelUpdates();
    m->close();
    // For a new card (0) or none (-1) the lines stay closed with receipt 0 and an empty total.
    if (m_state.CardNo <= 0) {
        m->CltReceiptNo = 0;
        BvLbGoukei->clear();
        emit linesChanged();
        return;
    }
    // For example, CardNo 57 gives WHERE (RECEIPTNO = 57), sorted by date and then line number.
    m->setCommandText(u"SELECT *\nFROM \"Master.db\" D\nWHERE (RECEIPTNO = %1)\nORDER BY RECDATE,GYONO"_s.arg(m_state.CardNo));
    m->CltReceiptNo = m_state.CardNo;
    m->CltLookupNo = -1;
    // The card's codes are set as the defaults for new lines before the lines open.
    setNewLineCodes();
    m->open();
    PrepareMeisaiLines(*m_book.data);
    // The client index keeps the same order as the query. Save and cancel set it again too.
    m->setIndexFieldNames(u"RECDATE;GYONO"_s);
    m->first();
    ShowTotal();
    emit linesChanged();
}

// True when there is nothing to save (no lines, closed, not attached, or no changes once posted).
// False on a refused edit or a failure. Otherwise ApplyMeisaiUpdates' result.
bool TReserveLinePanel::SaveLines()
{
    TMeisaiClientDataSet *m = lines();
    if (!m || !m->isActive() || !m_attached)
        return true;
    // Text still in the grid's editor is part of the edit: it goes in, or the
    // save stops on its refusal.
    MyDbGridMeisai->postEditor();
    if (MyDbGridMeisai->editorRefused())
        return false;
    m->ClearSavePoint();
    bool saved = false;
    try {
        if (m->isEditing())
            m->post();
        // A line in edit is posted first so that it counts. With zero changes the method returns
        // without linesChanged.
        if (m->changeCount() == 0)
            return true;
        saved = ApplyMeisaiUpdates(m_book);
    } catch (const EAbort &) {
        // A refusal that was shown to the user already.
        return false;
    } catch (const std::exception &e) {
        showFailure(u"予約の明細を保存できませんでした。"_s, e);
        return false;
    }
    // The index and the total are refreshed only after a successful apply.
    if (saved) {
        m->setIndexFieldNames(u"RECDATE;GYONO"_s);
        ShowTotal();
    }
    emit linesChanged();
    return saved;
}

void TReserveLinePanel::CancelLines()
{
    TMeisaiClientDataSet *m = lines();
    if (!m || !m->isActive())
        return;
    // The line in edit goes first, then every unsaved change, and the lines are then prepared as
    // after an open.
    if (m->isEditing())
        m->cancel();
    m->ClearSavePoint();
    m->cancelUpdates();
    PrepareMeisaiLines(*m_book.data);
    m->setIndexFieldNames(u"RECDATE;GYONO"_s);
    ShowTotal();
    emit linesChanged();
}

TMeisaiClientDataSet *TReserveLinePanel::lines() const
{
    return ReservePageParts::lines(m_book);
}

void TReserveLinePanel::setNewLineCodes()
{
    TMeisaiClientDataSet *m = lines();
    if (!m)
        return;
    m->CltHimokuCODE = -1;
    m->CltRecAiteCODE = -1;
    m->CltZeiAtukai = TTaxTreatment::NotTaxed;
    // With no card row, new lines keep codes of -1 and NotTaxed.
    if (!m_card || !m_card->isActive() || m_card->isEmpty())
        return;
    // A line typed under the card books what the card books: its category
    // and account cannot be typed in the list (the columns are read-only).
    const auto code = [this](const char *name) {
        // A card code of 0 or less becomes -1. For example, a KARICODE of 0 gives -1 and 12 stays
        // 12.
        const int c = m_card->fieldByName(QLatin1String(name))->asInteger();
        return c > 0 ? c : -1;
    };
    // The same swap as SetColumns: on an income card the category is KASICODE.
    const bool income = m_state.cardKind() == TFrameKind::Income;
    m->CltHimokuCODE = code(income ? "KASICODE" : "KARICODE");
    m->CltRecAiteCODE = code(income ? "KARICODE" : "KASICODE");
    m->CltZeiAtukai = taxTreatmentOf(m_card->fieldByName(u"ZEIATUKAI"_s)->asInteger());
}

void TReserveLinePanel::InsertLine()
{
    TMeisaiClientDataSet *m = lines();
    // A line is added only to open, attached lines of a saved card.
    if (!m || !m->isActive() || !m_attached || m_state.CardNo <= 0)
        return;
    MyDbGridMeisai->postEditor();
    if (MyDbGridMeisai->editorRefused())
        return;
    try {
        // A pending line is posted first; if it is refused with EAbort, it stays current.
        m->checkBrowseMode();
        setNewLineCodes();
        // The new line goes at the end of the lines.
        m->last();
        m->append();
    } catch (const EAbort &) {
        // The pending line's own refusal was shown; it stays current.
        return;
    } catch (const std::exception &e) {
        showFailure(u"明細を追加できませんでした。"_s, e);
        return;
    }
    MyDbGridMeisai->setFocus();
    // The cursor goes to the RECDATE cell of the current row (row 0 without a valid index), so
    // typing starts with the date.
    for (int i = 0; i < MyDbGridMeisai->columnCount(); ++i)
        if (MyDbGridMeisai->column(i).fieldName == u"RECDATE") {
            const QModelIndex index = MyDbGridMeisai->currentIndex();
            MyDbGridMeisai->setCurrentIndex(MyDbGridMeisai->model()->index(index.isValid() ? index.row() : 0, i));
            break;
        }
    emit linesChanged();
}

void TReserveLinePanel::DeleteLines()
{
    TMeisaiClientDataSet *m = lines();
    // Nothing happens on empty lines or a read-only grid (a locked line, see OnAfterScrolled).
    if (!m || !m->isActive() || m->isEmpty() || MyDbGridMeisai->readOnly())
        return;
    try {
        // With no selected rows the current line is removed unless it is locked. With selected
        // rows they are cut after a Yes.
        if (MyDbGridMeisai->selectedCount() == 0) {
            if (!m->IsLockedRecord())
                m->remove();
        } else {
            if (MessageDlg(u"選択中のレコードをすべて削除してよろしいですか？"_s, MsgDlgType::Information, mbYesNo)
                != mrYes)
                return;
            // Cut: the lines go to the line clipboard, so they can be pasted back.
            LineMenu->CopyLines(true);
        }
    } catch (const EAbort &) {
        // The refusal was shown.
    } catch (const std::exception &e) {
        showFailure(u"明細を削除できませんでした。"_s, e);
    }
    // The total and the signal follow even after a refusal or a cancelled question.
    ShowTotal();
    emit linesChanged();
}

void TReserveLinePanel::UndoLine()
{
    TMeisaiClientDataSet *m = lines();
    if (!m || !m->isActive())
        return;
    m->undoLastChange(true);
    ShowTotal();
    emit linesChanged();
}

void TReserveLinePanel::GoToNextLine()
{
    TMeisaiClientDataSet *m = lines();
    if (!m || !m->isActive() || m->isEmpty())
        return;
    // The line is posted before the move, so a refusal keeps it current and in edit.
    try {
        if (m->isEditing())
            m->post();
        m->next();
    } catch (const EAbort &) {
        // The line's refusal was shown; it stays in edit.
    } catch (const std::exception &e) {
        showFailure(u"明細を登録できませんでした。"_s, e);
    }
    emit linesChanged();
}

bool TReserveLinePanel::gridKeyDown(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // An open cell editor gets Enter itself and reaches GoToNextLine through onEditorEnter.
        if (MyDbGridMeisai->editorMode())
            return false;
        GoToNextLine();
        return true;
    }
    // Alt narrows the card's choice list to the line's cell, as the journal
    // pages' lists do; the page knows whether a list is shown for the card.
    if (key == Qt::Key_Alt) {
        // Auto-repeat is ignored, so holding Alt sends once. Alt is consumed either way.
        if (!event->isAutoRepeat())
            emit assistKeyPressed(MyDbGridMeisai->currentCellText());
        return true;
    }
    // Shift or Ctrl lets rows be selected, as for a cut or delete of several.
    if (key == Qt::Key_Shift || key == Qt::Key_Control)
        MyDbGridMeisai->setOptions(MyDbGridMeisai->options() | DBGridOption::dgMultiSelect);
    return false;
}

void TReserveLinePanel::PrintLines(const QString &cardName)
{
    const auto ready = [this] {
        // Printing goes ahead only when the grid's model has rows.
        return HasRowsToPrint(MyDbGridMeisai->model() && MyDbGridMeisai->model()->rowCount() != 0);
    };
    PrintReport(m_book.reg, *m_book.caches, this, lpReserve, ready, [this, &cardName](TFormLrpPreView &preview) {
        const TListPrint list = ListPrintOf(*MyDbGridMeisai);
        // The titles are set only when a report was built.
        if (TFrameAutoLightRep *report = preview.BuildGridReport(list)) {
            report->ItTitle->SetText(u"自動記帳: "_s + cardName);
            report->ItBottomTitle->SetText(cardName);
            report->ItSubTitle->SetText(u"予約"_s);
            report->ItNenGetudo->SetText(QString());
            // The period line carries the bar's total text, for example "合計金額 : " followed by the
            // label.
            report->ItKikan->SetText(u"合計金額 : "_s + BvLbGoukei->text());
            report->ItKikan->Alignment = Qt::AlignRight;
        }
        // The lines stay still while their pages print.
        ExecReportPreview(preview, list);
    });
}

void TReserveLinePanel::ExportLines()
{
    TDBGridExcelExport ex;
    ex.DBGrid = MyDbGridMeisai;
    ex.SheetName = u"予約の明細"_s;
    RunExcelExport(ex, ex.SheetName, m_book.reg);
}

void TReserveLinePanel::ShowTotal()
{
    TMeisaiClientDataSet *m = lines();
    // Closed or missing lines show an empty total rather than zero.
    if (!m || !m->isActive()) {
        BvLbGoukei->clear();
        return;
    }
    BvLbGoukei->setText(KingakuToStr(SumMeisaiKingaku(*m)));
}

void TReserveLinePanel::UpdateActions()
{
    TMeisaiClientDataSet *m = lines();
    const bool open = m && m_attached && m->isActive();
    const bool typing = open && MyDbGridMeisai->editorMode();
    // An open cell editor counts as a change, so 保存 and 全取消 are enabled while typing. 元に戻す needs
    // counted changes only.
    const bool changes = open && (m->changeCount() > 0 || m->isEditing() || typing);
    DataSetApplyUpdates1->setEnabled(changes);
    DataSetCancelUpdates1->setEnabled(changes);
    // Lines not yet in the book say so (generated ones included).
    LbPending->setVisible(changes);
    DataSetPost1->setEnabled(open && (m->isEditing() || typing));
    DataSetCancel1->setEnabled(open && m->isEditing());
    // 追加 needs a saved card, as InsertLine does.
    DataSetInsert1->setEnabled(open && m_state.CardNo > 0);
    // 削除 is disabled on a locked line, matching the check in DeleteLines.
    DataSetDelete1->setEnabled(open && !m->isEmpty() && !m->IsLockedRecord());
    DataSetUndo1->setEnabled(open && m->changeCount() > 0);
}

bool TReserveLinePanel::eventFilter(QObject *watched, QEvent *event)
{
    // Selected rows keep multi-selection on so they can be cut or deleted. The event is always
    // passed on.
    if (watched == MyDbGridMeisai) {
        // Without a selected row the row selection goes off again at the key's release.
        if (event->type() == QEvent::KeyRelease && MyDbGridMeisai->selectedCount() == 0
            && MyDbGridMeisai->options().testFlag(DBGridOption::dgMultiSelect))
        {
            DBGridOptions options = MyDbGridMeisai->options();
            options.setFlag(DBGridOption::dgMultiSelect, false);
            MyDbGridMeisai->setOptions(options);
        }
    }
    return QWidget::eventFilter(watched, event);
}
