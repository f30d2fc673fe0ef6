/*
 * Edits the income, expense and account settings of an open book, one page at a time, and saves
 * them back to the book's database. BuildPage loads the chosen page's rows into m_rows, together
 * with a group row that holds the page-wide closing-day settings. The order list on the left and
 * the record panel beside it show one current row at a time; the list view can replace both and
 * shows every row. Handlers write into the held rows through setField, while typed boxes (name,
 * memo, opening balance) and typed list cells are only taken in by DataSetPost1Execute, which
 * every move, page change and save runs first so that a refused text keeps the user where they
 * are. SaveChanges and closeEvent write the held rows through m_rows.save and reload the book's
 * caches, and m_busy (set by Blocker) silences the handlers while the dialog fills its own
 * controls.
 */
#include "dialogs/FormHimokuSettei.h"

#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/CellText.h"
#include "controls/ControlUtils.h"
#include "controls/NumberListKeys.h"
#include "controls/DropDownCombo.h"
#include "controls/EscapeDropsTyping.h"
#include "controls/FrameBtn.h"
#include "controls/MySpeedButton.h"
#include "controls/NumberText.h"
#include "controls/PickListDelegate.h"
#include "dialogs/FormSimeTukiSet.h"
#include "dialogs/FormSimebiList.h"
#include "dialogs/HimokuListView.h"
#include "dialogs/HimokuSonota.h"
#include "dialogs/ModalForm.h"
#include "engine/BookCodes.h"
#include "engine/BookData.h"
#include "engine/HimokuCache.h"
#include "engine/NameRules.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "platform/db/Currency.h"
#include "platform/db/Database.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/system/Exception.h"
#include "platform/ui/Dialogs.h"

namespace {

// Column name of a row's name: ListCellTyped compares list fields against it, and takeName writes
// the name under it.
const QString kName = QStringLiteral("NAME");

// The page a BUNRUI belongs to, as its name.
QString pageNameOf(int bunrui)
{
    // Any class that himokuKindOfClass maps to neither Income nor Expense is named as the account
    // page.
    switch (himokuKindOfClass(bunrui)) {
    case THimokuKind::Income:
        return QStringLiteral("収入");
    case THimokuKind::Expense:
        return QStringLiteral("支出");
    default:
        return QStringLiteral("口座");
    }
}

// Fills 31 items: indexes 0 to 29 are days 1 to 30 and index 30 is month end (月末). simebiIndex and
// the change handlers (index + 1) convert between the two.
void fillSimebi(QComboBox *c)
{
    for (int d = 1; d <= 30; ++d)
        c->addItem(QString::number(d));
    c->addItem(QStringLiteral("月末"));
    // A day typed in digits is that day, or refused: 32 is no 30, and
    // nothing is asked about a day the user did not choose.
    TNumberListKeys::Install(c, QStringLiteral("日"));
}

// Item positions follow the list's order, and the activated handlers store that position (or
// position - 1) as the column value, so the lists must keep their order.
void fillNames(QComboBox *c, const auto &names)
{
    for (const auto &n : names)
        c->addItem(n.toString());
}

// Maps a stored closing day to its item in fillSimebi's list: null, 0 or anything from 31 up is
// month end (index 30), a negative day selects nothing (-1), and days 1 to 30 go to day - 1. For
// example, 15 gives 14 and 31 gives 30.
int simebiIndex(const QVariant &v)
{
    const int d = v.toInt();
    if (v.isNull() || d == 0 || d >= 31)
        return 30;
    return d < 0 ? -1 : d - 1;
}

TFrameBtn *frameButton(const QString &caption, QWidget *parent)
{
    auto *b = new TFrameBtn(parent);
    b->setText(caption);
    b->setMinimumSize(64, 26);
    return b;
}

// Combos filled from fixed lists must not fire while the dialog sets them.
struct Blocker
{
    // Restores the flag's previous value rather than clearing it, so a Blocker nested inside
    // another leaves m_busy true until the outermost one ends.
    explicit Blocker(bool &busy) : m_busy(busy), m_old(busy) { m_busy = true; }
    ~Blocker() { m_busy = m_old; }
    bool &m_busy;
    bool m_old;
};

} // namespace

// Opens the settings dialog modally on pageKind (1 income, 2 expense, 3 accounts when the book
// uses accounts); a closed book gives mrCancel without a dialog.
int OpenHimokuSettei(const TBook &book, QWidget *owner, int pageKind)
{
    if (!book.isOpen())
        return mrCancel;
    TFormHimokuSettei form(book, owner);
    // The constructor already set the combo to the expense page, so page 0 only shows the combo.
    form.SelectPage(0);
    // A pageKind outside the combo's items (for example 3 when only income and expense are listed)
    // leaves the expense page. CmbBoxTitleChange returns at once when the chosen page is the one
    // already built.
    if (pageKind >= 1 && pageKind <= form.CmbBoxTitle->count()) {
        form.CmbBoxTitle->setCurrentIndex(pageKind - 1);
        form.CmbBoxTitleChange();
    }
    const int result = ModalForms::exec(form);
    // Whatever was saved, the pages find it in the caches.
    WaitCursor wait;
    // The caches are reloaded whatever the dialog returned, and only if the book is still open
    // afterwards.
    if (book.isOpen())
        LoadHimokuCaches(*book.caches, book.db(), book.values->TokubetuShowFlag);
    return result;
}

// The page combo is filled under Blocker so that adding items and choosing index 1 do not run
// CmbBoxTitleChange before any page exists; BuildPage(2) then builds the expense page that index 1
// stands for.
TFormHimokuSettei::TFormHimokuSettei(const TBook &book, QWidget *parent)
    : QDialog(parent), m_book(book), m_db(book.db()), m_rows(m_db)
{
    setObjectName(QStringLiteral("FormHimokuSettei"));
    setWindowTitle(QStringLiteral("設定フォーム"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetControlHelpContext(this, 10046);
    buildUi();
    {
        Blocker b(m_busy);
        CmbBoxTitle->addItem(QStringLiteral("収入の設定"));
        CmbBoxTitle->addItem(QStringLiteral("支出の設定"));
        // The account page is offered only when the book's KouzaUseFlag is set, so the combo holds
        // two or three pages.
        if (m_book.values->KouzaUseFlag)
            CmbBoxTitle->addItem(QStringLiteral("口座の設定"));
        CmbBoxTitle->setCurrentIndex(1);
    }
    BuildPage(2);
    // Enter in the record panels: the name and memo edits take the row in,
    // the other controls hand the focus on.
    for (QWidget *panel : {PnlIriDeru, PnlCard})
        for (QWidget *w : panel->findChildren<QWidget *>())
            if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w))
                w->installEventFilter(this);
}

TFormHimokuSettei::~TFormHimokuSettei()
{
    // Hiding a dialog that goes takes the focus from its box, which would
    // read the box into rows that are gone by then.
    for (QLineEdit *box : {DBEditSyokizan, DBEditKouzaMemo, DBEditHimokuMemo})
        disconnect(box, nullptr, this, nullptr);
    // Turning help mode off removes the application-wide event filter and pops the What's This
    // cursor that help mode pushed, so neither outlives the dialog.
    setHelpMode(false);
}

