/*
 * A panel that lets the user pick a value for a journal column. It shows either a grid of tiles
 * (categories, items, shops, people, accounts or small fixed numbers read by an SQL query) or a
 * calendar for date columns. ShowList or ShowCalendar switches the panel to a column. BuildListSql
 * turns the selector kind, code, page side and filter text into SQL lines, and reload runs them on
 * the book's selecter query and copies the rows into TSelecterModel for the tile view. Clicks,
 * Enter and sub-list picks all end in reportChoice, which calls OnChoose with the effective write
 * mode and then drops any filter. Header drags, row-count presses and viewport resizes all go
 * through applyTileSize, which sets the grid cell size.
 */
#include "chooser/FrameSelecter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QAbstractListModel>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "chooser/ChoicePanel.h"
#include "chooser/ChoicesNotRead.h"
#include "chooser/FormFukuHinmei.h"
#include "chooser/SelecterHeader.h"
#include "controls/MyCalendar.h"
#include "engine/BookData.h"
#include "engine/MeisaiDefaults.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

// The rows of the open list, copied once per (re)open: the view paints only
// the tiles it shows, so thousands of choices cost one pass over the result.
class TSelecterModel : public QAbstractListModel
{
public:
    // One result row: the code as an int, whether CODE held a value, and the name as text.
    struct Row
    {
        int code;
        // False when CODE was null or invalid. Such a tile is shown, but data gives it no UserRole
        // value, so Choose and ShowSubList refuse it.
        bool hasCode;
        QString name;
    };
    // Read directly by the frame's Locate and choice accessors. Replace it only through reset, so
    // the view is told of the change.
    std::vector<Row> rows;
    // Supplies tileText, whose result depends on the frame's current kind and ShowCodes. It must
    // be set before the view asks for any data.
    const TFrameSelecter *owner = nullptr;

    // A flat list: only the invisible root has children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(rows.size()))
            return {};
        const Row &r = rows[size_t(index.row())];
        // Display and tooltip share one text, so a tile whose name was elided still shows it in
        // full on hover.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return owner->tileText(r.code, r.name);
        // UserRole carries the code, or an invalid QVariant for a code-less row. Choose and
        // ShowSubList test this before acting.
        if (role == Qt::UserRole)
            return r.hasCode ? QVariant(r.code) : QVariant();
        return {};
    }
    // Replaces every row inside a model reset, so the view drops its current index and reads the
    // new count. Passing {} empties the list.
    void reset(std::vector<Row> &&newRows)
    {
        beginResetModel();
        rows = std::move(newRows);
        endResetModel();
    }
};

namespace {

// The receipt-input category: a receipt's shop is chosen among its shops.
constexpr int kReceiptCategory = 13;

// A tile: the current one with a gradient (bluer while the list has the
// focus), the others flat; a silver edge on the top and left.
class TileDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A tile fills its cell of the grid.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Uses the grid size that applyTileSize set on the view, so each tile fills exactly one
        // cell. Without a valid grid size the base hint applies.
        if (const auto *view = qobject_cast<const QListView *>(option.widget); view && view->gridSize().isValid())
            return view->gridSize();
        return QStyledItemDelegate::sizeHint(option, index);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *view = qobject_cast<const QListView *>(option.widget);
        // Highlighting follows the view's current index, not its selection, so keyboard movement
        // shows as soon as the index moves.
        const bool current = view && view->currentIndex() == index;
        const bool focused = view && view->hasFocus();
        // The fill starts one pixel in, so the silver lines drawn along the top and left of
        // option.rect are not painted over.
        const QRect r = option.rect.adjusted(1, 1, 0, 0);
        painter->save();
        if (current) {
            const QColor base = focused ? QColor(0xAB, 0xDB, 0xFF) : QColor(0xD1, 0xE4, 0xDC);
            // The gradient runs from top to bottom, from a shade 30% lighter than the base down to
            // the base itself.
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, base.lighter(130));
            g.setColorAt(1, base);
            painter->fillRect(r, g);
        } else {
            painter->fillRect(r, QColor(0xF4, 0xF5, 0xED));
        }
        painter->setPen(QColor(0xC0, 0xC0, 0xC0));
        painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        painter->drawLine(option.rect.topLeft(), option.rect.bottomLeft());
        painter->setPen(option.palette.color(QPalette::Text));
        const QString text = index.data(Qt::DisplayRole).toString();
        // The text is inset 4 pixels on the left and 2 on the right and elided at the right. A
        // long name ends in an ellipsis instead of running into the next tile.
        const QRect textRect = r.adjusted(4, 0, -2, 0);
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        painter->restore();
    }
};

// Appends n and a closing parenthesis, so intLine(" AND (H.CODE <> ", 5) gives " AND (H.CODE <>
// 5)".
QString intLine(const QString &text, int n)
{
    return text + QString::number(n) + u')';
}

// True only when the whole text parses as an int: "12" does, "12a" does not.
bool isIntText(const QString &text)
{
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

} // namespace

// The answer rests on the declaration order of TSelectorKind. Besides Category, every kind
// declared from Item to CreditCard or from PayAccount to Voucher counts, so inserting a kind
// inside those ranges changes the result.
bool TFrameSelecter::KindHasList(int number)
{
    const TSelectorKind kind = selectorKindOf(number);
    return kind == TSelectorKind::Category || (kind >= TSelectorKind::Item && kind <= TSelectorKind::CreditCard)
           || (kind >= TSelectorKind::PayAccount && kind <= TSelectorKind::Voucher);
}

