/*
 * A floating tool window that lists the second-level item or shop choices under one first-level
 * choice and lets the user pick, register or delete them. Reload fills the list from the book's
 * FukuSelecterSql query and keeps the kind, category and parent in SubKind, SubCategory and
 * SubParent, which every later registration, deletion and pick relies on. Picks go back to the
 * selector held in OwnerSelecter. Tile sizes are refitted to the viewport on every show and
 * resize. The placement is read from the registry when the window is made and written back by
 * SavePlacement.
 */
#include "chooser/FormFukuHinmei.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QListWidget>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "chooser/ChoicePanel.h"
#include "chooser/ChoicesNotRead.h"
#include "chooser/FrameSelecter.h"
#include "controls/CellText.h"
#include "controls/NumberText.h"
#include "engine/BookData.h"
#include "engine/MasterCodes.h"
#include "engine/MeisaiDefaults.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Utils.h"
#include "pagekit/PageContext.h"
#include "platform/db/Currency.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

// Reuses the window already made among the owner's direct children, or else makes one as the
// owner's child with the page's book. Only a newly made window gets the pageShown connection, so
// repeated calls never add it twice.
TFormFukuHinmei *FormFukuHinmei(const TPageContext &context)
{
    // The window holds its sub-list, which reads and writes the book of that
    // window's pages and goes with the window.
    TFormFukuHinmei *window = ExistingFormFukuHinmei(context.owner);
    if (!window) {
        window = new TFormFukuHinmei(context.book, context.owner);
        // A page change leaves no sub-list of another page's column behind.
        QObject::connect(context.navigator.get(), &TPageNavigator::pageShown, window, &QWidget::hide);
    }
    return window;
}