// Builds the head row, the page-wide closing-day group, the button bar, and the body (order list,
// record panel stack, hidden list view, PnlSonota), then connects every control to the held rows.
void TFormHimokuSettei::buildUi()
{
    auto *v = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    CmbBoxTitle = new QComboBox(this);
    LbTitle = new QLabel(this);
    // The fixed title label, larger and bold, stays hidden until SelectPage shows it in place of
    // the page combo.
    QFont big = LbTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    LbTitle->setFont(big);
    LbTitle->hide();
    head->addWidget(CmbBoxTitle);
    head->addWidget(LbTitle);
    head->addStretch(1);
    FrBtnNendo = frameButton(QStringLiteral("家計簿の年度設定"), this);
    SpBtnlClose = frameButton(QStringLiteral("閉じる"), this);
    FrBtnHelp = frameButton(QStringLiteral("?"), this);
    FrBtnHelp->setObjectName(QStringLiteral("FrBtnHelp"));
    FrBtnHelp->setMinimumSize(26, 26);
    FrBtnHelp->setToolTip(QStringLiteral("調べたい所をクリックします。"));
    // A toggling button of its own group: its downChanged turns help mode on and off through
    // setHelpMode.
    FrBtnHelp->setGroupIndex(1);
    FrBtnHelp->setAllowAllUp(true);
    head->addWidget(FrBtnNendo);
    head->addWidget(FrBtnHelp);
    head->addWidget(SpBtnlClose);
    v->addLayout(head);

    GBxPageSimeBi = new QGroupBox(this);
    auto *g = new QHBoxLayout(GBxPageSimeBi);
    // The page-wide closing-day controls: their handlers write into m_rows.group(), never into the
    // current row.
    DBCmbPageSimebi = new QComboBox(GBxPageSimeBi);
    fillSimebi(DBCmbPageSimebi);
    DBCmbPageSimebiShift = new QComboBox(GBxPageSimeBi);
    // Items 0 to 2 are stored as index - 1, that is -1, 0 and 1 in SIMESHIFT.
    DBCmbPageSimebiShift->addItems({QStringLiteral("一ヶ月前"), QStringLiteral("そのまま"), QStringLiteral("一ヶ月後")});
    DBCmbPageSimeHolidayShift = new QComboBox(GBxPageSimeBi);
    fillNames(DBCmbPageSimeHolidayShift, HolidayShiftNames);
    DBCmbPageSimeAddDay = new QComboBox(GBxPageSimeBi);
    fillNames(DBCmbPageSimeAddDay, SimeAddDayNames);
    FrBtnSimeRireki = frameButton(QStringLiteral("履歴"), GBxPageSimeBi);
    g->addWidget(new QLabel(QStringLiteral("締め日"), GBxPageSimeBi));
    g->addWidget(DBCmbPageSimebi);
    g->addWidget(FrBtnSimeRireki);
    g->addWidget(new QLabel(QStringLiteral("月度表記"), GBxPageSimeBi));
    g->addWidget(DBCmbPageSimebiShift);
    g->addWidget(new QLabel(QStringLiteral("締め日調整"), GBxPageSimeBi));
    g->addWidget(DBCmbPageSimeHolidayShift);
    g->addWidget(DBCmbPageSimeAddDay);
    g->addStretch(1);
    v->addWidget(GBxPageSimeBi);

    auto *bar = new QHBoxLayout;
    BtnApply = MakeBarButton(QStringLiteral("保存"), this, 52);
    BtnPost = MakeBarButton(QStringLiteral("登録"), this, 52);
    BtnInsert = MakeBarButton(QStringLiteral("新規"), this, 52);
    BtnCancel = MakeBarButton(QStringLiteral("取消"), this, 52);
    BtnDelete = MakeBarButton(QStringLiteral("削除"), this, 52);
    BtnCancelAll = MakeBarButton(QStringLiteral("全取消"), this, 52);
    for (auto *b : {BtnApply, BtnPost, BtnInsert, BtnCancel, BtnDelete, BtnCancelAll})
        bar->addWidget(b);
    bar->addSpacing(16);
    FrBtnItiran = frameButton(QStringLiteral("一覧表示"), this);
    // Both stay down while on (a latched button of a group of its own).
    FrBtnItiran->setGroupIndex(2);
    FrBtnItiran->setAllowAllUp(true);
    bar->addWidget(FrBtnItiran);
    // The list view's edit switch is hidden until 一覧表示 shows the list view.
    FrBtnEditGrid = frameButton(QStringLiteral("編集可能"), this);
    FrBtnEditGrid->setGroupIndex(3);
    FrBtnEditGrid->setAllowAllUp(true);
    FrBtnEditGrid->hide();
    bar->addWidget(FrBtnEditGrid);
    bar->addStretch(1);
    v->addLayout(bar);

    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    // One column of names. A line here is a position in m_rows.shown(), not an index into
    // m_rows.rows(); the cell handler converts between them.
    STGridPos = new QTableWidget(0, 1, this);
    STGridPos->setObjectName(QStringLiteral("STGridPos"));
    STGridPos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    STGridPos->setSelectionBehavior(QAbstractItemView::SelectRows);
    STGridPos->setSelectionMode(QAbstractItemView::SingleSelection);
    STGridPos->horizontalHeader()->setStretchLastSection(true);
    // Lines are dragged by their number on the left, as in a list of order.
    STGridPos->verticalHeader()->setSectionsMovable(true);
    STGridPos->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    STGridPos->setMinimumWidth(200);
    ChkBoxNonVisible = new QCheckBox(this);
    left->addWidget(STGridPos, 1);
    left->addWidget(ChkBoxNonVisible);
    body->addLayout(left);

    // Holds the income/expense panel and the account panel; BuildPage shows the one that fits the
    // page.
    PnlRecord = new QStackedWidget(this);
    PnlIriDeru = buildIriDeruPanel();
    PnlCard = buildCardPanel();
    PnlRecord->addWidget(PnlIriDeru);
    PnlRecord->addWidget(PnlCard);
    // Lines of the list view are indexes into m_rows.rows() and include hidden rows, unlike the
    // order list.
    MyDBGrid1 = new THimokuListView(this);
    MyDBGrid1->hide();
    body->addWidget(PnlRecord, 1);
    body->addWidget(MyDBGrid1, 3);
    PnlSonota = new THimokuSonota(m_book, this);
    body->addWidget(PnlSonota);
    v->addLayout(body, 1);
    resize(900, 560);

    // Guarded by m_busy, so that the constructor's filling and the rollback in CmbBoxTitleChange
    // do not build a page again.
    connect(CmbBoxTitle, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_busy)
            CmbBoxTitleChange();
    });
    // Closing goes through closeEvent, which takes in the shown row and saves.
    connect(SpBtnlClose, &QAbstractButton::clicked, this, &QDialog::close);
    // Escape gives up every edit of the shown row not yet saved first (what
    // is being typed and what was taken from a box already left), as 取消
    // does; only the next one closes the dialog, which keeps the rest.
    EscapeDropsTyping(this, [this] {
        if (showingNewRow()) {
            giveUpNewRow();
            return true;
        }
        // A row with no edits does not consume Escape, which then goes on to close the dialog.
        if (m_current < 0 || !shownRowEdited())
            return false;
        DataSetCancel1Execute();
        return true;
    });
    // The year settings dialog works on the book directly; nothing shown here is reloaded after
    // it.
    connect(FrBtnNendo, &QAbstractButton::clicked, this, [this] {
        if (!m_book.isOpen())
            return;
        TFormSimeTukiSet form(m_book, this);
        ModalForms::exec(form);
    });
    connect(BtnApply, &QAbstractButton::clicked, this, [this] {
        // After a save the new row counts as posted, and the order list is drawn again from the
        // saved rows.
        if (SaveChanges()) {
            m_newLc = -1;
            FillOrderGrid();
        }
    });
    connect(BtnPost, &QAbstractButton::clicked, this, [this] {
        // Once posted, a row made by 新規 becomes an ordinary row: 取消 then restores its snapshot
        // instead of removing it.
        if (DataSetPost1Execute())
            m_newLc = -1;
    });
    connect(BtnInsert, &QAbstractButton::clicked, this, &TFormHimokuSettei::DataSetInsert1Execute);
    connect(BtnCancel, &QAbstractButton::clicked, this, &TFormHimokuSettei::DataSetCancel1Execute);
    connect(BtnDelete, &QAbstractButton::clicked, this, &TFormHimokuSettei::DataSetDelete1Execute);
    connect(BtnCancelAll, &QAbstractButton::clicked, this, &TFormHimokuSettei::DataSetCancelUpdates1Execute);
    connect(FrBtnItiran, &TMySpeedButton::downChanged, this, [this](bool on) {
        // The panel's boxes or the list's cell being typed go into the row
        // before the other view shows it; a refusal keeps this view.
        if (!m_busy && !DataSetPost1Execute()) {
            // Under Blocker the button goes back to the previous view without posting a second
            // time.
            Blocker b(m_busy);
            FrBtnItiran->SetDown(!on);
            return;
        }
        // Leaving the list view also turns list editing off, which runs takeListCell through the
        // edit switch's handler.
        if (!on)
            FrBtnEditGrid->SetDown(false);
        STGridPos->setVisible(!on);
        ChkBoxNonVisible->setVisible(!on);
        PnlRecord->setVisible(!on);
        MyDBGrid1->setVisible(on);
        FrBtnEditGrid->setVisible(on);
        if (on) {
            fillListView();
            // m_current is a row index, which is also the line of the list view because the list
            // holds every row.
            const int line = m_current;
            if (line >= 0) {
                Blocker b(m_busy);
                MyDBGrid1->setCurrentCell(line, qMax(0, MyDBGrid1->currentColumn()));
            }
        }
    });
    connect(FrBtnEditGrid, &TMySpeedButton::downChanged, this, [this](bool on) {
        // Turning editing off first takes in a cell that is still held; if that cell is refused,
        // editing stays on.
        if (!on && !m_busy && !takeListCell()) {
            Blocker b(m_busy);
            FrBtnEditGrid->SetDown(true);
            return;
        }
        listEditToggled(on);
    });
    // A typed cell is read once its editor has closed, so that a message
    // about it does not come while the editor still has the focus; a button
    // reads it at once (takeListCell).
    connect(MyDBGrid1, &THimokuListView::cellTyped, this, [this](int line, const QString &field, const QString &text) {
        // Only the latest typed cell is held. The zero-delay timer takes it in once control
        // returns to the event loop.
        m_typedCell = TypedCell{line, field, text};
        QTimer::singleShot(0, this, [this] { takeListCell(); });
    });
    connect(MyDBGrid1, &QTableWidget::currentCellChanged, this, [this](int line, int, int previous, int) {
        // Moves onto the same line, or onto lines past the held rows, are ignored; a refused post
        // puts the list back on the previous line.
        if (m_busy || line == previous || line < 0 || line >= m_rows.rows().size())
            return;
        if (!DataSetPost1Execute()) {
            Blocker b(m_busy);
            MyDBGrid1->setCurrentCell(previous, MyDBGrid1->currentColumn());
            return;
        }
        setCurrentRow(line);
    });
    connect(FrBtnHelp, &TMySpeedButton::downChanged, this, &TFormHimokuSettei::setHelpMode);
    // Showing or hiding hidden rows only changes which rows the order list shows; nothing in the
    // rows changes.
    connect(ChkBoxNonVisible, &QCheckBox::toggled, this, [this](bool on) {
        if (m_busy)
            return;
        m_rows.setShowHidden(on);
        FillOrderGrid();
    });
    connect(STGridPos, &QTableWidget::currentCellChanged, this, [this](int line, int, int previous, int) {
        if (m_busy || line == previous)
            return;
        // The grid's line is turned into a row index through shown() before the row is made
        // current.
        const QList<int> shown = m_rows.shown();
        if (line < 0 || line >= shown.size())
            return;
        // Leaving a row takes its name in first; a refused name keeps the row.
        if (!DataSetPost1Execute()) {
            Blocker b(m_busy);
            STGridPos->setCurrentCell(previous, 0);
            return;
        }
        setCurrentRow(shown.at(line));
    });
    connect(STGridPos->verticalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        if (m_busy)
            return;
        // The header only carried the drag: the rows themselves take the new
        // order and the list is drawn again from them.
        QHeaderView *header = STGridPos->verticalHeader();
        {
            Blocker b(m_busy);
            // The header's visual order is set back at once so that its numbers match the lines
            // again; the rows themselves carry the order.
            header->moveSection(to, from);
        }
        // If the post is refused the order stays unchanged, because the header has already been
        // restored.
        if (!DataSetPost1Execute())
            return;
        // The list is redrawn only when moveShown reports a move; the dragged row is then looked
        // up on its new line.
        if (m_rows.moveShown(from, to)) {
            FillOrderGrid();
            // The dragged row is the current one, on its new line.
            setCurrentRow(m_rows.shown().at(to));
        }
    });

    // Handled by DBCmbPageSimebiChange, which checks m_busy itself and may ask about the
    // closing-day history.
    connect(DBCmbPageSimebi, &QComboBox::currentIndexChanged, this, &TFormHimokuSettei::DBCmbPageSimebiChange);
    connect(DBCmbPageSimebiShift, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_busy)
            m_rows.group().set(QStringLiteral("SIMESHIFT"), i - 1);
    });
    connect(DBCmbPageSimeHolidayShift, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_busy)
            m_rows.group().set(QStringLiteral("SIMEHOLIDAYSHIFT"), i);
    });
    connect(DBCmbPageSimeAddDay, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_busy)
            m_rows.group().set(QStringLiteral("SIMEADDDAY"), i - 1);
    });
    connect(FrBtnSimeRireki, &QAbstractButton::clicked, this, [this] {
        // The history shows the rows again from what they hold.
        if (DataSetPost1Execute())
            OpenSimebiRireki(m_rows.pageKind());
    });
}