// Returns the query as separate lines, and an empty list for kinds without a case. reload compares
// these lines with the query's current SQL to avoid reopening, so the same inputs must always give
// the same lines.
QStringList TFrameSelecter::BuildListSql(int number, int code, TFrameKind pageKind, const QString &filterText,
                                         bool showCodes, bool itemAssist)
{
    const QString filter = filterText.trimmed();
    const bool filtered = !filter.isEmpty();
    // Codes are searched only when codes are shown and the whole filter is an integer. A filter of
    // "12" then becomes '12%' and matches codes 12, 120 or 1234. With codes hidden, the same "12"
    // is matched against names instead.
    const bool byCode = showCodes && isIntText(filter);
    // The typed text as an SQL operand: digits only for a code, else the escaped LIKE pattern.
    const QString codeLike = u"'"_s + filter + u"%'"_s;
    const QString nameLike = MakeLikeContains(filter);
    const TSelectorKind kind = selectorKindOf(number);
    // A receipt shop list always uses category 13's shops, whatever code was passed. ShowList
    // stores the same substitute in ListCode.
    const int c = kind == TSelectorKind::ReceiptShop ? kReceiptCategory : code;
    QStringList s;
    // Adds the filter to queries on Himoku aliased H. Code matches are limited to codes of 100 and
    // up, name matches use the contains pattern.
    auto hFilter = [&] {
        if (!filtered)
            return;
        if (byCode)
            s << u" AND (CAST(H.CODE AS CHAR(10)) LIKE %1) AND (H.CODE >= 100)"_s.arg(codeLike);
        else
            s << u" AND (H.NAME LIKE %1)"_s.arg(nameLike);
    };
    switch (kind) {
    case TSelectorKind::Category:
        // With item assist, the typed text names an item rather than a category. Categories are
        // offered where a matching item is registered or has been booked, not where the category's
        // own name matches.
        if (filtered && itemAssist) {
            // The categories an item of that name is registered under (as a
            // choice or a sub-choice) or has been booked to on this page's side.
            const QString names = u"FROM \"HinmeiMast.db\" HM WHERE (HM.NAME LIKE %1)"_s.arg(nameLike);
            const QString items = u"IN (SELECT HM.CODE %1)"_s.arg(names);
            // The categories booked with those items, read from the journal's
            // index of them (HINMEICODE > 0 names it) one category after
            // another per item, never line by line: each step asks for the
            // next category above the last one found.
            QStringList sides;
            // An expense page searches the KARICODE column, an income page KASICODE, and a
            // transfer page both.
            if (pageKind == TFrameKind::Expense || pageKind == TFrameKind::Transfer)
                sides << u"KARICODE"_s;
            if (pageKind == TFrameKind::Income || pageKind == TFrameKind::Transfer)
                sides << u"KASICODE"_s;
            QStringList with;
            // One recursive CTE per side. The seed takes each matching item's lowest category in
            // that column, and each step takes the lowest one above the last. An item booked to
            // categories 5, 9 and 21 yields 5, 9, 21 and then a NULL that stops the recursion; an
            // item never booked yields only NULL.
            for (const QString &side : sides) {
                const QString next = u"(SELECT M.%1 FROM \"Master.DB\" M WHERE M.HINMEICODE = %2 AND M.HINMEICODE > 0"
                                     "%3 ORDER BY M.%1 LIMIT 1)"_s;
                with << u"BOOKED_%1(ITEM, CODE) AS (SELECT HM.CODE, %2 %3 UNION ALL SELECT B.ITEM, %4 "
                        "FROM BOOKED_%1 B WHERE B.CODE IS NOT NULL)"_s.arg(
                            side, next.arg(side, u"HM.CODE"_s, QString()), names,
                            next.arg(side, u"B.ITEM"_s, u" AND M.%1 > B.CODE"_s.arg(side)));
            }
            // The WITH clause has to open the statement, so it is added before any SELECT line.
            s << u"WITH RECURSIVE "_s + with.join(u", "_s);
            s << u"SELECT HK.CODE, HK.Name,HK.POS"_s << u"FROM \"Himoku.db\" HK"_s << u"WHERE (HK.VISIBLE = TRUE)"_s;
            // On a transfer page, every visible category with BUNRUI above 2 except the current
            // code is eligible. Other pages take only the BUNRUI equal to the page kind's number.
            if (pageKind == TFrameKind::Transfer)
                s << intLine(u" AND (HK.BUNRUI > "_s, 2) << intLine(u" AND (HK.CODE <> "_s, c);
            else
                s << intLine(u" AND (HK.BUNRUI = "_s, numberOf(pageKind));
            // The outer parentheses keep the registration test and the booked tests that follow
            // together as one OR group. Without them, the ORs would bypass the VISIBLE and BUNRUI
            // conditions.
            s << u"AND"_s << u"("_s << u" (HK.CODE IN (SELECT L.HIMOKUCODE"_s << u"              FROM \"HinmeiList.DB\" L"_s
              << u"              WHERE (L.OYACODE"_s << items << u"                    )"_s << u"\t\t\t OR"_s
              << u"                    (L.KOCODE"_s << items << u"                    )"_s << u" )           )"_s;
            for (const QString &side : sides)
                s << u"OR"_s << u" (HK.CODE IN (SELECT CODE FROM BOOKED_%1))"_s.arg(side);
            s << u")"_s << u"ORDER BY HK.POS"_s;
            break;
        }
        // Plain category list: visible categories of the page's side in POS order, narrowed by the
        // ordinary filter.
        s << u"SELECT H.CODE, H.Name,H.POS"_s << u"FROM \"Himoku.db\" H"_s << u"WHERE (H.VISIBLE = true)"_s;
        if (pageKind == TFrameKind::Transfer)
            s << intLine(u" AND (H.BUNRUI > "_s, 2) << intLine(u" AND (H.CODE <> "_s, c);
        else
            s << intLine(u" AND (H.BUNRUI = "_s, numberOf(pageKind));
        hFilter();
        s << u"ORDER BY H.POS"_s;
        break;
    // Unfiltered, the list shows visible top-level entries (KOCODE = 0) of the category, joined to
    // the master through OYACODE, one row per item. A code of 0 or less drops the category
    // condition, so such entries of all categories are listed.
    case TSelectorKind::Item:
        if (!filtered) {
            s << u"SELECT DISTINCT H.CODE, H.NAME"_s << u"FROM \"HinmeiList.db\" L, \"HinmeiMast.db\" H"_s
              << u"WHERE"_s;
            if (c > 0)
                s << intLine(u"(L.HIMOKUCODE = "_s, c) << u"AND"_s;
            s << u"(L.KOCODE = 0)"_s << u"AND (H.CODE = L.OYACODE)"_s << u"AND (L.VISIBLE = TRUE)"_s
              << u"ORDER BY  H.NAME"_s;
        } else {
            // Every item of that name registered under the category or used with it.
            const bool own = c > 0 && c != FreeInputCode;
            // own is false when there is no category or the category is FreeInputCode. Then the
            // registration subqueries span all categories, and any booked journal line of the item
            // counts.
            s << u"SELECT DISTINCT H.CODE, H.NAME"_s << u"FROM \"HinmeiMast.db\" H"_s << u"WHERE"_s;
            if (byCode)
                s << u"(CAST(H.CODE AS CHAR(10)) LIKE %1) AND (H.CODE > 100)"_s.arg(codeLike);
            else
                s << u"(H.NAME LIKE %1)"_s.arg(nameLike);
            s << u"AND"_s << u"("_s << u" (H.CODE IN (SELECT L.OYACODE"_s << u"              FROM \"HinmeiList.db\" L"_s;
            if (own)
                s << u"              WHERE L.HIMOKUCODE = %1"_s.arg(c);
            s << u" )           )"_s << u" OR"_s << u" (H.CODE IN (SELECT L.KOCODE"_s
              << u"              FROM \"HinmeiList.db\" L"_s;
            if (own)
                s << u"              WHERE L.HIMOKUCODE = %1"_s.arg(c);
            s << u" )           )"_s;
            // Booked: each item of the name looked up in the journal's index
            // of the items booked with each category (HINMEICODE > 0 names
            // it), never by reading the journal.
            auto used = [&](const QString &column) {
                // Appends one OR EXISTS test against the journal. With own, it also requires the
                // given column to hold the category; otherwise any booked line of the item
                // qualifies.
                s << u" OR"_s << u" EXISTS (SELECT 1 FROM \"Master.db\" M"_s
                  << u"              WHERE M.HINMEICODE = H.CODE AND M.HINMEICODE > 0%1)"_s.arg(
                         own ? u" AND M.%1 = %2"_s.arg(column).arg(c) : QString());
            };
            if (!own)
                used(QString());
            // Income and transfer pages test KASICODE, expense and transfer pages KARICODE, so a
            // transfer page accepts a booking on either side.
            if (own && (pageKind == TFrameKind::Income || pageKind == TFrameKind::Transfer))
                used(u"KASICODE"_s);
            if (own && (pageKind == TFrameKind::Expense || pageKind == TFrameKind::Transfer))
                used(u"KARICODE"_s);
            s << u" )"_s << u"ORDER BY H.NAME"_s;
        }
        break;
    // Receipt shops share the shop query and differ only in the category forced above. A filtered
    // shop list searches the whole shop master, with no category condition.
    case TSelectorKind::Shop:
    case TSelectorKind::ReceiptShop:
        if (!filtered) {
            s << u"SELECT DISTINCT  S.CODE, S.NAME"_s << u"FROM \"ShopList.db\" L, \"ShopMast.db\" S"_s << u"WHERE"_s;
            if (c > 0)
                s << intLine(u"(L.HIMOKUCODE = "_s, c) << u"AND"_s;
            s << u"(L.KOCODE = 0)"_s << u"AND (S.CODE = L.OYACODE)"_s << u"AND (L.VISIBLE = TRUE)"_s
              << u"ORDER BY  S.NAME"_s;
        } else {
            s << u"SELECT DISTINCT S.CODE, S.NAME"_s << u"FROM \"ShopMast.db\" S"_s << u"WHERE"_s;
            if (byCode)
                s << u" (CAST(S.CODE AS CHAR(10)) LIKE %1) AND (S.CODE > 100)"_s.arg(codeLike);
            else
                s << u" (S.NAME LIKE %1)"_s.arg(nameLike);
            s << u"ORDER BY S.NAME"_s;
        }
        break;
    // The unfiltered list has visible people only. The filtered list also includes people not
    // marked visible, sorted by name.
    case TSelectorKind::Person:
        if (!filtered) {
            s << u"SELECT DISTINCT P.CODE ,P.NAME"_s << u"FROM \"Person.db\" P"_s << u"WHERE (P.VISIBLE = TRUE)"_s;
        } else {
            s << u"SELECT DISTINCT P.CODE, P.NAME"_s << u"FROM \"Person.db\" P"_s << u"WHERE"_s;
            if (byCode)
                s << u"(CAST(P.CODE AS CHAR(10)) LIKE %1) AND (P.CODE > 100)"_s.arg(codeLike);
            else
                s << u"P.NAME LIKE %1"_s.arg(nameLike);
            s << u"ORDER BY  P.NAME"_s;
        }
        break;
    // Visible accounts (BUNRUI above 2) other than the current code, in code order.
    case TSelectorKind::OtherAccount:
    case TSelectorKind::PayAccount:
        s << u"SELECT H.CODE, H.Name"_s << u"FROM \"Himoku.db\" H"_s << u"WHERE (H.VISIBLE = true)"_s
          << intLine(u" AND (H.BUNRUI > "_s, 2) << intLine(u" AND (H.CODE <> "_s, c);
        hFilter();
        s << u"ORDER BY H.CODE"_s;
        break;
    // Every visible account, the current code included.
    case TSelectorKind::Account:
        s << u"SELECT H.CODE, H.Name"_s << u"FROM \"Himoku.db\" H"_s << u"WHERE (H.VISIBLE = true)"_s
          << intLine(u" AND (H.BUNRUI > "_s, 2);
        hFilter();
        s << u"ORDER BY H.CODE"_s;
        break;
    // NonIncome leaves out BUNRUI 1 and NonExpense BUNRUI 2. All three leave out the current code
    // and sort by BUNRUI, then code.
    case TSelectorKind::AllCategories:
    case TSelectorKind::NonIncome:
    case TSelectorKind::NonExpense:
        s << u"SELECT H.CODE, H.BUNRUI, H.Name"_s << u"FROM \"Himoku.db\" H"_s << u"WHERE (H.VISIBLE = true)"_s;
        if (kind == TSelectorKind::NonIncome)
            s << intLine(u" AND (H.BUNRUI <> "_s, 1);
        else if (kind == TSelectorKind::NonExpense)
            s << intLine(u" AND (H.BUNRUI <> "_s, 2);
        s << intLine(u" AND (H.CODE <> "_s, c);
        hFilter();
        s << u"ORDER BY H.BUNRUI,H.CODE"_s;
        break;
    // Rows come from Number.db, with the code cast to text as the name column. TaxTreatment keeps
    // codes below 3 and Reserved codes below 2; tileText replaces the shown text for both.
    case TSelectorKind::TaxTreatment:
    case TSelectorKind::Reserved:
        s << u"SELECT N.CODE, CAST(N.CODE AS CHARACTER(10)) as Name "_s << u"FROM \"Number.db\" N"_s
          << (kind == TSelectorKind::TaxTreatment ? u"WHERE (N.CODE < 3)"_s : u"WHERE (N.CODE < 2)"_s);
        break;
    // Credit cards are BUNRUI 9 and vouchers BUNRUI 8. Only the card list takes the filter.
    case TSelectorKind::CreditCard:
    case TSelectorKind::Voucher:
        s << u"SELECT H.CODE, H.NAME,H.POS"_s << u"FROM \"Himoku.db\" H"_s << u"WHERE (H.VISIBLE = TRUE)"_s
          << intLine(u" AND (H.BUNRUI = "_s, kind == TSelectorKind::CreditCard ? 9 : 8);
        if (kind == TSelectorKind::CreditCard)
            hFilter();
        s << u"ORDER BY H.POS"_s;
        break;
    // Any other kind gets no lines, and reload then shows nothing new.
    default:
        break;
    }
    return s;
}