// Only direct children are searched, and a null owner gives nullptr.
TFormFukuHinmei *ExistingFormFukuHinmei(const QWidget *owner)
{
    return owner ? owner->findChild<TFormFukuHinmei *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Does nothing when the owner has no sub-list, and none is created.
void HideFormFukuHinmei(const QWidget *owner)
{
    if (TFormFukuHinmei *window = ExistingFormFukuHinmei(owner))
        window->hide();
}

// Without a registry the default is returned unchanged.
int TFormFukuHinmei::readSetting(const QString &section, const QString &key, int def) const
{
    return m_book.reg ? m_book.reg->ReadOrWriteInteger(section, key, def) : def;
}

TFormFukuHinmei::TFormFukuHinmei(const TBook &book, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_book(book)
{
    setObjectName(u"FormFukuHinmei"_s);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF7, 0xF1, 0xE3));
    setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(3);
    DBClGridFukuHinmei = new QListWidget(this);
    DBClGridFukuHinmei->setObjectName(u"DBClGridFukuHinmei"_s);
    // Items flow left to right and wrap, so the list shows as a grid of tiles sized by
    // applyTileSize.
    DBClGridFukuHinmei->setFlow(QListView::LeftToRight);
    DBClGridFukuHinmei->setWrapping(true);
    DBClGridFukuHinmei->setResizeMode(QListView::Adjust);
    DBClGridFukuHinmei->setUniformItemSizes(true);
    DBClGridFukuHinmei->setCursor(Qt::PointingHandCursor);
    DBClGridFukuHinmei->setStyleSheet(u"QListWidget { background: #F4F5ED; }"
                                      "QListWidget::item { border-top: 1px solid #C0C0C0; border-left: 1px solid #C0C0C0; }"
                                      "QListWidget::item:selected:active { background: #ABDBFF; color: black; }"
                                      "QListWidget::item:selected:!active { background: #D1E4DC; color: black; }"_s);
    // Mouse releases are watched on the viewport and keys on the list itself. eventFilter tells
    // the two apart by the watched object.
    DBClGridFukuHinmei->viewport()->installEventFilter(this);
    DBClGridFukuHinmei->installEventFilter(this);
    layout->addWidget(DBClGridFukuHinmei, 1);

    // The name and the buttons on one row, the item's quantity and price
    // under them, so the narrow window keeps every box usable.
    auto *bottom = new QWidget(this);
    auto *rows = new QVBoxLayout(bottom);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    rows->addLayout(row);
    row->addWidget(new QLabel(u"名称"_s, bottom));
    EditTuika = new QLineEdit(bottom);
    EditTuika->setToolTip(u"新規選択肢を記入します。"_s);
    EditTuika->setMinimumWidth(50);
    EditTuika->installEventFilter(this);
    KeepOneLine(EditTuika, kItemNameLength);
    row->addWidget(EditTuika, 1);
    SpBtnPost = new QToolButton(bottom);
    SpBtnPost->setText(u"登録"_s);
    SpBtnPost->setToolTip(u"登録"_s);
    row->addWidget(SpBtnPost);
    SpBtnDelete = new QToolButton(bottom);
    SpBtnDelete->setText(u"削除"_s);
    row->addWidget(SpBtnDelete);
    auto *values = new QHBoxLayout;
    values->setSpacing(2);
    rows->addLayout(values);
    LbQuantity = new QLabel(u"数"_s, bottom);
    values->addWidget(LbQuantity);
    EditQuantity = new QLineEdit(bottom);
    EditQuantity->setObjectName(u"EditQuantity"_s);
    EditQuantity->setMinimumWidth(30);
    // The quantity and price boxes take no input method, so keys go in as plain characters.
    EditQuantity->setAttribute(Qt::WA_InputMethodEnabled, false);
    values->addWidget(EditQuantity, 1);
    LbGaku = new QLabel(u"額"_s, bottom);
    values->addWidget(LbGaku);
    EditGaku = new QLineEdit(bottom);
    EditGaku->setObjectName(u"EditGaku"_s);
    EditGaku->setMinimumWidth(50);
    EditGaku->setAttribute(Qt::WA_InputMethodEnabled, false);
    values->addWidget(EditGaku, 2);
    layout->addWidget(bottom);
    connect(SpBtnPost, &QToolButton::clicked, this, [this] { SpBtnPostClick(); });
    connect(SpBtnDelete, &QToolButton::clicked, this, [this] { SpBtnDeleteClick(); });

    // The least width is the advance of a long sample item name, plus the two 5-pixel margins,
    // plus 32 pixels.
    const int width = fontMetrics().horizontalAdvance(u"アイスクリーム缶詰"_s) + 2 * 5 + 32;
    const QString section = u"HinmeiForm"_s;
    // Without a stored placement the window is placed when it is first shown
    // (PlaceBeside): the fixed default would lie over the selector's buttons.
    m_placed =
        m_book.reg && m_book.reg->valueExists(section, u"Left"_s) && m_book.reg->valueExists(section, u"Top"_s);
    const int top = m_placed ? readSetting(section, u"Top"_s, 100) : 100;
    const int left = m_placed ? readSetting(section, u"Left"_s, 150) : 150;
    // Never narrower than a long item name and the boxes need.
    const int w = std::max(width, m_placed ? readSetting(section, u"Width"_s, 170) : 170);
    const int h = m_placed ? readSetting(section, u"Height"_s, 300) : 300;
    // A placement stored on a larger screen still leaves the window reachable.
    setGeometry(std::max(0, left), std::max(0, top), std::clamp(w, 120, 4000), std::clamp(h, 100, 4000));
}

// Runs only for a window never placed and then marks it placed, so later calls do nothing and
// SavePlacement keeps this position.
void TFormFukuHinmei::PlaceBeside(const QWidget *selecter)
{
    if (m_placed || !selecter)
        return;
    m_placed = true;
    // Right of the selector, level with its tiles; left of it when the
    // screen has no room on the right; kept on the screen either way.
    const QRect sel(selecter->mapToGlobal(QPoint(0, 0)), selecter->size());
    const auto *tiles = qobject_cast<const TFrameSelecter *>(selecter);
    const int top = tiles ? tiles->DBCtlGridSelecter->mapToGlobal(QPoint(0, 0)).y() : sel.top();
    const QScreen *screen = selecter->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 4000, 4000);
    const QRect frame = frameGeometry();
    // Take a 1920-wide screen and a 200-wide frame. A selector from x 100 to 399 puts the window
    // at 400. One from 1700 to 1899 would give 1900, past the edge, so the window goes to 1500,
    // left of the selector.
    int x = sel.right() + 1;
    if (x + frame.width() > room.right() + 1 && sel.left() - frame.width() >= room.left())
        x = sel.left() - frame.width();
    // The upper bound never falls below the left edge, so a frame wider than the screen starts at
    // that edge. y is kept on the screen the same way.
    x = std::clamp(x, room.left(), std::max(room.left(), room.right() + 1 - frame.width()));
    const int y = std::clamp(top, room.top(), std::max(room.top(), room.bottom() + 1 - frame.height()));
    // A window's position is its frame's.
    move(x, y);
}