// Builds the income/expense record panel. The name is taken in only on a post (takeName), while
// the memo is also taken when its box is left.
QWidget *TFormHimokuSettei::buildIriDeruPanel()
{
    auto *panel = new QGroupBox(this);
    SetControlHelpContext(panel, 10049);
    auto *f = new QFormLayout(panel);
    DBEditHimokuName = new QLineEdit(panel);
    DBEditHimokuName->setObjectName(QStringLiteral("DBEditHimokuName"));
    KeepOneLine(DBEditHimokuName, kCategoryNameLength);
    LbCode = new QLabel(panel);
    LbPos = new QLabel(panel);
    auto *posRow = new QHBoxLayout;
    posRow->addWidget(LbPos);
    // ▲ and ▼ move the current row one line up or down in the shown order through moveCurrent.
    auto *up = MakeBarButton(QStringLiteral("▲"), panel, 52);
    auto *down = MakeBarButton(QStringLiteral("▼"), panel, 52);
    up->setMinimumSize(26, 22);
    down->setMinimumSize(26, 22);
    posRow->addWidget(up);
    posRow->addWidget(down);
    posRow->addStretch(1);
    LbKouza = new QLabel(panel);
    DBCmbKouza = new QComboBox(panel);
    LbZeiAtukai = new QLabel(QStringLiteral("主な税扱い"), panel);
    DBCmbZeiAtukai = new QComboBox(panel);
    fillNames(DBCmbZeiAtukai, ZeiAtukaiNames);
    DBEditHimokuMemo = new QLineEdit(panel);
    KeepOneLine(DBEditHimokuMemo, kCategoryMemoLength);
    DBChkVisible = new QCheckBox(QStringLiteral("表示する"), panel);
    DBChkTokubetu = new QCheckBox(QStringLiteral("特別費目"), panel);
    DBChkBoxYosanWarn = new QCheckBox(QStringLiteral("予算警告に含める"), panel);
    f->addRow(QStringLiteral("費目名"), DBEditHimokuName);
    f->addRow(QStringLiteral("内部コード"), LbCode);
    f->addRow(QStringLiteral("表示順"), posRow);
    f->addRow(LbKouza, DBCmbKouza);
    f->addRow(LbZeiAtukai, DBCmbZeiAtukai);
    f->addRow(QStringLiteral("メモ"), DBEditHimokuMemo);
    f->addRow(QString(), DBChkVisible);
    f->addRow(QString(), DBChkTokubetu);
    f->addRow(QString(), DBChkBoxYosanWarn);

    connect(up, &QAbstractButton::clicked, this, &TFormHimokuSettei::SpinButtonUpClick);
    connect(down, &QAbstractButton::clicked, this, &TFormHimokuSettei::SpinButtonDownClick);
    connect(DBEditHimokuMemo, &QLineEdit::editingFinished, this, [this] { takeTypedBoxes(); });
    // activated fires only on the user's choice, so the panel being filled by showRecord never
    // writes AITECODE back.
    connect(DBCmbKouza, &QComboBox::activated, this,
            [this] { setField(QStringLiteral("AITECODE"), DBCmbKouza->currentData()); });
    connect(DBCmbZeiAtukai, &QComboBox::activated, this, [this](int i) { setField(QStringLiteral("ZEIATUKAI"), i); });
    // toggled also fires when showRecord fills the box, but setField and this guard both check
    // m_busy. When hidden rows are not listed, hiding a row redraws the list, which drops that row
    // from it and moves the selection to another row.
    connect(DBChkVisible, &QCheckBox::toggled, this, [this](bool on) {
        setField(QStringLiteral("VISIBLE"), on);
        if (!m_busy && !m_rows.showHidden())
            FillOrderGrid();
    });
    connect(DBChkTokubetu, &QCheckBox::toggled, this, [this](bool on) { setField(QStringLiteral("TOKUBETU"), on); });
    connect(DBChkBoxYosanWarn, &QCheckBox::toggled, this,
            [this](bool on) { setField(QStringLiteral("YOSANWARN"), on); });
    return panel;
}