TFrameSelecter::TFrameSelecter(const TPageContext &context, QWidget *parent)
    : QFrame(parent)
    , m_context(context)
{
    // The frame paints its own background in the panel colour instead of showing the parent's.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFC, 0xF2, 0xED));
    setPalette(pal);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    // The title, 一括 and the filter box on top; the write modes under them,
    // never squeezed below their captions.
    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(4);
    BvlLbTitle = new QLabel(bar);
    BvlLbTitle->setObjectName(u"BvlLbTitle"_s);
    barLayout->addWidget(BvlLbTitle);
    // reportChoice reads this button as the all-lines flag and unchecks it afterwards, so a press
    // covers one choice. ShowList and ShowCalendar also uncheck it.
    SpBtnAll = new QToolButton(bar);
    SpBtnAll->setText(u"一括"_s);
    SpBtnAll->setCheckable(true);
    SpBtnAll->setToolTip(u"次の選択をこのページのすべての明細に書きこみます"_s);
    barLayout->addWidget(SpBtnAll);
    FrBtnFuku = new QToolButton(bar);
    FrBtnFuku->setText(u"Sub List"_s);
    FrBtnFuku->setToolTip(u"選択中の品名・店名の下位の選択肢を別窓に表示します"_s);
    connect(FrBtnFuku, &QToolButton::clicked, this, [this] { ShowSubList(); });
    barLayout->addWidget(FrBtnFuku);
    FrBtnMenu = new QToolButton(bar);
    FrBtnMenu->setText(u"Menu"_s);
    PopMenuList = new QMenu(FrBtnMenu);
    // The menu entries pass 2 for copy, 3 for move and 1 for bulk delete to RunChoiceOperation.
    PopMenuList->addAction(u"選択肢をコピー"_s, this, [this] { RunChoiceOperation(2); });
    PopMenuList->addAction(u"選択肢を移動"_s, this, [this] { RunChoiceOperation(3); });
    PopMenuList->addAction(u"選択肢を一括削除"_s, this, [this] { RunChoiceOperation(1); });
    // MenuAllowed is checked again at click time, because the state may have changed since
    // updateButtons last enabled the button.
    connect(FrBtnMenu, &QToolButton::clicked, this, [this] {
        if (MenuAllowed())
            PopMenuList->popup(FrBtnMenu->mapToGlobal(QPoint(0, FrBtnMenu->height())));
    });
    barLayout->addWidget(FrBtnMenu);
    EditAssist = new QLineEdit(bar);
    EditAssist->setPlaceholderText(u"絞り込み"_s);
    EditAssist->setClearButtonEnabled(true);
    EditAssist->setMinimumWidth(60);
    // m_settingText is set around changes made by the program. Those changes then neither reload
    // nor reset ItemAssist.
    connect(EditAssist, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_settingText)
            return;
        // Text typed into the box is a name of the list itself.
        ItemAssist = false;
        AssistText = text;
        reload(false);
    });
    // The filter box is watched so that Down can move the focus into the tiles.
    EditAssist->installEventFilter(this);
    barLayout->addWidget(EditAssist, 1);
    outer->addWidget(bar);

    auto *modes = new QWidget(this);
    modes->setToolTip(u"選択肢をクリックしたときの動作を指定します。"_s);
    auto *modeLayout = new QHBoxLayout(modes);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->setSpacing(2);
    RGKakiKata = new QButtonGroup(this);
    const QStringList captions{u"閲覧"_s, u"自動"_s, u"追加"_s, u"変更"_s, u"改行"_s};
    // Each button's id is its caption's position, 0 to 4, and a click stores it as WriteMode
    // unchanged. Id 0 turns off date selection in the calendar.
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QRadioButton(captions[i], modes);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        RGKakiKata->addButton(b, i);
        modeLayout->addWidget(b);
    }
    modeLayout->addStretch(1);
    RGKakiKata->button(0)->setChecked(true);
    connect(RGKakiKata, &QButtonGroup::idClicked, this, [this](int id) {
        WriteMode = uint8_t(id);
        MyCalendar->AllowSelect = id != 0;
        if (OnWriteModeChange)
            OnWriteModeChange();
    });
    outer->addWidget(modes);

    HeadCtlSelecter = new TSelecterHeader(this);
    HeadCtlSelecter->setSectionWidth(m_tileWidth);
    // A zone below 0 removes a tile row, above 0 adds one, and 0 only recomputes the height. The
    // owner is told unless adding a row was refused.
    HeadCtlSelecter->OnPress = [this](int zone) {
        if (ChangeRowCount(zone) && OnPanelSizeChange)
            OnPanelSizeChange();
    };
    // While dragging, the tile width follows the header. On release it is snapped to the cell
    // applyTileSize really chose. In a 400-pixel viewport with no scroll bar, a 130 drag gives
    // round(400/130) = 3 columns of (400-1)/3 = 133, so the section becomes 133.
    HeadCtlSelecter->OnTrack = [this](int width, bool done) {
        m_tileWidth = std::max(2, width);
        applyTileSize();
        if (done) {
            // The section takes the width the tiles really got.
            m_tileWidth = std::max(2, DBCtlGridSelecter->gridSize().width());
            HeadCtlSelecter->setSectionWidth(m_tileWidth);
        }
    };
    HeadCtlSelecter->OnRelease = [this] {
        if (OnPanelSizeChange)
            OnPanelSizeChange();
        if (OnHeaderRelease)
            OnHeaderRelease();
    };
    outer->addWidget(HeadCtlSelecter);

    // The model is parented to the frame and the delegate to the view, so each is deleted with its
    // parent.
    m_model = new TSelecterModel;
    m_model->owner = this;
    m_model->setParent(this);
    DBCtlGridSelecter = new QListView(this);
    DBCtlGridSelecter->setObjectName(u"DBCtlGridSelecter"_s);
    DBCtlGridSelecter->setModel(m_model);
    DBCtlGridSelecter->setItemDelegate(new TileDelegate(DBCtlGridSelecter));
    DBCtlGridSelecter->setViewMode(QListView::ListMode);
    DBCtlGridSelecter->setFlow(QListView::LeftToRight);
    DBCtlGridSelecter->setWrapping(true);
    DBCtlGridSelecter->setResizeMode(QListView::Adjust);
    DBCtlGridSelecter->setUniformItemSizes(true);
    DBCtlGridSelecter->setSelectionMode(QAbstractItemView::SingleSelection);
    DBCtlGridSelecter->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBCtlGridSelecter->setCursor(Qt::PointingHandCursor);
    DBCtlGridSelecter->setMinimumSize(40, 30);
    // The viewport is filtered for mouse and resize events, the view itself for keys and focus.
    // eventFilter tells them apart by the watched object.
    DBCtlGridSelecter->viewport()->installEventFilter(this);
    DBCtlGridSelecter->installEventFilter(this);
    outer->addWidget(DBCtlGridSelecter, 1);
    PnlCalender = new QWidget(this);
    PnlCalender->setObjectName(u"PnlCalender"_s);
    auto *calLayout = new QVBoxLayout(PnlCalender);
    calLayout->setContentsMargins(0, 0, 0, 0);
    MyCalendar = new TMyCalendar(PnlCalender);
    MyCalendar->setObjectName(u"MyCalendar"_s);
    calLayout->addWidget(MyCalendar);
    // Starts hidden. ShowCalendar shows it in place of the header and tiles, and hideCalendar
    // switches back.
    PnlCalender->hide();
    outer->addWidget(PnlCalender, 1);
    MyCalendar->installEventFilter(this);
    // The calendar's period requests are passed on to the owner's handlers. With no handler set,
    // the output arguments are left as they came.
    MyCalendar->OnCalcDateRange = [this](int year, int month, int &simeBi, QDate &start, QDate &end) {
        if (OnCalcDateRange)
            OnCalcDateRange(year, month, simeBi, start, end);
    };
    MyCalendar->OnCalcDateGetudo = [this](const QDate &date, int &year, int &month, int &simeBi, QDate &start,
                                          QDate &end) {
        if (OnCalcDateGetudo)
            OnCalcDateGetudo(date, year, month, simeBi, start, end);
    };
    // Only a left press on a calendar kind chooses. In write mode 0 a hint is shown instead, and
    // key 0 marks the choice as a mouse choice.
    MyCalendar->OnDateMouseDown = [this](Qt::MouseButton button) {
        if (!isCalendarKind(SelectorKind) || button != Qt::LeftButton)
            return;
        if (WriteMode == wmView) {
            const QPoint at = MyCalendar->mapFromGlobal(QCursor::pos());
            m_context.navigator->showItemHint(MyCalendar, at.x(), at.y(), u"* 閲覧モードです *"_s);
            return;
        }
        Choose(QApplication::keyboardModifiers(), 0);
    };
    PnlTuika = new TChoicePanel(this, this);
    PnlTuika->hide();
    outer->addWidget(PnlTuika);
    updateButtons();
}

