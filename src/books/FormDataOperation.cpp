/*
 * A borderless panel laid over the owner's window, with a bar of checkable page buttons and a
 * stack of four pages: journal, master tables, choice lists and SQL. Every page change goes
 * through ShowOperationPage. It runs each page's CloseQuery, flushes the book, then sets up and
 * queries the chosen page. The idle hook re-runs the queries that pages have flagged, but only
 * while the database is not working. Closing runs CloseQueries, and the destructor also flushes
 * the book. The static helpers are shared by the pages: confirmations, error text, header
 * captions, cell colours, category combos and LIKE escaping.
 */
#include "books/FormDataOperation.h"

#include <QBrush>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QPalette>
#include <QStackedWidget>
#include <QTableView>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "books/DataOpJournalPage.h"
#include "books/DataOpListPage.h"
#include "books/DataOpMasterPage.h"
#include "books/DataOpSqlPage.h"
#include "controls/ListCombos.h"
#include "engine/BookData.h"
#include "engine/DatModSql.h"
#include "engine/HimokuCache.h"
#include "engine/JournalRules.h"
#include "engine/Vocabulary.h"
#include "platform/db/Abort.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IdleHook.h"

using namespace Qt::StringLiterals;

namespace {

QPushButton *pageButton(const QString &caption, QWidget *parent)
{
    // The buttons are checkable so that the exclusive QButtonGroup keeps exactly one page button
    // down.
    auto *b = new QPushButton(caption, parent);
    b->setCheckable(true);
    b->setMinimumHeight(30);
    return b;
}

} // namespace