QWidget *TFormHimokuSettei::buildCardPanel()
{
    auto *panel = new QGroupBox(QStringLiteral("口座情報"), this);
    SetControlHelpContext(panel, 10050);
    auto *f = new QFormLayout(panel);
    LbCardCode = new QLabel(panel);
    DBEditKouzaName = new QLineEdit(panel);
    DBEditKouzaName->setObjectName(QStringLiteral("DBEditKouzaName"));
    KeepOneLine(DBEditKouzaName, kCategoryNameLength);
    DBCmbSyubetu = new QComboBox(panel);
    // Account classes 3 to 23 from BunruiTable, each item carrying its class number as data for
    // BUNRUI.
    for (int b = 3; b <= 23; ++b)
        DBCmbSyubetu->addItem(BunruiTable[size_t(b)].name.toString(), b);
    auto *kind = new QGroupBox(QStringLiteral("口座属性"), panel);
    auto *kl = new QGridLayout(kind);
    LbBu1Name = new QLabel(kind);
    LbBu2Name = new QLabel(kind);
    RbKarigata = new QRadioButton(QStringLiteral("借方"), kind);
    RbKasigata = new QRadioButton(QStringLiteral("貸方"), kind);
    // They show the class's side; the class alone decides it.
    RbKarigata->setEnabled(false);
    RbKasigata->setEnabled(false);
    kl->addWidget(new QLabel(QStringLiteral("大分類"), kind), 0, 0);
    kl->addWidget(LbBu1Name, 0, 1);
    kl->addWidget(new QLabel(QStringLiteral("小分類"), kind), 1, 0);
    kl->addWidget(LbBu2Name, 1, 1);
    kl->addWidget(RbKarigata, 0, 2);
    kl->addWidget(RbKasigata, 1, 2);
    DBEditSyokizan = new QLineEdit(panel);
    DBEditSyokizan->setObjectName(QStringLiteral("DBEditSyokizan"));
    // Input methods are turned off because the box takes only amounts and expressions.
    DBEditSyokizan->setAttribute(Qt::WA_InputMethodEnabled, false);
    DBEditSyokizan->setAlignment(Qt::AlignRight);
    LbCardPos = new QLabel(panel);
    auto *posRow = new QHBoxLayout;
    posRow->addWidget(LbCardPos);
    auto *up = MakeBarButton(QStringLiteral("▲"), panel, 52);
    auto *down = MakeBarButton(QStringLiteral("▼"), panel, 52);
    up->setMinimumSize(26, 22);
    down->setMinimumSize(26, 22);
    posRow->addWidget(up);
    posRow->addWidget(down);
    posRow->addStretch(1);
    DBCmbSimebi = new QComboBox(panel);
    fillSimebi(DBCmbSimebi);
    FrBtnKouzaSimeRireki = frameButton(QStringLiteral("履歴"), panel);
    auto *simeRow = new QHBoxLayout;
    simeRow->addWidget(DBCmbSimebi);
    simeRow->addWidget(FrBtnKouzaSimeRireki);
    DBCmbSimeHolidayShift = new QComboBox(panel);
    fillNames(DBCmbSimeHolidayShift, HolidayShiftNames);
    DBCmbSimeAddDay = new QComboBox(panel);
    fillNames(DBCmbSimeAddDay, SimeAddDayNames);
    auto *adjust = new QHBoxLayout;
    adjust->addWidget(DBCmbSimeHolidayShift);
    adjust->addWidget(DBCmbSimeAddDay);
    DBCmbSimebiShift = new QComboBox(panel);
    DBCmbSimebiShift->addItems({QStringLiteral("一ヶ月前"), QStringLiteral("そのまま"), QStringLiteral("一ヶ月後")});
    DBCmbCycle = new QComboBox(panel);
    DBCmbCycle->addItems(THimokuListView::cycleNames());
    // Payment day list: なし at index 0, then days 1 to 30 at indexes 1 to 30 and month end at 31;
    // stored as -1 for なし and as the index otherwise.
    DBCmbFuribi = new QComboBox(panel);
    DBCmbFuribi->addItem(QStringLiteral("なし"));
    fillSimebi(DBCmbFuribi);
    DBCmbHolidayShift = new QComboBox(panel);
    fillNames(DBCmbHolidayShift, HolidayShiftNames);
    // The other-account list is read again from the database just before it drops down, so it
    // offers saved accounts only, as the note under it says.
    auto *aite = new TDropDownCombo(panel);
    connect(aite, &TDropDownCombo::aboutToDropDown, this, [this] { RefillAiteKouza(); });
    DBCmbAiteKouza = aite;
    DBEditKouzaMemo = new QLineEdit(panel);
    KeepOneLine(DBEditKouzaMemo, kCategoryMemoLength);
    DBChkKouzaVisible = new QCheckBox(QStringLiteral("表示する"), panel);
    f->addRow(QStringLiteral("内部コード"), LbCardCode);
    f->addRow(QStringLiteral("口座名"), DBEditKouzaName);
    f->addRow(QStringLiteral("種別"), DBCmbSyubetu);
    f->addRow(kind);
    f->addRow(QStringLiteral("初期残高"), DBEditSyokizan);
    f->addRow(QStringLiteral("表示順"), posRow);
    f->addRow(QStringLiteral("締め日"), simeRow);
    f->addRow(QStringLiteral("締め日調整"), adjust);
    f->addRow(QStringLiteral("月度表記"), DBCmbSimebiShift);
    f->addRow(QStringLiteral("振込月"), DBCmbCycle);
    f->addRow(QStringLiteral("振込日"), DBCmbFuribi);
    f->addRow(QStringLiteral("振込日調整"), DBCmbHolidayShift);
    f->addRow(QStringLiteral("主な相手口座"), DBCmbAiteKouza);
    f->addRow(QString(), new QLabel(QStringLiteral("（新規口座は一度保存\nしてから指定します。）"), panel));
    f->addRow(QStringLiteral("メモ"), DBEditKouzaMemo);
    f->addRow(QString(), DBChkKouzaVisible);
    auto *nav = new QHBoxLayout;
    auto *prev = frameButton(QStringLiteral("前"), panel);
    auto *next = frameButton(QStringLiteral("次"), panel);
    nav->addWidget(prev);
    nav->addWidget(next);
    nav->addStretch(1);
    f->addRow(nav);

    connect(up, &QAbstractButton::clicked, this, &TFormHimokuSettei::SpinButtonUpClick);
    connect(down, &QAbstractButton::clicked, this, &TFormHimokuSettei::SpinButtonDownClick);
    // Moves by one line in the shown order and does nothing at either end; a refused post keeps
    // the current row.
    const auto step = [this](int by) {
        const QList<int> shown = m_rows.shown();
        const int line = shown.indexOf(m_current) + by;
        if (line >= 0 && line < shown.size()) {
            if (!DataSetPost1Execute())
                return;
            setCurrentRow(shown.at(line));
        }
    };
    connect(prev, &QAbstractButton::clicked, this, [step] { step(-1); });
    connect(next, &QAbstractButton::clicked, this, [step] { step(1); });
    // After a class change the panel is drawn again, so the class group, side and the credit-only
    // controls follow the new class.
    connect(DBCmbSyubetu, &QComboBox::activated, this, [this] {
        setField(QStringLiteral("BUNRUI"), DBCmbSyubetu->currentData());
        showRecord();
    });
    // The opening balance is read when its box is left; a refused text keeps the focus in the box.
    connect(DBEditSyokizan, &QLineEdit::editingFinished, this, [this] { takeSyokizan(); });
    // Goes through DBCmbSimebiChange, which checks m_busy and the current row and may ask about
    // the history.
    connect(DBCmbSimebi, &QComboBox::currentIndexChanged, this, &TFormHimokuSettei::DBCmbSimebiChange);
    connect(DBCmbSimeHolidayShift, &QComboBox::activated, this,
            [this](int i) { setField(QStringLiteral("SIMEHOLIDAYSHIFT"), i); });
    connect(DBCmbSimeAddDay, &QComboBox::activated, this, [this](int i) { setField(QStringLiteral("SIMEADDDAY"), i - 1); });
    connect(DBCmbSimebiShift, &QComboBox::activated, this, [this](int i) { setField(QStringLiteral("SIMESHIFT"), i - 1); });
    // Index 0 stored as -1, index n as n - 1; showRecord reads it back by clamping to -1..12 and
    // adding 1.
    connect(DBCmbCycle, &QComboBox::activated, this, [this](int i) { setField(QStringLiteral("CYCLE"), i - 1); });
    connect(DBCmbFuribi, &QComboBox::activated, this, [this](int i) {
        setField(QStringLiteral("FURIKOMIBI"), i == 0 ? -1 : i);
    });
    connect(DBCmbHolidayShift, &QComboBox::activated, this,
            [this](int i) { setField(QStringLiteral("HOLIDAYSHIFT"), i); });
    connect(DBCmbAiteKouza, &QComboBox::activated, this,
            [this] { setField(QStringLiteral("AITECODE"), DBCmbAiteKouza->currentData()); });
    connect(DBEditKouzaMemo, &QLineEdit::editingFinished, this, [this] { takeTypedBoxes(); });
    connect(DBChkKouzaVisible, &QCheckBox::toggled, this, [this](bool on) {
        setField(QStringLiteral("VISIBLE"), on);
        if (!m_busy && !m_rows.showHidden())
            FillOrderGrid();
    });
    connect(FrBtnKouzaSimeRireki, &QAbstractButton::clicked, this, [this] {
        // Only a saved account (code > 0) can have a history, and its rows are posted first so
        // that the history dialog sees them.
        if (m_current >= 0 && m_rows.row(m_current).code() > 0 && DataSetPost1Execute())
            OpenSimebiRireki(m_rows.row(m_current).code());
    });
    return panel;
}

// Page 0 shows the page combo on the expense page; any other page hides the combo behind a fixed
// title and is built only after the current page has been saved.
void TFormHimokuSettei::SelectPage(int page)
{
    if (page == 0) {
        CmbBoxTitle->show();
        LbTitle->hide();
        if (CmbBoxTitle->currentIndex() != 1) {
            CmbBoxTitle->setCurrentIndex(1); // runs the change, which saves first
        }
        return;
    }
    // A refused save keeps the current page and its unsaved rows.
    if (!SaveChanges())
        return;
    CmbBoxTitle->hide();
    LbTitle->show();
    BuildPage(page);
}

// The combo's index + 1 is the page kind; a refused save sets the combo back to the built page
// under Blocker so that nothing is built again.
void TFormHimokuSettei::CmbBoxTitleChange()
{
    const int chosen = CmbBoxTitle->currentIndex() + 1;
    if (chosen == m_builtKind)
        return;
    if (!SaveChanges()) {
        Blocker b(m_busy);
        CmbBoxTitle->setCurrentIndex(m_builtKind - 1);
        return;
    }
    BuildPage(chosen);
}