TFrameSelecter::~TFrameSelecter()
{
    // The query belongs to the book data, not to this frame. The frame still closes it and empties
    // the model when it goes.
    CloseList();
}

Query *TFrameSelecter::query() const
{
    // Without book data there is no query, and both callers check for null.
    return m_context.book.data ? m_context.book.data->SelecterSql : nullptr;
}

void TFrameSelecter::ShowList(int number, int code, TFrameKind pageKind, bool force)
{
    const TSelectorKind kind = selectorKindOf(number);
    // Tiles Ctrl-clicked with the left Ctrl key held: the list stays while
    // the page moves on, so the next tile is still where it was.
    if (kind == shownKind() && !CalendarShown && DBCtlGridSelecter->hasFocus() && !m_rightCtrlDown
        && QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier))
        return;
    // Switching to another kind drops the old filter. The silent clear keeps the box's handler
    // from reloading under the old kind.
    if (kind != shownKind()) {
        m_settingText = true;
        EditAssist->clear();
        m_settingText = false;
        AssistText.clear();
        ItemAssist = false;
    }
    SelectorKind = uint8_t(number);
    ListCode = kind == TSelectorKind::ReceiptShop ? kReceiptCategory : code;
    PageKind = pageKind;
    SpBtnAll->setChecked(false);
    hideCalendar();
    // The sub-list window belongs only to item and shop lists.
    if (!isItemOrShopKind(kind))
        HideFormFukuHinmei(m_context.owner);
    reload(force);
    updateButtons();
}