// Clears the owner pointer and closes the shared query the list was read from.
TFormFukuHinmei::~TFormFukuHinmei()
{
    OwnerSelecter = nullptr;
    if (m_book.data && m_book.data->FukuSelecterSql)
        m_book.data->FukuSelecterSql->close();
}

// A window never placed writes nothing, so the next one made is placed beside the selector again.
void TFormFukuHinmei::SavePlacement() const
{
    if (!m_book.reg || !m_placed)
        return;
    const QRect g = geometry();
    const QString section = u"HinmeiForm"_s;
    m_book.reg->writeInteger(section, u"Top"_s, g.top());
    m_book.reg->writeInteger(section, u"Left"_s, g.left());
    m_book.reg->writeInteger(section, u"Width"_s, g.width());
    m_book.reg->writeInteger(section, u"Height"_s, g.height());
}

// Clears the boxes and the list first, and enables quantity and price only for items. The Sub
// fields are stored even when the kind has no sub-list or the book has no query, so later calls
// see the kind asked for.
void TFormFukuHinmei::Reload(int number, int category, int parent)
{
    const TSelectorKind kind = selectorKindOf(number);
    EditTuika->clear();
    EditQuantity->clear();
    EditGaku->clear();
    for (QWidget *w : {static_cast<QWidget *>(LbQuantity), static_cast<QWidget *>(EditQuantity),
                       static_cast<QWidget *>(LbGaku), static_cast<QWidget *>(EditGaku)})
        w->setEnabled(kind == TSelectorKind::Item);
    SubKind = kind;
    SubCategory = category;
    SubParent = parent;
    DBClGridFukuHinmei->clear();
    Query *q = m_book.data ? m_book.data->FukuSelecterSql : nullptr;
    if (!q)
        return;
    // Closing first lets the same query be opened again with new SQL.
    q->close();
    QStringList sql{u"SELECT DISTINCT d.KOCODE as CODE, d1.NAME"_s};
    if (kind == TSelectorKind::Item)
        sql << u"FROM \"HinmeiList.db\" d, \"HinmeiMast.db\" d1"_s;
    else if (kind == TSelectorKind::Shop || kind == TSelectorKind::ReceiptShop)
        sql << u"FROM \"ShopList.db\" d, \"ShopMast.db\" d1"_s;
    else
        return;
    // Only rows under both the category and the parent are read. KOCODE 0 rows are left out. Names
    // come sorted, with duplicates merged by DISTINCT.
    sql << u"WHERE (d.HIMOKUCODE = %1)"_s.arg(category) << u"     AND (d.OYACODE = %1)"_s.arg(parent)
        << u"     AND (d.KOCODE = d1.CODE )"_s << u"     AND (d.KOCODE <> 0)"_s << u"ORDER BY  d1.NAME"_s;
    q->SQL = sql;
    try {
        q->open();
    } catch (const std::exception &e) {
        q->close();
        SayChoicesNotRead(this, m_book.data, e);
        return;
    }
    QVector<QVariant> values;
    const int codeIndex = q->fieldByName(u"CODE"_s)->index();
    const int nameIndex = q->fieldByName(u"NAME"_s)->index();
    // Records are numbered from 1 and read until fetchRecord fails. Each tile shows a name and
    // keeps its code under Qt::UserRole for currentCode.
    for (int recNo = 1; q->fetchRecord(recNo, values); ++recNo) {
        auto *item = new QListWidgetItem(values.at(nameIndex).toString(), DBClGridFukuHinmei);
        item->setData(Qt::UserRole, values.at(codeIndex));
    }
    // The first tile becomes current, so Enter and 削除 have a row to act on.
    if (DBClGridFukuHinmei->count() > 0)
        DBClGridFukuHinmei->setCurrentRow(0);
    applyTileSize();
}