// Builds the page for pageKind 1 to 3 (the title lists are indexed by pageKind - 1). It runs
// entirely under Blocker, so filling the controls writes nothing into the rows.
void TFormHimokuSettei::BuildPage(int pageKind)
{
    Blocker b(m_busy);
    m_builtKind = pageKind;
    const TFrameKind kind = frameKindOf(pageKind);
    static const QStringList titles{QStringLiteral("収入の設定"), QStringLiteral("支出の設定"), QStringLiteral("口座の設定")};
    static const QStringList groups{QStringLiteral("収入のページ全体設定"), QStringLiteral("支出のページ全体設定"),
                                    QStringLiteral("口座のページ全体設定")};
    LbTitle->setText(titles.at(pageKind - 1));
    GBxPageSimeBi->setTitle(groups.at(pageKind - 1));
    const bool card = kind == TFrameKind::Transfer;
    STGridPos->setHorizontalHeaderLabels({card ? QStringLiteral("口座名") : QStringLiteral("費目名")});
    ChkBoxNonVisible->setText(card ? QStringLiteral("非表示口座も表示") : QStringLiteral("非表示費目も表示"));
    PnlRecord->setCurrentWidget(card ? PnlCard : PnlIriDeru);
    LbKouza->setText(kind == TFrameKind::Income ? QStringLiteral("主な入金先口座") : QStringLiteral("主な出金元口座"));
    LbZeiAtukai->setVisible(kind == TFrameKind::Expense);
    DBCmbZeiAtukai->setVisible(kind == TFrameKind::Expense);
    DBChkBoxYosanWarn->setVisible(kind == TFrameKind::Expense);
    const QColor colour = kind == TFrameKind::Income    ? QColor(0xCD, 0xE4, 0xFF)
                          : kind == TFrameKind::Expense ? QColor(0xFF, 0xD6, 0xDE)
                                                        : QColor(0xD6, 0xF0, 0xD6);
    GBxPageSimeBi->setStyleSheet(QStringLiteral("QGroupBox { background: %1; }").arg(colour.name()));
    // The account combos are read from the database before the rows load, so that showRecord can
    // select a row's account in them.
    fillAccountCombo(DBCmbKouza);
    fillAccountCombo(DBCmbAiteKouza);
    m_rows.load(pageKind, ChkBoxNonVisible->isChecked());
    showGroup();
    PnlSonota->LoadPage(m_db, pageKind);
    // No row of the previous page is kept as current; FillOrderGrid then picks the first shown
    // row.
    m_current = -1;
    FillOrderGrid();
    if (!MyDBGrid1->isHidden())
        fillListView();
}

// Shows the group row with its values clamped to the combos' ranges; for example, a SIMESHIFT of 5
// is bounded to 1 and shows index 2.
void TFormHimokuSettei::showGroup()
{
    Blocker b(m_busy);
    THimokuRow &g = m_rows.group();
    DBCmbPageSimebi->setCurrentIndex(simebiIndex(g.value(QStringLiteral("SIMEBI"))));
    DBCmbPageSimebiShift->setCurrentIndex(qBound(-1, g.value(QStringLiteral("SIMESHIFT")).toInt(), 1) + 1);
    DBCmbPageSimeHolidayShift->setCurrentIndex(qBound(0, g.value(QStringLiteral("SIMEHOLIDAYSHIFT")).toInt(), 4));
    DBCmbPageSimeAddDay->setCurrentIndex(qBound(-1, g.value(QStringLiteral("SIMEADDDAY")).toInt(), 1) + 1);
    // A closing day with a history is changed in the history only.
    const bool history = g.value(QStringLiteral("SIMEHISTROY")).toBool();
    FrBtnSimeRireki->setEnabled(history);
    DBCmbPageSimebi->setEnabled(!history);
}

// Refills an account combo from the saved, visible rows above ExpenseClassCode with codes above
// AccountGroupCode, each item carrying its code. The previous choice is kept if it is still there;
// otherwise the first item is chosen, or none when the list is empty.
void TFormHimokuSettei::fillAccountCombo(QComboBox *combo)
{
    const QVariant keep = combo->currentData();
    combo->clear();
    Statement st(m_db, QStringLiteral("SELECT CODE, NAME FROM Himoku WHERE VISIBLE = 1 AND BUNRUI > %1 AND CODE > %2 "
                                      "ORDER BY BUNRUI, POS, CODE")
                           .arg(ExpenseClassCode)
                           .arg(AccountGroupCode));
    while (st.next())
        combo->addItem(st.textValue(1), int(st.intValue(0)));
    const int i = combo->findData(keep);
    combo->setCurrentIndex(i >= 0 ? i : (combo->count() ? 0 : -1));
}

// Redraws the order list after renumbering POS from the shown order. The same row stays current
// where it can, matched by lcIndex because row indexes shift on insert, delete and move.
void TFormHimokuSettei::FillOrderGrid()
{
    Blocker b(m_busy);
    const int keepLc = m_current >= 0 && m_current < m_rows.rows().size() ? m_rows.row(m_current).lcIndex : -1;
    // A copy of the snapshot is kept because setCurrentRow overwrites m_snapshot with the row as
    // it is now.
    const THimokuRow snapshot = m_snapshot;
    // The shown rows carry their line in the list as POS.
    m_rows.renumber();
    const QList<int> shown = m_rows.shown();
    STGridPos->setRowCount(int(shown.size()));
    QStringList numbers;
    for (int line = 0; line < shown.size(); ++line) {
        const THimokuRow &r = m_rows.rows().at(shown.at(line));
        auto *item = new QTableWidgetItem(r.name());
        item->setData(Qt::UserRole, r.lcIndex);
        // Hidden rows listed with the visible ones are greyed.
        if (!r.visible())
            item->setForeground(QColor(8421504 & 0xFF, (8421504 >> 8) & 0xFF, (8421504 >> 16) & 0xFF));
        STGridPos->setItem(line, 0, item);
        numbers << QString::number(line + 1);
    }
    STGridPos->setVerticalHeaderLabels(numbers);
    // If the row is gone, or hidden while only the order list is shown, the first shown row
    // becomes current, or none when nothing is shown.
    int index = m_rows.indexOfLc(keepLc);
    // The list view shows hidden rows too: one of them may stay current.
    if (index < 0 || (!shown.contains(index) && MyDBGrid1->isHidden()))
        index = shown.isEmpty() ? -1 : shown.first();
    m_current = -1;
    setCurrentRow(index);
    // Still the same row: 取消 goes back to where it was when chosen.
    if (index >= 0 && m_rows.row(index).lcIndex == keepLc)
        m_snapshot = snapshot;
    if (!MyDBGrid1->isHidden())
        fillListView();
}

// Codes mapped to names: the saved names, overlaid with the held rows' names so that a rename not
// yet saved already shows in the list. Rows without a code yet are left out.
QHash<int, QString> TFormHimokuSettei::codeNames() const
{
    QHash<int, QString> names;
    Statement st(m_db, QStringLiteral("SELECT CODE, NAME FROM Himoku"));
    while (st.next())
        names.insert(int(st.intValue(0)), st.textValue(1));
    for (const THimokuRow &r : m_rows.rows())
        if (r.code() > 0)
            names.insert(r.code(), r.name());
    return names;
}

// Filled under Blocker so that the list's currentCellChanged does not post or move rows while it
// is drawn.
void TFormHimokuSettei::fillListView()
{
    Blocker b(m_busy);
    MyDBGrid1->fill(m_rows.rows(), codeNames());
}

// The warning comes only when editing is turned on.
void TFormHimokuSettei::listEditToggled(bool on)
{
    if (on)
        MessageDlg(QStringLiteral("一覧の編集可能モードはデータに不具合が生じた場合のみにしてください。\r"
                                  "特に内部コードの扱いには注意してください。"),
                   MsgDlgType::Information, mbOK);
    MyDBGrid1->setEditMode(on);
}

namespace {

// A refusal of a typed cell names what was typed, where the rule's own words do not.
QString namingTyped(const QString &typed, const QString &why)
{
    // The typed text is put in front of the reason unless it is blank or the reason already names
    // it. For example, a typed X whose reason does not contain X gives 「X」は入力できません。 followed by
    // the reason.
    if (typed.trimmed().isEmpty() || why.contains(typed.trimmed()))
        return why;
    return QStringLiteral("「%1」は入力できません。\r").arg(typed.trimmed()) + why;
}

} // namespace