void TFrameSelecter::hideCalendar()
{
    // Does nothing unless the calendar is up. Otherwise it swaps the header and tiles back and
    // re-fits the tiles to the visible viewport.
    if (!CalendarShown)
        return;
    CalendarShown = false;
    PnlCalender->hide();
    HeadCtlSelecter->show();
    DBCtlGridSelecter->show();
    EditAssist->setEnabled(true);
    applyTileSize();
}

void TFrameSelecter::updateButtons()
{
    // Sub List needs a visible item or shop list; the menu has its own, stricter rule.
    const bool itemOrShop = !CalendarShown && isItemOrShopKind(shownKind());
    FrBtnFuku->setEnabled(itemOrShop);
    FrBtnMenu->setEnabled(MenuAllowed());
}

bool TFrameSelecter::MenuAllowed() const
{
    // The copy, move and delete menu needs an unfiltered item or shop list with no calendar
    // showing and a category code above 0.
    return !CalendarShown && !FilteredList && isItemOrShopKind(shownKind()) && ListCode > 0;
}

void TFrameSelecter::ShowCalendar(int number, int year, int month, int closingMonth, int yearShift, int closingDay,
                                  int monthShift, const QDate &periodStart, const QDate &periodEnd, const QDate &date)
{
    const TSelectorKind kind = selectorKindOf(number);
    SelectorKind = uint8_t(number);
    HideFormFukuHinmei(m_context.owner);
    SpBtnAll->setChecked(false);
    FilteredList = false;
    // A zero year or month leaves the display as it is. SelectorKind is already changed, the
    // sub-list is hidden and the filtered flag is cleared.
    if (year == 0 || month == 0)
        return;
    // The list makes way for the calendar; the filter has nothing to narrow.
    CalendarShown = true;
    m_settingText = true;
    EditAssist->clear();
    m_settingText = false;
    AssistText.clear();
    EditAssist->setEnabled(false);
    TMyCalendar *cal = MyCalendar;
    cal->setShowButtom(true);
    // PayDate uses the normal calendar mode and every other date kind the Getudo mode. LineDate is
    // the only kind that refuses dates out of range.
    cal->setCalendarMode(kind == TSelectorKind::PayDate ? TMyCalendar::cmNormal : TMyCalendar::cmGetudo);
    cal->setExtLimit(kind == TSelectorKind::LineDate || kind == TSelectorKind::SlipLineDate
                     || kind == TSelectorKind::SlipLineDateTwin);
    cal->AlowOutRange = kind != TSelectorKind::LineDate;
    cal->setWarnOutRange(kind == TSelectorKind::LineDate || kind == TSelectorKind::SlipLineDate);
    cal->SimeStartDate = periodStart;
    cal->SimeEndDate = periodEnd;
    cal->AllowSelect = WriteMode != wmView;
    cal->setSimeTuki(closingMonth);
    cal->setNendoShift(yearShift);
    cal->setGetudoShift(monthShift);
    // PayDate keeps the calendar's own closing day.
    if (kind != TSelectorKind::PayDate)
        cal->setSimeBi(closingDay);
    cal->setNendo(year);
    cal->setGetudo(month);
    cal->UpdateCalendar();
    // The list query closes; the column's title stays over the calendar.
    const QString title = BvlLbTitle->text();
    CloseList();
    BvlLbTitle->setText(title);
    DBCtlGridSelecter->hide();
    HeadCtlSelecter->hide();
    PnlCalender->show();
    if (date.isValid())
        cal->SetDate(date);
    updateButtons();
}