// QuantityShown records the choice. The quantity box is hidden, not disabled.
void TFormFukuHinmei::SetQuantityVisible(bool visible)
{
    QuantityShown = visible;
    LbQuantity->setVisible(visible);
    EditQuantity->setVisible(visible);
}

// Gives -1 when no row is current or the row carries no code.
int TFormFukuHinmei::currentCode() const
{
    const QListWidgetItem *item = DBClGridFukuHinmei->currentItem();
    return item && item->data(Qt::UserRole).isValid() ? item->data(Qt::UserRole).toInt() : -1;
}

QString TFormFukuHinmei::currentName() const
{
    const QListWidgetItem *item = DBClGridFukuHinmei->currentItem();
    return item ? item->text() : QString();
}

int TFormFukuHinmei::rowCount() const
{
    return DBClGridFukuHinmei->count();
}

// The first row whose text equals the name exactly becomes current. When none matches, the current
// row stays as it was.
bool TFormFukuHinmei::LocateName(const QString &name)
{
    for (int i = 0; i < DBClGridFukuHinmei->count(); ++i)
        if (DBClGridFukuHinmei->item(i)->text() == name) {
            DBClGridFukuHinmei->setCurrentRow(i);
            return true;
        }
    return false;
}

// Copies the current row's name into the name box. For an item, the quantity and price come from
// its master record and stay empty if the code is not found. The code and name then go to the
// owning selector with no modifiers.
void TFormFukuHinmei::Pick()
{
    if (!DBClGridFukuHinmei->currentItem())
        return;
    EditTuika->setText(currentName());
    EditQuantity->clear();
    EditGaku->clear();
    if (SubKind == TSelectorKind::Item) {
        Table &t = *m_book.data->HinmeiMstTbl;
        if (t.locate(u"CODE"_s, currentCode())) {
            EditQuantity->setText(t.fieldByName(u"QUANTITY"_s)->asString());
            EditGaku->setText(t.fieldByName(u"GAKU"_s)->asString());
        }
    }
    if (OwnerSelecter)
        OwnerSelecter->ChooseFromSubList(currentCode(), currentName(), Qt::NoModifier, 0);
}

// Registers only when there is a name and a window title. An item's values are read with 1 as the
// empty quantity and with tax index 3. A refused value returns before the name box is cleared, so
// the typed name stays for correction, and any other outcome clears it.
bool TFormFukuHinmei::SpBtnPostClick()
{
    const QString name = EditTuika->text().trimmed();
    bool added = false;
    if (!name.isEmpty() && !windowTitle().isEmpty()) {
        if (SubKind == TSelectorKind::Item) {
            const std::optional<TChoiceValues> values = ReadChoiceValues(EditGaku, EditQuantity, 1.0);
            if (!values)
                return false;
            added = AddHinmeiListSubItem(*m_book.data, SubCategory, SubParent, -1, name, 3, values->quantity,
                                         values->price);
        } else if (SubKind == TSelectorKind::Shop || SubKind == TSelectorKind::ReceiptShop) {
            added = AddShopListSubItem(*m_book.data, SubCategory, SubParent, -1, name);
        }
        if (added) {
            // After an addition the list is read again and the new name made current.
            Reload(numberOf(SubKind), SubCategory, SubParent);
            LocateName(name);
        }
    }
    EditTuika->clear();
    return added;
}

// Needs an open query, at least one row and a current code. Otherwise nothing happens, and even
// the name box keeps its text.
void TFormFukuHinmei::SpBtnDeleteClick()
{
    Query *q = m_book.data ? m_book.data->FukuSelecterSql : nullptr;
    if (!q || !q->isActive() || DBClGridFukuHinmei->count() == 0 || currentCode() < 0)
        return;
    Table &t = SubKind == TSelectorKind::Item ? *m_book.data->HinmeiLstTbl : *m_book.data->ShopLstTbl;
    // The row is found by category, parent and current code. The question names the parent item or
    // shop, chosen by SubKind.
    if (t.locate(u"HIMOKUCODE;OYACODE;KOCODE"_s, QVariantList{SubCategory, SubParent, currentCode()})) {
        const QString parentName =
            SubKind == TSelectorKind::Item ? HinmeiCodeToName(*m_book.data, SubParent)
                                            : ShopCodeToName(*m_book.data, SubParent);
        if (MessageDlg(parentName + u" の "_s + currentName() + u" を削除します"_s, MsgDlgType::Confirmation,
                       mbOK | mbCancel)
            == mrOk)
            t.remove();
        // The list is read again even when the user cancels the question.
        Reload(numberOf(SubKind), SubCategory, SubParent);
    }
    EditTuika->clear();
}