// Takes one typed list cell into its row and gives false when the text was refused. Cells outside
// the rows, or typed while list editing is off, are ignored and count as accepted.
bool TFormHimokuSettei::ListCellTyped(int line, const QString &field, const QString &text)
{
    if (line < 0 || line >= m_rows.rows().size() || !MyDBGrid1->editMode())
        return true;
    // A cell of another row first posts the current row; if that is refused, the list is drawn
    // again, which drops the typed text.
    if (line != m_current) {
        if (!DataSetPost1Execute()) {
            fillListView();
            return false;
        }
        setCurrentRow(line);
    }
    THimokuRow &row = m_rows.row(line);
    QVariant value;
    bool read = false;
    // A text is refused with its reason: a name in use, an amount that is
    // none, or a text the column's rule does not read. Nothing typed goes
    // without a word.
    bool refused = false;
    if (field == kName) {
        QString why;
        // An unchanged name is neither read nor refused, and the later check skips the name
        // column.
        if (text == row.name()) {
            read = false;
        } else if (!m_rows.nameFree(line, text, &why)) {
            MessageDlg(namingTyped(text, why), MsgDlgType::Information, mbOK);
            refused = true;
        } else {
            value = text;
            read = true;
        }
    } else if (field == QStringLiteral("AITECODE")) {
        // An account of the page's account list, by its name.
        QComboBox *accounts = m_rows.frameKind() == TFrameKind::Transfer ? DBCmbAiteKouza : DBCmbKouza;
        const int i = accounts->findText(text);
        if (i >= 0) {
            value = accounts->itemData(i);
            read = true;
        }
    } else if (field == QStringLiteral("SYOKIZAN")) {
        // The balance is evaluated with the row's old amount and the book's tax mode; an exception
        // from the evaluation refuses the text with its message.
        try {
            const Currency old = Currency::fromDouble(row.value(field).toDouble());
            value = EvalBalanceText(text, old, m_book.values->TaxCalcMode).toDouble();
            read = true;
        } catch (const Exception &e) {
            MessageDlg(namingTyped(text, e.message()), MsgDlgType::Information, mbOK);
            refused = true;
        }
    } else {
        read = THimokuListView::valueOf(field, text, &value);
    }
    // A text that was not read is refused only when it differs from what the cell already showed,
    // so a cell left as it was raises no message.
    if (!read && !refused && field != kName && text != THimokuListView::displayText(row, field, codeNames())) {
        const QString title = THimokuListView::titles().value(THimokuListView::fields().indexOf(field), field);
        // A day that is none is refused as every date cell refuses it.
        QDate day;
        const QString why = field == QStringLiteral("STARTDATE") ? CellDateRefusal(text, &day) : QString();
        MessageDlg(why.isEmpty() ? QStringLiteral("「%1」に「%2」は入力できません。").arg(title, text) : why,
                   MsgDlgType::Information, mbOK);
        refused = true;
    }
    // A class moved to another page's kind is warned about but still written.
    if (read && field == QStringLiteral("BUNRUI")) {
        const int old = row.value(field).toInt();
        const int now = value.toInt();
        if (himokuKindOfClass(old) != himokuKindOfClass(now))
            MessageDlg(QStringLiteral("%1 のページから %2 のページに設定が移動します。\r正しく集計されなくなる危険性があります。")
                           .arg(pageNameOf(old), pageNameOf(now)),
                       MsgDlgType::Warning, mbOK);
    }
    if (read)
        row.set(field, value);
    // The record panel and the order list follow; a refused text is replaced
    // by the value it left.
    FillOrderGrid();
    return !refused;
}

// Refreshes the other-account list and selects the current row's AITECODE in it; an account that
// is not listed leaves no selection.
void TFormHimokuSettei::RefillAiteKouza()
{
    Blocker b(m_busy);
    fillAccountCombo(DBCmbAiteKouza);
    if (m_current >= 0)
        DBCmbAiteKouza->setCurrentIndex(
            DBCmbAiteKouza->findData(m_rows.row(m_current).value(QStringLiteral("AITECODE")).toInt()));
}