void TFrameSelecter::ShowDate(const QDate &date)
{
    // Ignored while Choosing is set, so an OnChoose handler cannot move the calendar while a
    // choice is being written.
    if (!Choosing && CalendarShown && date.isValid())
        MyCalendar->SetDate(date);
}

void TFrameSelecter::reload(bool force)
{
    const QString filter = AssistText.trimmed();
    const QStringList sql = BuildListSql(SelectorKind, ListCode, PageKind, filter, ShowCodes, ItemAssist);
    // FilteredList is cleared first, so a kind without SQL never counts as filtered.
    FilteredList = false;
    if (sql.isEmpty())
        return;
    FilteredList = !filter.isEmpty();
    Query *q = query();
    if (!q)
        return;
    // Unless force is set, an open query with identical lines is not reopened. Repeated ShowList
    // calls for the same column then cost nothing and keep the current tile.
    if (!force && q->isActive() && q->SQL == sql)
        return;
    HideFormFukuHinmei(m_context.owner);
    // Controls bound to the query stay disabled while it reopens. The Enable guard turns them back
    // on at every exit, the catch path included.
    q->disableControls();
    struct Enable
    {
        Query *q;
        ~Enable() { q->enableControls(); }
    } enable{q};
    q->close();
    q->SQL = sql;
    std::vector<TSelecterModel::Row> rows;
    try {
        q->open();
        ++m_openCount;
        rows.reserve(size_t(q->recordCount()));
        // Each query must provide the fields CODE and NAME. Other columns, such as POS or BUNRUI,
        // are selected for sorting only and are not read.
        Field *codeField = q->fieldByName(u"CODE"_s);
        Field *nameField = q->fieldByName(u"NAME"_s);
        // The rows as they stand, without moving the cursor row by row.
        const int codeIndex = codeField->index();
        const int nameIndex = nameField->index();
        QVector<QVariant> values;
        // Records are fetched by number from 1 until fetchRecord returns false.
        for (int recNo = 1; q->fetchRecord(recNo, values); ++recNo) {
            const QVariant &c = values.at(codeIndex);
            // A null CODE gives code 0 with hasCode false.
            rows.push_back({c.toInt(), c.isValid() && !c.isNull(), values.at(nameIndex).toString()});
        }
    } catch (const std::exception &e) {
        // On failure the list is left closed and empty and the user is told. The previous rows are
        // not kept.
        q->close();
        m_model->reset({});
        SayChoicesNotRead(this, m_context.book.data, e);
        return;
    }
    m_model->reset(std::move(rows));
    // The first tile becomes current, so Enter works at once and the first tile is highlighted.
    if (m_model->rowCount() > 0)
        DBCtlGridSelecter->setCurrentIndex(m_model->index(0));
    applyTileSize();
    updateButtons();
}

void TFrameSelecter::CloseList()
{
    BvlLbTitle->clear();
    if (Query *q = query())
        q->close();
    if (m_model)
        m_model->reset({});
}

void TFrameSelecter::SetWriteMode(int mode)
{
    // Values outside the five buttons' ids are ignored. setChecked emits no idClicked, so neither
    // OnWriteModeChange nor the calendar's AllowSelect changes here.
    if (mode < 0 || mode > 4)
        return;
    WriteMode = uint8_t(mode);
    if (QAbstractButton *b = RGKakiKata->button(mode))
        b->setChecked(true);
}

void TFrameSelecter::SetAssistText(const QString &text)
{
    EditAssist->setText(text); // the box's change rebuilds the list
    // Reloads only if AssistText still differs. That covers a box text that did not change and
    // therefore sent no signal.
    if (AssistText != text) {
        AssistText = text;
        reload(false);
    }
}

void TFrameSelecter::NarrowByTypedText(const QString &text)
{
    // Text typed elsewhere filters the list without appearing in the box: the box is emptied
    // silently and ItemAssist is cleared.
    m_settingText = true;
    EditAssist->clear();
    m_settingText = false;
    ItemAssist = false;
    if (AssistText != text) {
        AssistText = text;
        reload(false);
    }
}

int TFrameSelecter::EffectiveWriteMode() const
{
    // A filtered list turns Auto and Add into the new-line mode, so a choice made from a narrowed
    // list is written on a new line.
    if (FilteredList && (WriteMode == wmAuto || WriteMode == wmAdd))
        return wmNewLine;
    return WriteMode;
}

bool TFrameSelecter::AllLinesDown() const
{
    return SpBtnAll->isChecked();
}

void TFrameSelecter::SetAllLines(bool down)
{
    SpBtnAll->setChecked(down);
}

void TFrameSelecter::SetAssist(bool on)
{
    // Turning the filter off, or any call while the calendar shows, silently empties the box and
    // text. The list is reloaded only when it was filtered and the calendar is not up.
    if (!on || CalendarShown) {
        const bool wasFiltered = FilteredList || !AssistText.isEmpty();
        m_settingText = true;
        EditAssist->clear();
        m_settingText = false;
        AssistText.clear();
        ItemAssist = false;
        if (wasFiltered && !CalendarShown)
            reload(false);
        FilteredList = false;
        updateButtons();
        return;
    }
    m_settingText = true;
    // The box shows AssistText without running its handler, which would clear ItemAssist. The list
    // then reloads with the filter.
    EditAssist->setText(AssistText);
    m_settingText = false;
    reload(false);
    updateButtons();
}

void TFrameSelecter::ToggleAssist(const QString &cellText, bool itemAssist)
{
    if (CalendarShown)
        return;
    // An already filtered list is unfiltered, whatever the cell text.
    if (FilteredList) {
        SetAssist(false);
        return;
    }
    const QString text = cellText.trimmed();
    if (text.isEmpty())
        return;
    AssistText = text;
    // Item assist applies only to category lists.
    ItemAssist = itemAssist && shownKind() == TSelectorKind::Category;
    SetAssist(true);
}