TFormDataOperation::TFormDataOperation(const TBook &book, TBookOpener *books, QWidget *owner)
    : QWidget(owner ? owner->window() : nullptr), m_book(book), m_books(books)
{
    setObjectName(u"FormDataOperation"_s);
    setWindowTitle(u"データ操作"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    // m_host is null when there is no owner. The panel then neither follows resizes nor fits
    // itself to a window.
    m_host = parentWidget();

    auto *v = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    PageButtons = new QButtonGroup(this);
    FrBtnMaster = pageButton(u"家計簿データ編集"_s, this);
    FrBtnHinmei = pageButton(u"品名テーブル編集"_s, this);
    FrBtnShop = pageButton(u"店名テーブル編集"_s, this);
    FrBtnPerson = pageButton(u"使用者テーブル編集"_s, this);
    FrBtnHinmeiList = pageButton(u"品名選択肢編集"_s, this);
    FrBtnShopList = pageButton(u"店名選択肢編集"_s, this);
    FrBtnSQL = pageButton(u"SQL"_s, this);
    // Only these seven buttons join the group. 操作終了 and 印刷 stay outside it, so pressing them never
    // moves the page selection.
    for (QPushButton *b : {FrBtnMaster, FrBtnHinmei, FrBtnShop, FrBtnPerson, FrBtnHinmeiList, FrBtnShopList, FrBtnSQL}) {
        PageButtons->addButton(b);
        bar->addWidget(b);
    }
    bar->addStretch();
    FrBtnEnd = new QPushButton(u"操作終了"_s, this);
    FrBtnEnd->setMinimumHeight(30);
    bar->addWidget(FrBtnEnd);
    FrBtnPrint = new QPushButton(u"印刷"_s, this);
    FrBtnPrint->setMinimumHeight(30);
    bar->addWidget(FrBtnPrint);
    PopupMenuPrint = new QMenu(this);
    PopupMenuPrint->addAction(u"明細を印刷"_s, this, &TFormDataOperation::MenuPrintMeisaiClick)
        ->setObjectName(u"MenuPrintMeisai"_s);
    PopupMenuPrint->addAction(u"明細をエクセルへ"_s, this, &TFormDataOperation::MenuPrintMeiseiExcelClick)
        ->setObjectName(u"MenuPrintMeiseiExcel"_s);
    // The program has no help file: "?" says so, as the other help buttons do.
    FrBtnHelp = new QPushButton(u"?"_s, this);
    FrBtnHelp->setFixedSize(30, 30);
    bar->addWidget(FrBtnHelp, 0, Qt::AlignTop);
    v->addLayout(bar);

    Pages = new QStackedWidget(this);
    TabMain = new TDataOpJournalPage(m_book, this);
    TabMaster = new TDataOpMasterPage(m_book, this);
    TabSelectList = new TDataOpListPage(m_book, this);
    TabSQL = new TDataOpSqlPage(m_book, m_books, this);
    Pages->addWidget(TabMain);
    Pages->addWidget(TabMaster);
    Pages->addWidget(TabSelectList);
    Pages->addWidget(TabSQL);
    v->addWidget(Pages, 1);

    FrBtnMaster->setChecked(true);
    connect(PageButtons, &QButtonGroup::buttonClicked, this, &TFormDataOperation::ShowOperationPage);
    connect(FrBtnEnd, &QAbstractButton::clicked, this, &QWidget::close);
    connect(FrBtnPrint, &QAbstractButton::clicked, this,
            [this] { PopupMenuPrint->popup(FrBtnPrint->mapToGlobal(QPoint(0, FrBtnPrint->height()))); });
    connect(FrBtnHelp, &QAbstractButton::clicked, this, [] { ShowHelp(10113); });
    // The choice lists have nothing to print.
    connect(Pages, &QStackedWidget::currentChanged, this,
            [this] { FrBtnPrint->setEnabled(Pages->currentWidget() != TabSelectList); });
    connect(IdleHook::instance(), &IdleHook::idle, this, &TFormDataOperation::ApplicationEvents1Idle);

    // The journal page is shown at the start without going through ShowOperationPage. Its requery
    // flag lets the first idle moment load it.
    Pages->setCurrentWidget(TabMain);
    TabMain->JournalRequery = true;
    if (m_host) {
        // The event filter lets every resize of the host window refit the panel.
        m_host->installEventFilter(this);
        fitToOwnerWindow();
    }
}

TFormDataOperation::~TFormDataOperation()
{
    // Gone with the window: a code still refused in a cell was told before
    // the window asked whether to end all the same, and is given up.
    TabSelectList->GiveUpRefused();
    // The result is ignored here because the window is going regardless.
    CloseQueries();
    // Nothing may leave a destructor: an escaping error ends the program.
    flushBook();
}

// Returns true when the flush succeeds. After a caught error it returns m_book.isOpen(), so a
// failure that leaves the book open still lets the caller go on.
bool TFormDataOperation::flushBook()
{
    try {
        m_book.flush();
        return true;
    } catch (const EAbort &) {
        // The book could not be opened again: the user was told, and it
        // counts as closed.
    } catch (const EDatabaseError &e) {
        ShowEngineError(u"家計簿データを読み直せませんでした。"_s, e);
    } catch (const std::exception &e) {
        ShowExceptionBox(QString::fromUtf8(e.what()));
    }
    return m_book.isOpen();
}

void TFormDataOperation::fitToOwnerWindow()
{
    // The panel is a child of m_host, so the host's own rect, with origin 0,0, covers its whole
    // client area. raise() keeps the panel above the host's other children.
    setGeometry(m_host->rect());
    raise();
}

bool TFormDataOperation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        fitToOwnerWindow();
    // The base call returns false, so the host still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void TFormDataOperation::closeEvent(QCloseEvent *event)
{
    // A code refused in a cell is refused again: 操作終了 never drops it unsaid.
    if (!CloseQueries()) {
        event->ignore();
        return;
    }
    event->accept();
}

// All four pages are asked in turn, even after a refusal, so each one closes its results. Only the
// choice-list page's answer decides the result.
bool TFormDataOperation::CloseQueries()
{
    TabMain->CloseQuery();
    TabMaster->CloseQuery();
    const bool listClosed = TabSelectList->CloseQuery();
    TabSQL->CloseQuery();
    return listClosed;
}

void TFormDataOperation::ShowOperationPage(QAbstractButton *sender)
{
    if (!CloseQueries()) {
        // The page with the refused cell stays, its button down.
        if (Pages->currentWidget() == TabSelectList)
            (TabSelectList->ListKind == 0 ? FrBtnHinmeiList : FrBtnShopList)->setChecked(true);
        return;
    }
    // A book that could not be opened again is closed: so is the dialog.
    if (!flushBook()) {
        close();
        return;
    }
    if (sender == FrBtnMaster) {
        // Each time the journal page is entered, its sort resets to RECDATE ascending.
        TabMain->JournalSortField = u"RECDATE"_s;
        TabMain->JournalSortDesc = false;
        Pages->setCurrentWidget(TabMain);
        TabMain->RunJournalQuery();
    } else if (sender == FrBtnHinmei || sender == FrBtnShop || sender == FrBtnPerson) {
        // The master kind is 0 for 品名, 1 for 店名 and 2 for 使用者.
        TabMaster->SetMasterKind(sender == FrBtnHinmei ? 0 : sender == FrBtnShop ? 1 : 2);
        Pages->setCurrentWidget(TabMaster);
        TabMaster->RunMasterQuery();
    } else if (sender == FrBtnHinmeiList || sender == FrBtnShopList) {
        TabSelectList->SetListKind(sender == FrBtnHinmeiList ? 0 : 1);
        Pages->setCurrentWidget(TabSelectList);
        TabSelectList->RunListQuery();
    } else if (sender == FrBtnSQL) {
        // The SQL page only shows its warning and the page. No query runs here.
        MessageDlg(u"このページでは直接SQL文を発行して高度な操作を行います。\r"
                   "データを壊してしまう危険が高いので通常は使用しないでください。"_s,
                   MsgDlgType::Warning, mbOK);
        Pages->setCurrentWidget(TabSQL);
    }
}

void TFormDataOperation::ApplicationEvents1Idle()
{
    // Idle moments come while a bar of the pages' long work pumps the
    // window's events; the book is not to be read again then.
    if (!m_book.data || m_book.db().working())
        return;
    // Each flag is checked on its own, so several pages can refresh in the same idle moment.
    if (TabMaster->MasterRequery)
        TabMaster->RunMasterQuery();
    if (TabMain->JournalRequery)
        TabMain->RefreshJournal();
    if (TabSelectList->ListRequery)
        TabSelectList->RunListQuery();
}

bool TFormDataOperation::ConfirmBulkChange(int count)
{
    // For example, count 3 starts the text with "3 件あります。", followed by the warning lines. Only はい
    // (mrYes) gives true.
    const QString text = QString::number(count) + u" 件あります。"_s + u"\r"_s + u"実行すると元には戻せません。"_s +
                         u"\r"_s + u"実行していいですか？"_s + u"\r\r"_s +
                         u"注意）実行後抽出条件に一致しないデータは表示されなくなります。"_s;
    return MessageDlg(text, MsgDlgType::Information, mbYesNo) == mrYes;
}

TFormDataOperation::RowAnswer TFormDataOperation::AskRow(const QString &text)
{
    // Any result other than Yes, YesToAll or Abort counts as No.
    switch (MessageDlg(text, MsgDlgType::Information, mbYes | mbNo | mbAbort | mbYesToAll)) {
    case mrYes:
        return RowAnswer::Yes;
    case mrYesToAll:
        return RowAnswer::YesToAll;
    case mrAbort:
        return RowAnswer::Abort;
    default:
        return RowAnswer::No;
    }
}

void TFormDataOperation::ShowEngineError(const QString &what, const EDatabaseError &error)
{
    // The engine's own text is preferred, with message() used when that text is empty. A book-rule
    // refusal is shown without the （詳細） label.
    const QString detail = error.engineText().isEmpty() ? error.message() : error.engineText();
    // What the book's own rules refuse is said in words meant for the user:
    // it is the reason, not a detail.
    if (IsBookRuleRefusal(detail))
        MessageDlg(what + u"\r\r"_s + detail, MsgDlgType::Error, mbOK);
    else
        MessageDlg(what + u"\r\r（詳細）"_s + detail, MsgDlgType::Error, mbOK);
}

void TFormDataOperation::ShowSortColumn(QStandardItemModel *model, const QStringList &labels, int sortColumn,
                                        bool desc)
{
    // The loop stops at the shorter of labels and model columns. Every column gets a fresh default
    // font, so the previously sorted column loses its bold. Example: labels {日付, 金額}, sortColumn 1
    // and desc give "日付" in plain text and "金額 ↓" in bold. A sortColumn of -1 marks no column.
    for (int c = 0; c < labels.size() && c < model->columnCount(); ++c) {
        QString caption = labels.at(c);
        QFont font;
        if (c == sortColumn) {
            caption += desc ? u" ↓"_s : u" ↑"_s;
            font.setBold(true);
        }
        model->setHeaderData(c, Qt::Horizontal, caption);
        model->setHeaderData(c, Qt::Horizontal, font, Qt::FontRole);
    }
}

void TFormDataOperation::DBGridMainDrawColumnCell(QStandardItem *item, const THimokuCaches &caches, CellKind kind,
                                                  const QVariant &value, bool reserved)
{
    const QColor colour = CellColour(caches, kind, value, reserved);
    // No colour: the grid's own text colour, also after a cell was redrawn.
    item->setData(colour.isValid() ? QVariant(QBrush(colour)) : QVariant(), Qt::ForegroundRole);
}

void TFormDataOperation::FillCategoryCombos(TDatModSql *sql, THimokuList list,
                                            const QList<std::pair<QComboBox *, bool>> &combos)
{
    // A null sql leaves every combo untouched.
    if (!sql)
        return;
    // Read once for all the boxes: a book of many categories opens the
    // window as soon as a small one.
    TListItems items;
    sql->BuildHimokuSql(list);
    sql->ReadListItems(items, {}, true);
    for (const auto &[combo, withAll] : combos) {
        // Sized by a typical name, not by measuring every one of them.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(16);
        // The blocker stops clear() and addItem() from firing the combo's change signals into its
        // handlers. The "all" item carries 0 as its data, and every other item carries its code.
        const QSignalBlocker block(combo);
        combo->clear();
        if (withAll)
            combo->addItem(AllChoiceText, 0);
        for (const TListItem &item : std::as_const(items))
            combo->addItem(item.Text, item.Code);
    }
}

QString TFormDataOperation::LockedLinesText(const QDate &lockDate, int count)
{
    // The date is formatted yyyy/MM/dd. For example, count 5 ends the text with "データ 5 件は変更しません。".
    return u"編集ロックされた日付（%1 以前）のデータ %2 件は変更しません。"_s.arg(lockDate.toString(u"yyyy/MM/dd"_s))
        .arg(count);
}

QColor TFormDataOperation::CellColour(const THimokuCaches &caches, CellKind kind, const QVariant &value, bool reserved)
{
    QColor colour;
    // The first match decides, so reserved grey wins over every other colour. Money turns red only
    // when it is non-null and below zero. Plain cells get a colour only when reserved.
    if (reserved) {
        colour = QColor(128, 128, 128);
    } else if (kind == CellKind::Money && !value.isNull() && value.toDouble() < 0) {
        colour = Qt::red;
    } else if (kind == CellKind::Date) {
        // The date is accepted either as a QDate or as ISO text. Qt numbers the weekdays from
        // Monday as 1, so 7 is Sunday and 6 is Saturday. Unparsable text gives an invalid date and
        // no colour.
        const QDate d = value.typeId() == QMetaType::QDate ? value.toDate()
                                                           : QDate::fromString(value.toString(), Qt::ISODate);
        if (d.isValid() && (d.dayOfWeek() == 7 || IsHoliday(caches, d)))
            colour = Qt::red;
        else if (d.isValid() && d.dayOfWeek() == 6)
            colour = Qt::blue;
    }
    return colour;
}

void TFormDataOperation::SetUnfocusedSelection(QTableView *grid)
{
    QPalette palette = grid->palette();
    // Only the Inactive group changes, so a focused grid keeps its normal highlight. The
    // highlighted text takes the active Text colour so it stays readable on the pale background.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(209, 228, 220));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::Text));
    grid->setPalette(palette);
}

QString TFormDataOperation::LikePattern(QString text)
{
    // "^" must be doubled first. Otherwise the escape signs added for "%" and "_" would be doubled
    // again. Example: "50%_a^" becomes "50^%^_a^^".
    text.replace(u"^"_s, u"^^"_s);
    text.replace(u"%"_s, u"^%"_s);
    text.replace(u"_"_s, u"^_"_s);
    return text;
}