// Help mode filters the whole application's events, so a click on any child of the dialog reaches
// eventFilter; the override cursor is pushed and popped in pairs.
void TFormHimokuSettei::setHelpMode(bool on)
{
    if (on == m_helpMode)
        return;
    m_helpMode = on;
    if (on) {
        QApplication::setOverrideCursor(Qt::WhatsThisCursor);
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
}

bool TFormHimokuSettei::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    // While ? is down, the next click on the dialog asks for the help of what
    // was clicked instead of doing what the click would do.
    if (m_helpMode && event->type() == QEvent::MouseButtonPress && widget && widget->window() == this
        && widget != FrBtnHelp) {
        // Releasing the button ends help mode through its downChanged; a widget without a help
        // context gives 0.
        FrBtnHelp->SetDown(false);
        ShowHelp(std::max(0, HelpContextAt(widget)));
        return true;
    }
    // Enter is consumed in both record panels, so it never reaches the dialog's default button:
    // the name and memo edits post the row, and the other controls pass the focus on.
    if (event->type() == QEvent::KeyPress && widget
        && (PnlIriDeru->isAncestorOf(widget) || PnlCard->isAncestorOf(widget))) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (widget == DBEditHimokuMemo || widget == DBEditKouzaMemo || widget == DBEditHimokuName
                || widget == DBEditKouzaName) {
                DataSetPost1Execute();
            } else {
                focusNextPrevChild(true);
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Makes the row at index current (an index past the rows means none), records its snapshot for 取消,
// and moves both grids onto it under Blocker so that their change handlers do not post again.
void TFormHimokuSettei::setCurrentRow(int index)
{
    if (index >= m_rows.rows().size())
        index = -1;
    // Another row chosen posts the new one, as the row left always is.
    if (index < 0 || m_rows.row(index).lcIndex != m_newLc)
        m_newLc = -1;
    m_current = index;
    if (index >= 0)
        m_snapshot = m_rows.row(index);
    {
        Blocker b(m_busy);
        const QList<int> shown = m_rows.shown();
        const int line = shown.indexOf(index);
        if (line >= 0)
            STGridPos->setCurrentCell(line, 0);
        if (index >= 0 && !MyDBGrid1->isHidden() && MyDBGrid1->currentRow() != index)
            MyDBGrid1->setCurrentCell(index, qMax(0, MyDBGrid1->currentColumn()));
    }
    showRecord();
}

// Fills the record panel from the current row under Blocker, so the toggled and change handlers
// write nothing back; without a current row the panel, 削除 and 取消 are disabled.
void TFormHimokuSettei::showRecord()
{
    Blocker b(m_busy);
    const bool has = m_current >= 0;
    PnlRecord->setEnabled(has);
    BtnDelete->setEnabled(has);
    BtnCancel->setEnabled(has);
    if (!has)
        return;
    const THimokuRow &r = m_rows.row(m_current);
    // A row without a code yet (code ≤ 0) shows 新規.
    const QString code = r.code() > 0 ? QString::number(r.code()) : QStringLiteral("新規");
    const auto selectData = [](QComboBox *c, const QVariant &v) {
        c->setCurrentIndex(c->findData(v.toInt()));
    };
    if (m_rows.frameKind() != TFrameKind::Transfer) {
        DBEditHimokuName->setText(r.name());
        LbCode->setText(code);
        // POS is counted from 0 and shown from 1.
        LbPos->setText(QString::number(r.pos() + 1));
        selectData(DBCmbKouza, r.value(QStringLiteral("AITECODE")));
        DBCmbZeiAtukai->setCurrentIndex(qBound(0, r.value(QStringLiteral("ZEIATUKAI")).toInt(), 3));
        DBEditHimokuMemo->setText(r.value(QStringLiteral("MEMO")).toString());
        DBChkVisible->setChecked(r.visible());
        DBChkTokubetu->setChecked(r.value(QStringLiteral("TOKUBETU")).toBool());
        DBChkBoxYosanWarn->setChecked(r.value(QStringLiteral("YOSANWARN")).toBool());
        return;
    }
    LbCardCode->setText(code + (r.system() ? QStringLiteral("  システム") : QString()));
    DBEditKouzaName->setText(r.name());
    const int bunrui = r.value(QStringLiteral("BUNRUI")).toInt();
    selectData(DBCmbSyubetu, bunrui);
    const TBunruiRec &rec = BunruiRecOf(bunrui);
    LbBu1Name->setText(rec.bu1 == TClassGroup::Asset ? QStringLiteral("資産") : rec.bu1 == TClassGroup::Liability ? QStringLiteral("負債") : QString());
    LbBu2Name->setText(rec.name.toString());
    RbKarigata->setChecked(rec.side == 1);
    RbKasigata->setChecked(rec.side == 2);
    // The opening balance is shown formatted; takeSyokizan compares the box against this same
    // formatting to tell whether anything was typed.
    DBEditSyokizan->setText(KingakuToStr(Currency::fromDouble(r.value(QStringLiteral("SYOKIZAN")).toDouble())));
    LbCardPos->setText(QString::number(r.pos() + 1));
    DBCmbSimebi->setCurrentIndex(simebiIndex(r.value(QStringLiteral("SIMEBI"))));
    DBCmbSimeHolidayShift->setCurrentIndex(qBound(0, r.value(QStringLiteral("SIMEHOLIDAYSHIFT")).toInt(), 4));
    DBCmbSimeAddDay->setCurrentIndex(qBound(-1, r.value(QStringLiteral("SIMEADDDAY")).toInt(), 1) + 1);
    DBCmbSimebiShift->setCurrentIndex(qBound(-1, r.value(QStringLiteral("SIMESHIFT")).toInt(), 1) + 1);
    DBCmbCycle->setCurrentIndex(qBound(-1, r.value(QStringLiteral("CYCLE")).toInt(), 12) + 1);
    const int furi = r.value(QStringLiteral("FURIKOMIBI")).toInt();
    // なし shifts the days by one item: a negative value shows なし, 0 or 31 and above show month end
    // (index 31), and days 1 to 30 use their own number, so 25 shows index 25.
    DBCmbFuribi->setCurrentIndex(furi < 0 ? 0 : (furi == 0 || furi >= 31 ? 31 : furi));
    DBCmbHolidayShift->setCurrentIndex(qBound(0, r.value(QStringLiteral("HOLIDAYSHIFT")).toInt(), 4));
    selectData(DBCmbAiteKouza, r.value(QStringLiteral("AITECODE")));
    DBEditKouzaMemo->setText(r.value(QStringLiteral("MEMO")).toString());
    DBChkKouzaVisible->setChecked(r.visible());
    updateCardEnabling();
}

// Enables the account controls that depend on the row: payment settings for credit classes, the
// history button for saved accounts with a history, and the closing-day combo only without one.
void TFormHimokuSettei::updateCardEnabling()
{
    if (m_current < 0)
        return;
    const THimokuRow &r = m_rows.row(m_current);
    // Payment month and day belong to credit accounts only.
    const bool credit = BunruiRecOf(r.value(QStringLiteral("BUNRUI")).toInt()).bu2 == TAccountKind::Credit;
    DBCmbCycle->setEnabled(credit);
    DBCmbFuribi->setEnabled(credit);
    DBCmbHolidayShift->setEnabled(credit);
    const bool history = r.value(QStringLiteral("SIMEHISTROY")).toBool();
    FrBtnKouzaSimeRireki->setEnabled(history && r.code() > 0);
    DBCmbSimebi->setEnabled(!history);
}

// Writes one column of the current row unless the dialog is filling controls or no row is current;
// the list view, when shown, is redrawn to match.
void TFormHimokuSettei::setField(const QString &column, const QVariant &value)
{
    if (m_busy || m_current < 0)
        return;
    m_rows.row(m_current).set(column, value);
    if (!MyDBGrid1->isHidden())
        fillListView();
}

// Takes the typed name into the current row. An unchanged name passes; a name that nameFree
// refuses shows the reason, returns the focus to the box and gives false; an accepted name also
// updates its line in the order list without a full redraw.
bool TFormHimokuSettei::takeName(QLineEdit *edit)
{
    if (m_current < 0)
        return true;
    const QString name = edit->text();
    if (name == m_rows.row(m_current).name())
        return true;
    QString why;
    if (!m_rows.nameFree(m_current, name, &why)) {
        MessageDlg(why, MsgDlgType::Information, mbOK);
        edit->setFocus();
        return false;
    }
    m_rows.row(m_current).set(kName, name);
    const int line = m_rows.shown().indexOf(m_current);
    if (line >= 0 && STGridPos->item(line, 0))
        STGridPos->item(line, 0)->setText(name);
    return true;
}

// Takes in, in order, a held list cell, the memo and balance boxes, and the name box, stopping at
// the first refusal. Callers move, save or close only when it gives true.
bool TFormHimokuSettei::DataSetPost1Execute()
{
    if (!takeListCell())
        return false;
    if (m_current < 0)
        return true;
    if (!takeTypedBoxes())
        return false;
    return takeName(m_rows.frameKind() == TFrameKind::Transfer ? DBEditKouzaName : DBEditHimokuName);
}

// While the dialog fills its boxes there is nothing typed to take, so it gives true.
bool TFormHimokuSettei::takeTypedBoxes()
{
    if (m_busy || m_current < 0)
        return true;
    const bool card = m_rows.frameKind() == TFrameKind::Transfer;
    QLineEdit *memo = card ? DBEditKouzaMemo : DBEditHimokuMemo;
    if (memo->text() != m_rows.row(m_current).value(QStringLiteral("MEMO")).toString())
        setField(QStringLiteral("MEMO"), memo->text());
    // The opening balance is read only on the account page.
    return !card || takeSyokizan();
}

bool TFormHimokuSettei::takeSyokizan()
{
    if (m_busy || m_telling || m_current < 0 || m_rows.frameKind() != TFrameKind::Transfer)
        return true;
    const Currency old = Currency::fromDouble(m_rows.row(m_current).value(QStringLiteral("SYOKIZAN")).toDouble());
    // A box still showing the formatted old amount is left unread.
    if (DBEditSyokizan->text() == KingakuToStr(old))
        return true;
    Currency amount;
    try {
        amount = EvalBalanceText(DBEditSyokizan->text(), old, m_book.values->TaxCalcMode);
    } catch (const Exception &e) {
        // The typed text stays to be corrected; nothing that acts on the row
        // goes on while it does. The message takes the focus from the box,
        // which would read it again.
        Blocker telling(m_telling);
        MessageDlg(AmountRefusalMessage(DBEditSyokizan, DBEditSyokizan->text(), e.message()), MsgDlgType::Information,
                   mbOK);
        DBEditSyokizan->setFocus();
        DBEditSyokizan->selectAll();
        return false;
    }
    setField(QStringLiteral("SYOKIZAN"), amount.toDouble());
    // Shown as the amount it was read as (1000*2 as 2,000).
    DBEditSyokizan->setText(KingakuToStr(amount));
    return true;
}

// Runs CommitOpenEditor on an editor that is still open, then takes in the held typed cell, if
// any. A refused text is put back into its cell's editor so it can be corrected.
bool TFormHimokuSettei::takeListCell()
{
    const QModelIndex open = MyDBGrid1->currentIndex();
    if (MyDBGrid1->editMode() && open.isValid() && MyDBGrid1->indexWidget(open))
        CommitOpenEditor(MyDBGrid1);
    if (!m_typedCell)
        return true;
    // The held cell is cleared before it is handled, so a nested call reached through
    // ListCellTyped and DataSetPost1Execute finds nothing held.
    const TypedCell cell = *std::exchange(m_typedCell, std::nullopt);
    if (ListCellTyped(cell.line, cell.field, cell.text))
        return true;
    // With the list hidden or not editable there is no editor to reopen; the refusal alone is
    // returned.
    if (MyDBGrid1->isHidden() || !MyDBGrid1->editMode())
        return false;
    // The refused text goes back into its cell's editor to be corrected.
    const int column = int(THimokuListView::fields().indexOf(cell.field));
    QTableWidgetItem *item = MyDBGrid1->item(cell.line, column);
    if (!item)
        return false;
    {
        // Moved under Blocker so that currentCellChanged does not post the row again.
        Blocker b(m_busy);
        MyDBGrid1->setCurrentCell(cell.line, column);
    }
    MyDBGrid1->setFocus();
    MyDBGrid1->editItem(item);
    QWidget *editor = MyDBGrid1->indexWidget(MyDBGrid1->currentIndex());
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setEditText(cell.text);
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(cell.text);
    if (editor)
        editor->setFocus();
    return false;
}

// Posts the current row, then adds a row named from the page's stem after the current line. The
// new row is marked unposted, and the row it was added from is remembered so that giving it up can
// return there.
void TFormHimokuSettei::DataSetInsert1Execute()
{
    if (!DataSetPost1Execute())
        return;
    const QString stem =
        m_rows.frameKind() == TFrameKind::Transfer ? QStringLiteral("新規口座") : QStringLiteral("新規費目");
    const int line = m_rows.shown().indexOf(m_current);
    const int first = m_book.caches->KouzaHimokuArray.isEmpty() ? 100 : m_book.caches->KouzaHimokuArray.first().Code;
    const int before = m_current >= 0 ? m_rows.row(m_current).lcIndex : -1;
    const int index = m_rows.addRow(stem, line, first);
    const int lc = m_rows.row(index).lcIndex;
    FillOrderGrid();
    // Marked only after FillOrderGrid, whose setCurrentRow clears m_newLc for any other row; the
    // following setCurrentRow keeps it because the new row's lcIndex matches.
    m_newLc = lc;
    m_lcBeforeNew = before;
    setCurrentRow(m_rows.indexOfLc(lc));
    QLineEdit *edit = m_rows.frameKind() == TFrameKind::Transfer ? DBEditKouzaName : DBEditHimokuName;
    edit->setFocus();
    edit->selectAll();
}

// Deletes the current row if canDelete allows it, otherwise shows the reason, then selects the row
// now on the same line.
void TFormHimokuSettei::DataSetDelete1Execute()
{
    if (m_current < 0)
        return;
    QString why;
    if (!m_rows.canDelete(m_current, &why)) {
        MessageDlg(why, MsgDlgType::Information, mbOK);
        return;
    }
    const int line = m_rows.shown().indexOf(m_current);
    m_rows.removeRow(m_current);
    m_current = -1;
    FillOrderGrid();
    const QList<int> shown = m_rows.shown();
    if (!shown.isEmpty())
        setCurrentRow(shown.at(qBound(0, line, int(shown.size()) - 1)));
}

// A row counts as edited when its held values differ from the snapshot, or when a box holds typed
// text that has not been taken in yet.
bool TFormHimokuSettei::shownRowEdited() const
{
    if (m_current < 0)
        return false;
    if (m_rows.rows().at(m_current).v != m_snapshot.v)
        return true;
    // A box the program fills is no longer marked as modified.
    for (const QLineEdit *box : {DBEditHimokuName, DBEditHimokuMemo, DBEditKouzaName, DBEditKouzaMemo, DBEditSyokizan})
        if (box && box->isModified())
            return true;
    return false;
}

bool TFormHimokuSettei::showingNewRow() const
{
    return m_newLc >= 0 && m_current >= 0 && m_rows.rows().at(m_current).lcIndex == m_newLc;
}

// Removes the unposted new row and goes back to the row 新規 was pressed on, or to the first shown
// row if that row is gone.
void TFormHimokuSettei::giveUpNewRow()
{
    m_rows.removeRow(m_current);
    m_current = -1;
    m_newLc = -1;
    FillOrderGrid();
    const int before = m_rows.indexOfLc(m_lcBeforeNew);
    const QList<int> shown = m_rows.shown();
    setCurrentRow(before >= 0 ? before : shown.isEmpty() ? -1 : shown.first());
}

void TFormHimokuSettei::DataSetCancel1Execute()
{
    if (m_current < 0)
        return;
    // A row 新規 made is given up whole, not kept as it came.
    if (showingNewRow()) {
        giveUpNewRow();
        return;
    }
    // The row is found again by lcIndex after the restore, since renumbering and redrawing can
    // move it to another line.
    const int lc = m_rows.row(m_current).lcIndex;
    m_rows.row(m_current) = m_snapshot;
    m_rows.renumber();
    FillOrderGrid();
    setCurrentRow(m_rows.indexOfLc(lc));
}

// Drops every held change of the page (CancelAll in m_rows), shows the group row again and keeps
// the same line selected where one remains.
void TFormHimokuSettei::DataSetCancelUpdates1Execute()
{
    const int line = m_rows.shown().indexOf(m_current);
    m_rows.cancelAll();
    showGroup();
    m_current = -1;
    FillOrderGrid();
    const QList<int> shown = m_rows.shown();
    if (line >= 0 && line < shown.size())
        setCurrentRow(shown.at(line));
}

// Posts the current row, moves it one shown line by step and keeps it current; a move past either
// end does nothing.
void TFormHimokuSettei::moveCurrent(int step)
{
    if (m_current < 0 || !DataSetPost1Execute())
        return;
    const int line = m_rows.shown().indexOf(m_current);
    const int lc = m_rows.row(m_current).lcIndex;
    if (line < 0 || !m_rows.moveShown(line, line + step))
        return;
    FillOrderGrid();
    setCurrentRow(m_rows.indexOfLc(lc));
}

void TFormHimokuSettei::SpinButtonUpClick()
{
    moveCurrent(-1);
}

void TFormHimokuSettei::SpinButtonDownClick()
{
    moveCurrent(1);
}

// Posts the shown row, then saves the held rows; a failure shows why and keeps them. When
// something was written, the book is marked changed, its caches are reloaded and the account
// combos are refilled so that newly saved accounts can be chosen.
bool TFormHimokuSettei::SaveChanges()
{
    if (!DataSetPost1Execute())
        return false;
    const bool had = m_rows.hasChanges();
    QString why;
    if (!m_rows.save(&why)) {
        MessageDlg(why, MsgDlgType::Error, mbOK);
        return false;
    }
    if (had && m_book.isOpen()) {
        m_book.noteChange();
        LoadHimokuCaches(*m_book.caches, m_db, m_book.values->TokubetuShowFlag);
        // The accounts saved now are offered where an account is chosen.
        Blocker b(m_busy);
        fillAccountCombo(DBCmbKouza);
        fillAccountCombo(DBCmbAiteKouza);
        showRecord();
    }
    // What is saved is what 取消 goes back to.
    if (m_current >= 0)
        m_snapshot = m_rows.row(m_current);
    return true;
}

// After a closing-day change, asks whether the past keeps the new day. Yes leaves the change as it
// is; No opens the history dialog with the change already entered, and the row's history flag
// follows whether the dialog stored rows. A row that already has a history is not asked about.
void TFormHimokuSettei::askClosingHistory(int code, const QString &name, int simeShift, int oldDay, int newDay,
                                          bool hasHistory)
{
    if (hasHistory)
        return;
    const QString text = TFormSimebiList::simeBiText(newDay);
    if (MessageDlg(QStringLiteral("過去のデータの締め日も ") + text + QStringLiteral(" にしていいですか？") + QStringLiteral("\r")
                       + QStringLiteral("「いいえ」の場合、締め日の変更履歴を管理します。"),
                   MsgDlgType::Information, mbYes | mbNo)
        == mrYes)
        return;
    TFormSimebiList history(m_db, *m_book.values, this);
    history.LoadForCode(code, name, simeShift);
    history.ReplaceByChange(oldDay, newDay);
    ModalForms::exec(history);
    const bool stored = history.storedCount() > 0;
    // Codes up to AccountGroupCode stand for the page's group row, other codes for an account row.
    THimokuRow &row = code <= AccountGroupCode ? m_rows.group() : m_rows.row(m_rows.indexOfCode(code));
    // The history dialog stored the flag with its rows; the held row agrees.
    row.set(QStringLiteral("SIMEHISTROY"), stored);
}

void TFormHimokuSettei::DBCmbPageSimebiChange(int comboIndex)
{
    if (m_busy || comboIndex < 0)
        return;
    THimokuRow &g = m_rows.group();
    const int oldDay = g.value(QStringLiteral("SIMEBI")).toInt();
    // Item indexes run one below the day, so month end at index 30 is stored as 31, which
    // simebiIndex shows as month end again.
    const int newDay = comboIndex + 1;
    g.set(QStringLiteral("SIMEBI"), newDay);
    // The page kind stands as the code of the group row.
    askClosingHistory(m_rows.pageKind(), g.name(), g.value(QStringLiteral("SIMESHIFT")).toInt(), oldDay, newDay,
                      g.value(QStringLiteral("SIMEHISTROY")).toBool());
    showGroup();
}

void TFormHimokuSettei::DBCmbSimebiChange(int comboIndex)
{
    if (m_busy || comboIndex < 0 || m_current < 0)
        return;
    THimokuRow &r = m_rows.row(m_current);
    const int oldDay = r.value(QStringLiteral("SIMEBI")).toInt();
    const int newDay = comboIndex + 1;
    r.set(QStringLiteral("SIMEBI"), newDay);
    // A new account has no past to keep.
    if (r.code() > 0)
        askClosingHistory(r.code(), r.name(), r.value(QStringLiteral("SIMESHIFT")).toInt(), oldDay, newDay,
                          r.value(QStringLiteral("SIMEHISTROY")).toBool());
    showRecord();
}

// Opens the closing-day history of the group row or of the account with this code; an unknown
// account code does nothing.
void TFormHimokuSettei::OpenSimebiRireki(int code)
{
    const bool group = code <= AccountGroupCode;
    const int index = group ? -1 : m_rows.indexOfCode(code);
    if (!group && index < 0)
        return;
    THimokuRow &row = group ? m_rows.group() : m_rows.row(index);
    TFormSimebiList history(m_db, *m_book.values, this);
    history.LoadForCode(code, row.name(), row.value(QStringLiteral("SIMESHIFT")).toInt());
    ModalForms::exec(history);
    // The history flag follows what the dialog stored, and redrawing re-enables either the
    // closing-day combo or the history button.
    row.set(QStringLiteral("SIMEHISTROY"), history.storedCount() > 0);
    showGroup();
    showRecord();
}

void TFormHimokuSettei::closeEvent(QCloseEvent *event)
{
    // A row 新規 made and never posted is no category of the book: left as
    // it came it is given up; typed into, the user says whether it is one.
    if (showingNewRow()) {
        // An untouched new row is given up without a question; Yes keeps it and lets the post and
        // save below take it in.
        int answer = mrNo;
        if (shownRowEdited())
            answer = MessageDlg(QStringLiteral("新しい%1「%2」は登録されていません。\r登録して閉じますか？")
                                    .arg(m_rows.frameKind() == TFrameKind::Transfer ? QStringLiteral("口座")
                                                                                    : QStringLiteral("費目"),
                                    (m_rows.frameKind() == TFrameKind::Transfer ? DBEditKouzaName : DBEditHimokuName)
                                        ->text()),
                                MsgDlgType::Confirmation, mbYes | mbNo | mbCancel);
        if (answer == mrCancel) {
            event->ignore();
            return;
        }
        if (answer == mrNo)
            giveUpNewRow();
    }
    if (!DataSetPost1Execute()) {
        event->ignore();
        return;
    }
    QString why;
    // All held rows are checked, hidden ones included; if none is visible, for example after every
    // row was hidden, closing is refused.
    const bool empty = [this] {
        for (const THimokuRow &r : m_rows.rows())
            if (r.visible())
                return false;
        return true;
    }();
    if (empty) {
        MessageDlg(QStringLiteral("設定を空にしないでください"), MsgDlgType::Error, mbOK);
        event->ignore();
        return;
    }
    const bool had = m_rows.hasChanges();
    // A failed save lets the user close anyway, without the changes, or stay.
    if (!m_rows.save(&why)) {
        if (MessageDlg(why + QStringLiteral("\rこのまま設定を終了してよろしいですか"), MsgDlgType::Error, mbYes | mbNo)
            != mrYes) {
            event->ignore();
            return;
        }
    } else if (had && m_book.isOpen()) {
        m_book.noteChange();
        m_book.flush();
    }
    // Releasing the help button ends help mode before the dialog goes.
    if (FrBtnHelp->down())
        FrBtnHelp->SetDown(false);
    event->accept();
    // The dialog ends with mrOk whether or not the save succeeded.
    QDialog::done(mrOk);
}

// Rejecting goes through close(), so closeEvent's posting and saving run on that path too.
void TFormHimokuSettei::reject()
{
    close();
}