void TFrameSelecter::ChooseCode(int code, const QString &name, const QDate &date)
{
    // Reports a code picked elsewhere: no modifiers, key 0, write mode 3 and the current all-lines
    // flag, which stays checked.
    if (OnChoose)
        OnChoose(this, code, {}, 0, AllLinesDown(), 3, date, name);
}

void TFrameSelecter::reportChoice(int code, const QString &name, const QDate &date, Qt::KeyboardModifiers shift,
                                  int key)
{
    // Choosing stays true through OnChoose. The Done guard clears it and unchecks the all-lines
    // button even when the handler throws.
    Choosing = true;
    const bool all = AllLinesDown();
    const int mode = EffectiveWriteMode();
    struct Done
    {
        TFrameSelecter *s;
        ~Done()
        {
            s->Choosing = false;
            s->SpBtnAll->setChecked(false);
        }
    } done{this};
    // The all-lines flag and the mode are read before the call, so a handler that changes them
    // does not alter this choice.
    if (OnChoose)
        OnChoose(this, code, shift, key, all, mode, date, name);
    // A filter serves one choice: the whole list is back for the next.
    SetAssist(false);
}

void TFrameSelecter::Choose(Qt::KeyboardModifiers shift, int key)
{
    // Calendar kinds report the calendar's selected date with code 0, and only while the calendar
    // is showing.
    if (isCalendarKind(SelectorKind)) {
        if (!CalendarShown)
            return;
        reportChoice(0, QString(), MyCalendar->SelectedDate, shift, key);
        return;
    }
    const QModelIndex index = DBCtlGridSelecter->currentIndex();
    HideFormFukuHinmei(m_context.owner);
    // The sub-list closes on every attempt. An empty list or a tile without a code chooses
    // nothing.
    if (!index.isValid() || !index.data(Qt::UserRole).isValid())
        return;
    reportChoice(GetChoiceCode(), GetChoiceName(), QDate(), shift, key);
}

void TFrameSelecter::ChooseFromSubList(int code, const QString &name, Qt::KeyboardModifiers shift, int key)
{
    // Codes below 0 are dropped, as are picks that arrive after the list has left the item or shop
    // kinds.
    if (code < 0 || !isItemOrShopKind(shownKind()))
        return;
    reportChoice(code, name, QDate(), shift, key);
}

void TFrameSelecter::ShowSubList()
{
    const QModelIndex index = DBCtlGridSelecter->currentIndex();
    if (CalendarShown || !isItemOrShopKind(shownKind()) || !index.isValid() || !index.data(Qt::UserRole).isValid()) {
        HideFormFukuHinmei(m_context.owner);
        return;
    }
    TFormFukuHinmei *w = FormFukuHinmei(m_context);
    // The sub-list is loaded for the current kind, category and tile. It records this frame as its
    // owner, so hideEvent closes only a sub-list of this frame.
    w->Reload(SelectorKind, ListCode, GetChoiceCode());
    w->OwnerSelecter = this;
    w->setWindowTitle(GetChoiceName());
    w->PlaceBeside(this);
    w->show();
    w->raise();
}

bool TFrameSelecter::LocateCode(int code)
{
    // A linear scan in which the first row with that code becomes current. Rows without a code
    // never match, and on no match the current tile stays.
    for (int i = 0; i < int(m_model->rows.size()); ++i)
        if (m_model->rows[size_t(i)].hasCode && m_model->rows[size_t(i)].code == code) {
            DBCtlGridSelecter->setCurrentIndex(m_model->index(i));
            return true;
        }
    return false;
}

bool TFrameSelecter::LocateName(const QString &name)
{
    // Exact, case-sensitive comparison; the first matching name wins.
    for (int i = 0; i < int(m_model->rows.size()); ++i)
        if (m_model->rows[size_t(i)].name == name) {
            DBCtlGridSelecter->setCurrentIndex(m_model->index(i));
            return true;
        }
    return false;
}

int TFrameSelecter::GetChoiceCode() const
{
    const QModelIndex index = DBCtlGridSelecter->currentIndex();
    // Unlike choiceCodeAt, a current row with a null code reads as 0 here, not -1.
    return index.isValid() ? m_model->rows[size_t(index.row())].code : -1;
}

QString TFrameSelecter::GetChoiceName() const
{
    const QModelIndex index = DBCtlGridSelecter->currentIndex();
    return index.isValid() ? m_model->rows[size_t(index.row())].name : QString();
}

int TFrameSelecter::choiceCount() const
{
    return m_model->rowCount();
}

int TFrameSelecter::choiceCodeAt(int row) const
{
    if (row < 0 || row >= int(m_model->rows.size()) || !m_model->rows[size_t(row)].hasCode)
        return -1;
    return m_model->rows[size_t(row)].code;
}

QString TFrameSelecter::choiceNameAt(int row) const
{
    return row >= 0 && row < int(m_model->rows.size()) ? m_model->rows[size_t(row)].name : QString();
}

QString TFrameSelecter::tileText(int code, const QString &name) const
{
    QString text = name;
    // A tax treatment tile shows the ZeiAtukaiNames entry at its code, blank when the code is out
    // of range. A reserved tile shows one text for code 0 and another for every other code.
    if (shownKind() == TSelectorKind::TaxTreatment)
        text = code >= 0 && code < int(ZeiAtukaiNames.size()) ? ZeiAtukaiNames[size_t(code)].toString() : QString();
    else if (shownKind() == TSelectorKind::Reserved)
        text = code == 0 ? u"記入済み"_s : u"未記入"_s;
    // With ShowCodes set, code 5 with text X is shown as "5: X".
    if (ShowCodes)
        text = QString::number(code) + u": "_s + text;
    return text;
}

void TFrameSelecter::SetPanelWidth(int width)
{
    // Widths below 2 are raised to 2, and the header is set before the grid is re-fitted.
    m_tileWidth = std::max(2, width);
    HeadCtlSelecter->setSectionWidth(m_tileWidth);
    applyTileSize();
}