// Fits whole tiles into the viewport. Columns are the viewport width over the tile width, rows its
// height over SubRowHeight, each rounded and at least 1. A 320 by 200 viewport with 150-wide tiles
// and 20-high rows gives 2 columns and 10 rows. With a hidden 16-pixel bar each tile is (320 - 16
// - 1) / 2 = 151 wide.
void TFormFukuHinmei::applyTileSize()
{
    const QSize area = DBClGridFukuHinmei->viewport()->size();
    const int cols = std::max(1, int(std::lround(double(area.width()) / std::max(1, m_tileWidth))));
    const int rows = std::max(1, int(std::lround(double(area.height()) / std::max(1, SubRowHeight))));
    // The wrapping list keeps room for its scroll bar whether it shows or
    // not; without it the last column would go to the next row.
    const int bar = DBClGridFukuHinmei->verticalScrollBar()->isVisible()
                        ? 0
                        : DBClGridFukuHinmei->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int w = std::max(1, (area.width() - bar - 1) / cols);
    // A tile is never shorter than one text line plus 4 pixels, whatever the row count allows.
    const int h = std::max(std::max(1, area.height() / rows), fontMetrics().height() + 4);
    // Both the grid and each item's size hint are set, so every tile takes the same cell.
    DBClGridFukuHinmei->setGridSize(QSize(w, h));
    for (int i = 0; i < DBClGridFukuHinmei->count(); ++i)
        DBClGridFukuHinmei->item(i)->setSizeHint(QSize(w, h));
}

void TFormFukuHinmei::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Tile width and row height are read from the registry on each show, at least 2 and 1 pixels,
    // before the tiles are sized.
    m_tileWidth = std::max(2, readSetting(u"FormFukuHinmei"_s, u"SelecterPanelWidth"_s, 150));
    SubRowHeight = std::max(1, readSetting(u"FormFukuHinmei"_s, u"SelecterPanelHeight"_s, SubRowHeight));
    applyTileSize();
}

void TFormFukuHinmei::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every resize refits the tiles.
    applyTileSize();
}

bool TFormFukuHinmei::eventFilter(QObject *watched, QEvent *event)
{
    // Every mouse release on the viewport is consumed, one on empty space too, so the list's own
    // click handling never runs.
    if (watched == DBClGridFukuHinmei->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        QListWidgetItem *item = DBClGridFukuHinmei->itemAt(me->position().toPoint());
        // A right click only moves the current row; it never picks.
        if (item) {
            DBClGridFukuHinmei->setCurrentItem(item);
            if (me->button() == Qt::LeftButton)
                Pick();
        }
        return true;
    }
    if (watched == DBClGridFukuHinmei && event->type() == QEvent::KeyPress) {
        // Without an owning selector the list handles keys itself.
        if (!OwnerSelecter)
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        switch (ke->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Tab:
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
            // Arrow, Tab and modifier keys go on to the list, so the current row can still move.
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter chooses the current row through the owner, with the key's modifiers, unless
            // the owner is in wmView.
            if (OwnerSelecter->WriteMode != wmView) {
                OwnerSelecter->ChooseFromSubList(currentCode(), currentName(), ke->modifiers(), 13);
                return true;
            }
            break;
        default:
            break;
        }
        // Any other key, and Enter in view mode, is consumed with a notice to use the name box
        // instead.
        MessageDlg(u"選択肢は下の入力窓より記入します。"_s, MsgDlgType::Information, mbOK);
        return true;
    }
    if (watched == EditTuika && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Enter in the name box registers, as the 登録 button does.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            SpBtnPostClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