bool TFrameSelecter::ChangeRowCount(int zone)
{
    // Starts from the count tileRows rounds from the current height, then searches for a
    // whole-pixel height that gives the new count.
    const int h = DBCtlGridSelecter->viewport()->height();
    int rows = tileRows();
    if (zone < 0) {
        rows = std::max(1, rows - 1);
    } else if (zone > 0) {
        // The row that would make the tiles lower than the least height is not added.
        if (h / (rows + 1) < MinRowHeight)
            return false;
        ++rows;
    }
    // Whole pixels cannot give every count: the height that gives exactly
    // the rows wanted, else the one that still moves the count the way asked.
    const int low = std::max(1, h / rows);
    const int high = low + 1;
    auto countOf = [h](int height) { return int(std::lround(double(h) / height)); };
    // Example: h = 100 and 12 rows wanted. low = 8 gives round(12.5) = 13 and high = 9 gives
    // round(11.1) = 11. Adding takes 8, which still raises the count; removing takes 9.
    // MinRowHeight is applied afterwards.
    if (countOf(low) == rows)
        RowHeight = low;
    else if (countOf(high) == rows)
        RowHeight = high;
    else
        RowHeight = zone > 0 ? low : high;
    // The result is never below MinRowHeight, whichever height the rounding chose.
    RowHeight = std::max(int(MinRowHeight), RowHeight);
    applyTileSize();
    return true;
}

void TFrameSelecter::SetRowHeight(int height)
{
    // A stored height from before the least was kept comes back at the least.
    RowHeight = std::max(int(MinRowHeight), height);
    applyTileSize();
}

// Never 0: a frame squeezed smaller than one tile still shows one column and one row.
int TFrameSelecter::tileColumns() const
{
    const int w = DBCtlGridSelecter->viewport()->width();
    // A 400-pixel viewport with 130-pixel tiles gives round(3.08) = 3 columns.
    return std::max(1, int(std::lround(double(w) / std::max(1, m_tileWidth))));
}

int TFrameSelecter::tileRows() const
{
    const int h = DBCtlGridSelecter->viewport()->height();
    // The row count is the viewport height over RowHeight, rounded the same way.
    return std::max(1, int(std::lround(double(h) / std::max(1, RowHeight))));
}

void TFrameSelecter::applyTileSize()
{
    const QSize area = DBCtlGridSelecter->viewport()->size();
    const int cols = tileColumns();
    const int rows = tileRows();
    // One pixel to spare, or the last column would wrap to the next row.
    // The wrapping list keeps room for its scroll bar whether it shows or
    // not; without it the last column would go to the next row.
    const int bar = DBCtlGridSelecter->verticalScrollBar()->isVisible()
                        ? 0
                        : DBCtlGridSelecter->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Example: a 400-pixel area, 3 columns and a hidden scroll bar of extent 16 give (400-16-1)/3
    // = 127 per cell.
    const int w = std::max(1, (area.width() - bar - 1) / cols);
    // A cell is an even share of the height, but never shorter than a text line plus 4. Many rows
    // in a short viewport make the grid scroll rather than clip the text.
    const int h = std::max(std::max(1, area.height() / rows), fontMetrics().height() + 4);
    DBCtlGridSelecter->setGridSize(QSize(w, h));
}

void TFrameSelecter::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // The table or slip list took the selector's place: its sub-list goes too.
    if (TFormFukuHinmei *w = ExistingFormFukuHinmei(m_context.owner); w && w->OwnerSelecter == this)
        w->hide();
}

void TFrameSelecter::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    applyTileSize();
}

bool TFrameSelecter::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport can change size without the frame, for example when a scroll bar appears, so
    // its own resizes also re-fit the tiles.
    if (watched == DBCtlGridSelecter->viewport() && event->type() == QEvent::Resize) {
        applyTileSize();
    } else if (watched == DBCtlGridSelecter->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        const QModelIndex index = DBCtlGridSelecter->indexAt(me->position().toPoint());
        // The filter consumes the release, so the view does not act on it again.
        if (me->button() == Qt::RightButton && index.isValid()) {
            // A right click on an item or shop opens its second level; it never chooses.
            DBCtlGridSelecter->setCurrentIndex(index);
            if (isItemOrShopKind(shownKind()))
                ShowSubList();
            return true;
        }
        if (me->button() == Qt::LeftButton && index.isValid()) {
            DBCtlGridSelecter->setCurrentIndex(index);
            // In write mode 0 the hint appears, but Choose still runs. OnChoose receives the mode
            // through EffectiveWriteMode.
            if (WriteMode == wmView)
                m_context.navigator->showItemHint(DBCtlGridSelecter, me->position().toPoint().x(),
                                                  me->position().toPoint().y(), u"* 閲覧モードです *"_s);
            // Key 0 marks a mouse choice; Enter below passes 13.
            Choose(me->modifiers(), 0);
            return true;
        }
    } else if (watched == DBCtlGridSelecter && event->type() == QEvent::FocusOut) {
        // Losing focus forgets the right-Ctrl state, because its release may reach another widget.
        m_rightCtrlDown = false;
    } else if (watched == DBCtlGridSelecter && event->type() == QEvent::KeyRelease) {
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Control)
            m_rightCtrlDown = false;
    } else if (watched == DBCtlGridSelecter && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Only the left Ctrl key keeps the list; the right one is told by its X keysym.
        constexpr quint32 rightControlKeysym = 0xffe4;
        // nativeVirtualKey is platform dependent. Where it does not report this keysym, every Ctrl
        // counts as the left one and keeps the list.
        if (ke->key() == Qt::Key_Control)
            m_rightCtrlDown = ke->nativeVirtualKey() == rightControlKeysym;
        // Enter chooses, except in write mode 0, where a message box appears. The key is consumed
        // either way.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            if (WriteMode == wmView)
                MessageDlg(u"閲覧モードです。"_s, MsgDlgType::Information, mbOK);
            else
                Choose(ke->modifiers(), 13);
            return true;
        }
    } else if (watched == MyCalendar && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const int k = ke->key();
        // Tab and modifier keys pass to the calendar even in write mode 0, so focus and modifier
        // handling keep working.
        if (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Shift || k == Qt::Key_Control
            || k == Qt::Key_Alt)
            return false;
        if (WriteMode == wmView) {
            MessageDlg(u"閲覧モードです。"_s, MsgDlgType::Information, mbOK);
            return true;
        }
        // Enter on the calendar chooses the selected date. Other keys go on to the calendar after
        // the write-mode check.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            Choose(ke->modifiers(), 13);
            return true;
        }
    } else if (watched == EditAssist && event->type() == QEvent::KeyPress) {
        // Down from the filter box into the tiles; Enter takes the first tile.
        auto *ke = static_cast<QKeyEvent *>(event);
        // Only Down is consumed here. The current tile, the first one after a reload, is then
        // ready for Enter.
        if (ke->key() == Qt::Key_Down) {
            DBCtlGridSelecter->setFocus();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
