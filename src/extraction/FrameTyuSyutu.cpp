/*
 * Builds the extraction page: condition panels for 収支 mode (income and expense side by side) or 振替
 * mode (transfers), three result grids with totals, a print and export menu, and a jump to a
 * line's entry page. Condition changes run BuildSql, which copies the widgets into the
 * TTyuSyutuSql object through readControls and shows the resulting SQL. Queries run only from
 * Execute, a title click and refreshPage. Each result, indexed by TTyuSyutuSql::Iri, Deru and
 * Kouza, has a list query and a statistics query, and ChkBoxTakane decides which of the two feeds
 * its grid. With no book data m_sql stays null, and most methods return at once.
 */
#include "extraction/FrameTyuSyutu.h"

#include <QMenu>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "controls/DropDownCombo.h"
#include "controls/FrameBtn.h"
#include "controls/GridUtils.h"
#include "controls/ListCombos.h"
#include "controls/MyDBGrid.h"
#include "controls/MyDateTimePicker.h"
#include "controls/MySpeedButton.h"
#include "engine/BookCodes.h"
#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/DatModSql.h"
#include "engine/HimokuCache.h"
#include "engine/MyMemIniFile.h"
#include "platform/db/DataSetModel.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "extraction/TyuSyutuPrints.h"
#include "figures/TyuSyutuColumns.h"
#include "pagekit/PageNo.h"
#include "pagekit/PageSwitches.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/LocalSql.h"
#include "platform/db/Query.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/system/Exception.h"
#include "platform/ui/Dialogs.h"
#include "printing/ExcelExport.h"

using namespace Qt::StringLiterals;

namespace {

// Each condition combo starts with AllChoiceText carrying code 0. Typed text is accepted but never
// added as an item, so fieldOf can tell a picked item from typed text.
QComboBox *makeCombo(QWidget *parent)
{
    auto *combo = new TDropDownCombo(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItem(AllChoiceText, 0);
    combo->setMinimumContentsLength(10);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

// Button ids follow caption order from 0 and the first button starts checked, so checkedId() gives
// a caption index; captions must not be empty.
QButtonGroup *makeRadios(QWidget *parent, QBoxLayout *layout, const QStringList &captions)
{
    auto *group = new QButtonGroup(parent);
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QRadioButton(captions[i], parent);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    group->button(0)->setChecked(true);
    return group;
}

QGroupBox *radioBox(const QString &title, const QStringList &captions, QButtonGroup *&group, QWidget *parent,
                    bool vertical = false)
{
    auto *box = new QGroupBox(title, parent);
    // The cast gives both branches of the conditional one type.
    QBoxLayout *layout = vertical ? static_cast<QBoxLayout *>(new QVBoxLayout(box)) : new QHBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 2);
    group = makeRadios(box, layout, captions);
    return box;
}

// The code comes from the current item only while the box still shows that item's text; typed text
// gives code 0. Example: item 食費 with code 5 picked, then edited to 食, gives {食, 0}.
TTyuSyutuField fieldOf(const QComboBox *combo)
{
    TTyuSyutuField f{combo->currentText(), 0};
    const int index = combo->currentIndex();
    if (index >= 0 && combo->itemText(index) == f.text)
        f.code = combo->itemData(index).toInt();
    return f;
}

// A field without a column entry counts as neither money, figure nor date.
bool isMoney(const QString &field)
{
    const TTyuSyutuColumn *column = TyuSyutuColumnOf(field);
    return column && column->money;
}

bool isFigure(const QString &field)
{
    const TTyuSyutuColumn *column = TyuSyutuColumnOf(field);
    return column && column->figure;
}

bool isDate(const QString &field)
{
    const TTyuSyutuColumn *column = TyuSyutuColumnOf(field);
    return column && column->date;
}

// What a click on a grid column's title orders by (the code fields by their names).
QString sortName(const QString &field)
{
    const TTyuSyutuColumn *column = TyuSyutuColumnOf(field);
    // Without a sortKey, the field's upper-cased name is used.
    return column && !column->sortKey.isEmpty() ? column->sortKey.toString() : field.toUpper();
}

QString labelOf(const QString &field)
{
    const TTyuSyutuColumn *column = TyuSyutuColumnOf(field);
    // Falls back to the field name itself.
    return column && !column->caption.isEmpty() ? column->caption.toString() : field;
}

// The page's list and statistics queries: a query that can also add up a
// column over every row it read, also those its filter hides (the book's line
// 0), as the totals query over the same text adds them: in double precision,
// rounded once.
class ResultQuery : public Query
{
public:
    using Query::Query;
    Currency columnTotal(const QString &column) const
    {
        const Field *field = findField(column);
        const std::shared_ptr<RowStore> rows = store();
        if (!field || !rows)
            return Currency();
        const int f = field->index();
        double sum = 0;
        for (const std::shared_ptr<MemoryRow> &row : rows->rows) {
            if (f >= row->values.size())
                continue;
            const QVariant &v = row->values.at(f);
            if (!v.isValid() || v.isNull())
                continue;
            sum += v.metaType() == QMetaType::fromType<Currency>() ? v.value<Currency>().toDouble() : v.toDouble();
        }
        return Currency::fromDouble(sum);
    }
};

void showAmount(QLabel *label, const QString &caption, Currency amount)
{
    label->setText(caption + u"  "_s + KingakuToStr(amount));
    // Negative amounts show in red.
    label->setStyleSheet(amount < Currency() ? u"color: red;"_s : u"color: black;"_s);
}

} // namespace

// ---- creation --------------------------------------------------------------------------

TFrameTyuSyutu::TFrameTyuSyutu(const TPageContext &context, QWidget *parent)
    : QFrame(parent)
    , m_context(context)
{
    // Without book data, no SQL object or queries are made. The widgets are still built, and the
    // null m_sql makes later calls return early.
    if (m_context.book.data) {
        m_sql = std::make_unique<TTyuSyutuSql>(m_context.book.db());
        for (int r = 0; r < 3; ++r) {
            m_list[r] = new ResultQuery(m_context.book.db());
            m_stats[r] = new ResultQuery(m_context.book.db());
            // Labels and text handlers are applied after every open, once the fields of the new
            // SQL exist.
            for (Query *q : {m_list[r], m_stats[r]})
                q->AfterOpen = [this](DataSet &d) { setUpFields(static_cast<Query *>(&d)); };
        }
        // The journal's row 0 is the passbook's opening line, not an entry.
        m_list[TTyuSyutuSql::Kouza]->setFilter(u"DATANO > 0"_s);
        // Only the transfer list query is filtered; m_stats for Kouza reads every row.
        m_list[TTyuSyutuSql::Kouza]->setFiltered(true);
    }
    buildUi();
}

TFrameTyuSyutu::~TFrameTyuSyutu()
{
    // Data sources are detached before their queries are deleted, so no grid keeps pointing at a
    // freed data set. The queries are created without a parent, so they are freed here.
    for (int r = 0; r < 3; ++r) {
        if (m_source[r])
            m_source[r]->setDataSet(nullptr);
        delete m_list[r];
        delete m_stats[r];
    }
}

void TFrameTyuSyutu::buildUi()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, PaletteOr(m_context.look.palette.extractionBackground, ColorFromBgr(0xE3EBEE)));
    setPalette(pal);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->setSpacing(4);

    // Mode, period and the switches.
    auto *top = new QHBoxLayout;
    // The two mode buttons share group index 1. 収支 starts down, which readControls reads as mode
    // 1.
    FrBtnSyuSi = NewCaptionedFrameBtn(u"収支"_s, this);
    FrBtnHuri = NewCaptionedFrameBtn(u"振替"_s, this);
    for (TFrameBtn *b : {FrBtnSyuSi, FrBtnHuri}) {
        b->setGroupIndex(1);
        top->addWidget(b);
    }
    FrBtnSyuSi->SetDown(true);
    DTPStart = new TMyDateTimePicker(u"開始日"_s, this);
    DTPEnd = new TMyDateTimePicker(u"終了日"_s, this);
    // The period starts as the current calendar year.
    const int year = QDate::currentDate().year();
    DTPStart->setDate(QDate(year, 1, 1));
    DTPEnd->setDate(QDate(year, 12, 31));
    top->addWidget(DTPStart);
    top->addWidget(new QLabel(u"～"_s, this));
    top->addWidget(DTPEnd);
    GBNext = radioBox(u"次の抽出は"_s, {u"新規に始める"_s, u"結果に加える"_s, u"結果を絞り込む"_s}, RGNext, this);
    GBNext->setToolTip(u"どんな組み合わせでもデータの重複はありません。"_s);
    // Stays disabled until RunResult has run once.
    GBNext->setEnabled(false);
    top->addWidget(GBNext);
    top->addStretch(1);
    SpBtnReserve = new TMySpeedButton(this);
    SpBtnReserve->setText(u"予約"_s);
    SpBtnReserve->setGroupIndex(12);
    // With all-up allowed, the reserve button can be toggled off. RefreshSettings sets its state
    // from IncludeReservedFlag.
    SpBtnReserve->setAllowAllUp(true);
    SpBtnReserve->setMinimumSize(QSize(44, 26));
    top->addWidget(SpBtnReserve);
    FrBtnEdit = NewCaptionedFrameBtn(u"ジャンプ"_s, this);
    top->addWidget(FrBtnEdit);
    FrBtnPrint = NewCaptionedFrameBtn(u"印刷"_s, this);
    FrBtnPrint->setObjectName(u"FrBtnPrint"_s);
    top->addWidget(FrBtnPrint);
    main->addLayout(top);

    auto *options = new QHBoxLayout;
    const QStringList likes{u"しない"_s, u"～から始まる"_s, u"～を含む"_s};
    GBLike = radioBox(u"あいまい抽出"_s, likes, RGLike, this);
    GBLikeKouza = radioBox(u"あいまい抽出"_s, likes, RGLikeKouza, this);
    // Only one fuzzy-match box shows at a time. SetMode shows GBLike for 収支 and GBLikeKouza for
    // 振替.
    GBLikeKouza->hide();
    options->addWidget(GBLike);
    options->addWidget(GBLikeKouza);
    ChkBoxTakane = new QCheckBox(u"高値安値検索"_s, this);
    ChkBoxShop = new QCheckBox(u"店名で分類"_s, this);
    // Enabled only while ChkBoxTakane is checked, by ApplyStatistics.
    ChkBoxShop->setEnabled(false);
    ChkBoxQuantity = new QCheckBox(u"単価換算を行う"_s, this);
    GBQuantity = radioBox(u"換算単位"_s, {u"1単位あたり"_s, u"100単位あたり"_s}, RdGrpQuantity, this);
    // Enabled and disabled by the ChkBoxQuantity toggle.
    GBQuantity->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{ChkBoxTakane, ChkBoxShop, ChkBoxQuantity, GBQuantity})
        options->addWidget(w);
    options->addStretch(1);
    FrBtnExecute = NewCaptionedFrameBtn(u"抽出開始"_s, this);
    FrBtnExecute->setMinimumWidth(110);
    options->addWidget(FrBtnExecute);
    main->addLayout(options);

    PnlJyouken = new QStackedWidget(this);
    // The panels must be built here, before the connections below read their combo and edit
    // pointers.
    PnlSyusiJyouken = buildIncomeExpensePanel();
    PnlHuriJyouken = buildTransferPanel();
    PnlJyouken->addWidget(PnlSyusiJyouken);
    PnlJyouken->addWidget(PnlHuriJyouken);
    PnlJyouken->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    main->addWidget(PnlJyouken);

    PnlResults = new QStackedWidget(this);
    PnlSyusi = new QWidget(PnlResults);
    auto *syusi = new QVBoxLayout(PnlSyusi);
    syusi->setContentsMargins(0, 0, 0, 0);
    auto *grids = new QHBoxLayout;
    // buildResult sets the total label, SQL button, memo and grid through its reference arguments,
    // so the palette loop below needs these calls first.
    grids->addWidget(buildResult(TTyuSyutuSql::Iri, BvlLbIriGoukei, LbShowIriSQL, MemoIriSQL));
    grids->addWidget(buildResult(TTyuSyutuSql::Deru, BvlLbDeruGoukei, LbShowDeruSQL, MemoDeruSQL));
    syusi->addLayout(grids, 1);
    BvlLbSyusi = new QLabel(PnlSyusi);
    BvlLbSyusi->setFrameShape(QFrame::StyledPanel);
    syusi->addWidget(BvlLbSyusi);
    PnlHuri = buildResult(TTyuSyutuSql::Kouza, BvlLbKouzaGoukei, LbShowHuriSQL, MemoKouzaSQL);
    PnlResults->addWidget(PnlSyusi);
    PnlResults->addWidget(PnlHuri);
    main->addWidget(PnlResults, 1);
    for (QLabel *l : {BvlLbIriGoukei, BvlLbDeruGoukei, BvlLbSyusi}) {
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, PaletteOr(m_context.look.palette.extractionTotals, ColorFromBgr(0xF0F9FB)));
        l->setPalette(p);
    }

    ActionEdit = new QAction(u"編集"_s, this);
    ActionEdit->setEnabled(false);
    // The action is the only path to JumpToLine. The button just triggers it, and changes to the
    // action's enabled state carry over to the button.
    connect(ActionEdit, &QAction::triggered, this, [this] { JumpToLine(); });
    connect(FrBtnEdit, &QAbstractButton::clicked, ActionEdit, &QAction::trigger);
    connect(ActionEdit, &QAction::changed, this, [this] { FrBtnEdit->setEnabled(ActionEdit->isEnabled()); });
    FrBtnEdit->setEnabled(false);

    // Every change of a condition rebuilds the SQL; nothing runs before 抽出開始.
    // A date box left as the program closes (the book already closed) has
    // nothing to build against.
    auto rebuild = [this] {
        // m_building is set while fillOnDropDown refills a combo, and that refill's text changes
        // must not rebuild the SQL.
        if (!m_building && m_context.book.isOpen())
            BuildSql(false);
    };
    for (QComboBox *c : {CmbIriHimoku, CmbIriHinmei, CmbIriShop, CmbIriPerson, CmbIriKouza, CmbDeruHimoku,
                         CmbDeruHinmei, CmbDeruShop, CmbDeruPerson, CmbDeruKouza, CmbKari, CmbKasi, CmbPerson}) {
        connect(c, &QComboBox::currentTextChanged, this, rebuild);
        connect(static_cast<TDropDownCombo *>(c), &TDropDownCombo::aboutToDropDown, this,
                [this, c] { fillOnDropDown(c); });
    }
    for (QLineEdit *e : {EditHinmei, EditShop})
        connect(e, &QLineEdit::textChanged, this, rebuild);
    for (QButtonGroup *g : {RBIriPickUp, RGDeruPickUp, RBKouzaPickUp, RGNext, RGLike, RGLikeKouza})
        connect(g, &QButtonGroup::idClicked, this, rebuild);
    for (TMyDateTimePicker *p : {DTPStart, DTPEnd})
        connect(p, &TMyDateTimePicker::changed, this, rebuild);
    // The quantity switches rebuild with keepConditions true, unlike the condition widgets.
    auto keep = [this] { BuildSql(true); };
    connect(ChkBoxQuantity, &QCheckBox::toggled, this, [this, keep](bool on) {
        GBQuantity->setEnabled(on);
        keep();
    });
    connect(RdGrpQuantity, &QButtonGroup::idClicked, this, keep);
    // Both statistics switches change the shown columns and the query, so they go through
    // ApplyStatistics rather than only rebuilding.
    connect(ChkBoxTakane, &QCheckBox::toggled, this, [this] { ApplyStatistics(); });
    connect(ChkBoxShop, &QCheckBox::toggled, this, [this] { ApplyStatistics(); });
    connect(SpBtnReserve, &QAbstractButton::clicked, this, [this] { ToggleReserve(); });
    connect(FrBtnExecute, &QAbstractButton::clicked, this, [this] { Execute(); });
    // 印刷 holds the prints and exports of the shown results: income and
    // expense in 収支 mode, transfers in 振替 mode.
    auto *printMenu = new QMenu(FrBtnPrint);
    // The order of these two tables fixes the menu order, which the visibility rule in the print
    // button's handler depends on.
    const struct { const char16_t *name, *text; int result; } prints[] = {
        {u"MenuIriPrint", u"収入を印刷", TTyuSyutuSql::Iri},
        {u"MenuDeruPrint", u"支出を印刷", TTyuSyutuSql::Deru},
        {u"MenuKouzaPrint", u"振替を印刷", TTyuSyutuSql::Kouza}};
    for (const auto &e : prints) {
        QAction *action = printMenu->addAction(QString::fromUtf16(e.text));
        action->setObjectName(QString::fromUtf16(e.name));
        const int result = e.result;
        // printSource reads the grid and the period when the action is triggered, not when the
        // menu is built.
        connect(action, &QAction::triggered, this, [this, result] { PrintTyuSyutuReport(this, m_context.book, printSource(result)); });
    }
    const struct { const char16_t *name, *text; int result; } exports[] = {
        {u"MenuIriExcel", u"収入をエクセルへ", TTyuSyutuSql::Iri},
        {u"MenuDeruExcel", u"支出をエクセルへ", TTyuSyutuSql::Deru},
        {u"MenuKouzaExcel", u"振替をエクセルへ", TTyuSyutuSql::Kouza}};
    for (const auto &e : exports) {
        QAction *action = printMenu->addAction(QString::fromUtf16(e.text));
        action->setObjectName(QString::fromUtf16(e.name));
        const int result = e.result;
        connect(action, &QAction::triggered, this, [this, result] {
            TDBGridExcelExport ex;
            ex.DBGrid = Grid(result);
            ex.SheetName = u"抽出の明細"_s;
            RunExcelExport(ex, u"抽出の明細"_s, m_context.book.reg);
        });
    }
    connect(FrBtnPrint, &QAbstractButton::clicked, this, [this, printMenu] {
        // Mode 1 is 収支. Example: in 収支 mode the actions at 2 and 5, the transfer ones, hide and
        // the other four show.
        const bool syusi = m_sql && m_sql->Mode == 1;
        const QList<QAction *> actions = printMenu->actions();
        // Three prints, then three exports, each income, expense, transfer.
        for (int i = 0; i < actions.size(); ++i)
            actions[i]->setVisible(i % 3 == 2 ? !syusi : syusi);
        // The menu opens just below the button.
        printMenu->popup(FrBtnPrint->mapToGlobal(QPoint(0, FrBtnPrint->height())));
    });
    connect(FrBtnSyuSi, &QAbstractButton::clicked, this, [this] { SetMode(1); });
    connect(FrBtnHuri, &QAbstractButton::clicked, this, [this] { SetMode(0); });
}

QWidget *TFrameTyuSyutu::buildIncomeExpensePanel()
{
    auto *panel = new QWidget(this);
    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    auto side = [&](const QString &title, const QString &himoku, const QString &kouza, QComboBox *&cHimoku,
                    QComboBox *&cHinmei, QComboBox *&cShop, QComboBox *&cPerson, QComboBox *&cKouza,
                    QButtonGroup *&pick) {
        auto *box = new QGroupBox(title, panel);
        box->setAutoFillBackground(true);
        QPalette p = box->palette();
        p.setColor(QPalette::Window, PaletteOr(m_context.look.palette.neutralPanel, ColorFromBgr(0xD7D5D5)));
        box->setPalette(p);
        auto *g = new QGridLayout(box);
        g->setContentsMargins(4, 2, 4, 2);
        g->setVerticalSpacing(2);
        const QStringList captions{himoku, u"品名"_s, u"店名"_s, u"使用者"_s, kouza};
        QComboBox **combos[] = {&cHimoku, &cHinmei, &cShop, &cPerson, &cKouza};
        // Five label and combo pairs: i % 3 gives the row and (i / 3) * 2 the label column. So i =
        // 4 lands on row 1, columns 2 and 3, leaving row 2 there free for the radios.
        for (int i = 0; i < 5; ++i) {
            *combos[i] = makeCombo(box);
            g->addWidget(new QLabel(captions[i], box), i % 3, (i / 3) * 2);
            g->addWidget(*combos[i], i % 3, (i / 3) * 2 + 1);
        }
        auto *radios = new QHBoxLayout;
        // Id 0 is 選ぶ, and readControls stores pickUp as checkedId() == 0.
        pick = makeRadios(box, radios, {u"選ぶ"_s, u"除く"_s});
        g->addLayout(radios, 2, 2, 1, 2);
        h->addWidget(box);
    };
    side(u"収入"_s, u"費目"_s, u"入金先"_s, CmbIriHimoku, CmbIriHinmei, CmbIriShop, CmbIriPerson, CmbIriKouza,
         RBIriPickUp);
    side(u"支出"_s, u"費目"_s, u"出金元"_s, CmbDeruHimoku, CmbDeruHinmei, CmbDeruShop, CmbDeruPerson, CmbDeruKouza,
         RGDeruPickUp);
    return panel;
}

QWidget *TFrameTyuSyutu::buildTransferPanel()
{
    auto *box = new QGroupBox(u"振替"_s, this);
    auto *g = new QGridLayout(box);
    g->setContentsMargins(4, 2, 4, 2);
    CmbKari = makeCombo(box);
    CmbKasi = makeCombo(box);
    CmbPerson = makeCombo(box);
    // Name and shop are free text here, so readControls gives them code 0.
    EditHinmei = new QLineEdit(box);
    EditShop = new QLineEdit(box);
    g->addWidget(new QLabel(u"入金先（借方）"_s, box), 0, 0);
    g->addWidget(CmbKari, 0, 1);
    g->addWidget(new QLabel(u"出金元（貸方）"_s, box), 1, 0);
    g->addWidget(CmbKasi, 1, 1);
    g->addWidget(new QLabel(u"品名"_s, box), 0, 2);
    g->addWidget(EditHinmei, 0, 3);
    g->addWidget(new QLabel(u"店名"_s, box), 1, 2);
    g->addWidget(EditShop, 1, 3);
    g->addWidget(new QLabel(u"使用者"_s, box), 0, 4);
    g->addWidget(CmbPerson, 0, 5);
    auto *radios = new QHBoxLayout;
    RBKouzaPickUp = makeRadios(box, radios, {u"選ぶ"_s, u"除く"_s});
    g->addLayout(radios, 1, 4, 1, 2);
    g->addWidget(new QLabel(u"品名、店名ですべて選択する場合は空欄にしてください。"_s, box), 2, 0, 1, 6);
    return box;
}

QWidget *TFrameTyuSyutu::buildResult(int result, QLabel *&total, QPushButton *&showSql, QPlainTextEdit *&memo)
{
    auto *w = new QWidget(this);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto *head = new QHBoxLayout;
    total = new QLabel(w);
    total->setFrameShape(QFrame::StyledPanel);
    total->setMinimumWidth(200);
    showSql = new QPushButton(u"SQL表示"_s, w);
    showSql->setCheckable(true);
    showSql->setFlat(true);
    head->addWidget(total, 1);
    head->addWidget(showSql);
    v->addLayout(head);
    auto *grid = new TMyDBGrid(w);
    // Besides the object name, the grid pointer is stored in the member that Grid() returns for
    // this result.
    grid->setObjectName(result == TTyuSyutuSql::Iri ? u"DBGridIri"_s
                        : result == TTyuSyutuSql::Deru ? u"DBGridDeru"_s
                                                       : u"DBGridKouza"_s);
    (result == TTyuSyutuSql::Iri ? DBGridIri : result == TTyuSyutuSql::Deru ? DBGridDeru : DBGridKouza) = grid;
    v->addWidget(grid, 1);
    memo = new QPlainTextEdit(w);
    // The text shows what runs; conditions are set in the panels only.
    memo->setReadOnly(true);
    memo->setMaximumHeight(140);
    // The memo starts hidden and follows the checkable SQL表示 button.
    memo->hide();
    v->addWidget(memo);
    connect(showSql, &QPushButton::toggled, memo, &QWidget::setVisible);
    // Runs after the grid member is set, since setUpGrid reaches the grid through Grid().
    setUpGrid(result);
    return w;
}

void TFrameTyuSyutu::setUpGrid(int result)
{
    TMyDBGrid *grid = Grid(result);
    // Grids start on the list query. ApplyStatistics later points the source at the statistics
    // query when ChkBoxTakane is checked.
    m_source[result] = new DataSource(m_list[result], this);
    grid->setDataSource(m_source[result]);
    grid->setReadOnly(true);
    grid->setOptions(DBGridOption::dgTitles | DBGridOption::dgColumnResize | DBGridOption::dgColLines
                     | DBGridOption::dgRowLines | DBGridOption::dgRowSelect | DBGridOption::dgAlwaysShowSelection);
    grid->setToolTip(u"タイトルをクリックすると並べ替えをします。"_s);
    // Viewport resizes reach eventFilter, which refits the columns.
    grid->viewport()->installEventFilter(this);
    // With default drawing off, onDrawColumnCell below chooses the pen for every cell before
    // drawing its text.
    grid->setDefaultDrawing(false);
    if (result == TTyuSyutuSql::Iri) {
        // Only the income and expense grids get a header colour.
        grid->setFixedColor(PaletteOr(m_context.look.palette.incomeHeader, ColorFromBgr(0xFED9C8)));
    } else if (result == TTyuSyutuSql::Deru) {
        grid->setFixedColor(PaletteOr(m_context.look.palette.expenseHeader, ColorFromBgr(0xD9D9FF)));
    }
    grid->onTitleClick = [this, result](int column) { SortByColumn(result, column); };
    grid->onDrawColumnCell = [this, grid](QPainter &painter, const QRect &rect, int dataCol, int column,
                                          GridDrawState state) {
        Field *field = grid->columnField(column);
        DataSet *d = grid->dataSet();
        // The pen is chosen in order, with the later test winning: red for a negative amount, red
        // for a Sunday or holiday date, blue for a Saturday, then gray over all of these when the
        // data set's RESERVED field is true.
        if (field && d) {
            QColor colour = Qt::black;
            const TTyuSyutuColumn *column = TyuSyutuColumnOf(field->fieldName());
            if (column && column->money && field->asCurrency() < Currency())
                colour = Qt::red;
            if (column && column->date) {
                const QDate date = field->asDate();
                if (date.dayOfWeek() == 7 || IsHoliday(*m_context.book.caches, date))
                    colour = Qt::red;
                else if (date.dayOfWeek() == 6)
                    colour = Qt::blue;
            }
            if (Field *reserved = d->findField(u"RESERVED"_s); reserved && reserved->asBoolean())
                colour = Qt::gray;
            painter.setPen(colour);
        }
        grid->drawColumnCellText(painter, rect, dataCol, column, state, 55);
    };
    // Row moves and model resets both re-evaluate whether a jump is offered.
    connect(grid->dataModel(), &DataSetModel::currentRowChanged, this, [this] { updateJump(); });
    connect(grid->dataModel(), &QAbstractItemModel::modelReset, this, [this] { updateJump(); });
    grid->setFocusPolicy(Qt::StrongFocus);
    // Focus on the grid or any widget inside it marks this result as the one the jump acts on.
    connect(qApp, &QApplication::focusChanged, this, [this, grid, result](QWidget *, QWidget *now) {
        if (now == grid || (now && grid->isAncestorOf(now)))
            gridFocused(result);
    });
}

TMyDBGrid *TFrameTyuSyutu::Grid(int result) const
{
    // Any index other than Iri or Deru gives the transfer grid.
    return result == TTyuSyutuSql::Iri ? DBGridIri : result == TTyuSyutuSql::Deru ? DBGridDeru : DBGridKouza;
}

// ---- fields and columns ------------------------------------------------------------------

void TFrameTyuSyutu::setUpFields(Query *query)
{
    for (Field *f : query->fields()) {
        // Names are upper-cased before the column lookup, so the case of the field name does not
        // matter.
        const QString name = f->fieldName().toUpper();
        f->setDisplayLabel(labelOf(name));
        // One text handler per field, chosen in order: date, then a code shown through a name
        // table, then money. Other fields keep their plain text.
        if (isDate(name)) {
            f->OnGetText = [](Field &field, QString &text, bool) {
                const QDate d = field.asDate();
                // An invalid date shows as empty text.
                text = d.isValid() ? QLocale(QLocale::Japanese).toString(d, u"yy.MM.dd (ddd)"_s) : QString();
            };
        } else if (const TTyuSyutuColumn *column = TyuSyutuColumnOf(name); column && !column->nameTable.isEmpty()) {
            const QString table = column->nameTable.toString();
            f->OnGetText = [this, table](Field &field, QString &text, bool) {
                // Codes resolve through m_names, which reloadLookups fills. A null field or an
                // unknown code shows empty.
                text = field.isNull() ? QString() : m_names.value(table).value(field.asInteger());
            };
        } else if (isMoney(name)) {
            f->OnGetText = [this](Field &field, QString &text, bool) {
                // Amounts are shown after RoundAmount with the book's TaxCalcMode.
                text = field.isNull()
                           ? QString()
                           : KingakuToStr(RoundAmount(field.asCurrency(), m_context.book.values->TaxCalcMode));
            };
        }
    }
}

void TFrameTyuSyutu::applyColumns()
{
    const bool stats = ChkBoxTakane->isChecked();
    for (int r = 0; r < 3; ++r) {
        // The shown columns depend on the side, the statistics switch, that result's UseQuantity
        // setting and the shop switch.
        const QList<const TTyuSyutuColumn *> shown =
            TyuSyutuShownColumns(r == TTyuSyutuSql::Iri, stats, m_useQuantity[r], ChkBoxShop->isChecked());
        const QFontMetrics fm(Grid(r)->font());
        QList<TMyDBGridColumn> columns;
        m_designedWidths[r].clear();
        for (const TTyuSyutuColumn *shownColumn : shown) {
            TMyDBGridColumn c;
            c.fieldName = shownColumn->field.toString();
            c.caption = shownColumn->caption.toString();
            const bool number = shownColumn->figure;
            c.alignment = (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            // Widths are measured on fixed sample texts in the grid's font plus 10 pixels, with
            // one sample each for dates, figures and names.
            c.width = shownColumn->date ? fm.horizontalAdvance(u"2000/29/1244"_s) + 10
                      : number          ? fm.horizontalAdvance(u"123456789   "_s) + 10
                                        : fm.horizontalAdvance(u"アイスクリーム缶詰"_s) + 10;
            // The designed widths are kept per result, in column order, for fitColumns and
            // printSource.
            m_designedWidths[r] << c.width;
            columns << c;
        }
        Grid(r)->setColumns(columns);
        fitColumns(r);
    }
    // setColumns gets plain captions; showTitles adds the sort mark afterwards.
    showTitles();
}

void TFrameTyuSyutu::fitColumns(int result)
{
    TMyDBGrid *grid = Grid(result);
    const QList<TMyDBGridColumn> columns = grid->columns();
    // Columns set elsewhere no longer match the designed widths, and are then left alone.
    if (columns.size() != m_designedWidths[result].size())
        return;
    QList<bool> mayShrink;
    int lastFigure = -1;
    for (int c = 0; c < columns.size(); ++c) {
        const QString &f = columns[c].fieldName;
        // Only visible name columns may shrink; figures and dates keep their designed width.
        mayShrink << (!isFigure(f) && !isDate(f));
        // lastFigure is the last visible figure column, or -1 when there is none.
        if (isFigure(f) && columns[c].visible)
            lastFigure = c;
        if (!columns[c].visible)
            mayShrink.last() = false;
    }
    // A name keeps room for its first two characters.
    const int least = grid->fontMetrics().horizontalAdvance(u"食費"_s) + 10;
    const QList<int> widths =
        GiveWayWidths(m_designedWidths[result], mayShrink, lastFigure, grid->viewport()->width(), least);
    for (int c = 0; c < columns.size(); ++c) {
        // Only columns whose width changed are rewritten.
        if (columns[c].width == widths[c])
            continue;
        TMyDBGridColumn column = columns[c];
        column.width = widths[c];
        grid->setColumn(c, column);
    }
}

TTyuSyutuPrintSource TFrameTyuSyutu::printSource(int result) const
{
    TTyuSyutuPrintSource source;
    source.result = result;
    TMyDBGrid *grid = Grid(result);
    source.list = ListPrintOf(*grid);
    // Each printed column at its grid column's designed width.
    const QList<TMyDBGridColumn> columns = grid->columns();
    const QList<int> &designed = m_designedWidths[result];
    // Designed widths pair with grid columns by position and reach the printed columns through the
    // model column, so a narrow window does not narrow the print.
    for (int c = 0; c < columns.size() && c < designed.size(); ++c) {
        // A printed column whose model column matches no grid column keeps the width ListPrintOf
        // gave it.
        const int modelColumn = grid->dataModel()->columnOf(columns[c].fieldName);
        for (TListPrint::Column &printed : source.list.columns)
            if (printed.modelColumn == modelColumn)
                printed.width = designed[c];
    }
    source.start = DTPStart->date();
    source.end = DTPEnd->date();
    // The checked flags go with the dates, since either end of the period can be switched off.
    source.fromStart = DTPStart->checked();
    source.toEnd = DTPEnd->checked();
    return source;
}

bool TFrameTyuSyutu::eventFilter(QObject *watched, QEvent *event)
{
    // A resize of one grid's viewport refits that grid only, and the event is still passed on.
    if (event->type() == QEvent::Resize)
        for (int r = 0; r < 3; ++r)
            if (Grid(r) && watched == Grid(r)->viewport())
                fitColumns(r);
    return QFrame::eventFilter(watched, event);
}

void TFrameTyuSyutu::showTitles()
{
    if (!m_sql)
        return;
    for (int r = 0; r < 3; ++r) {
        TMyDBGrid *grid = Grid(r);
        const TTyuSyutuResult &res = m_sql->Results[r];
        // The grid's own column count follows the open data set; the titles
        // are set on the column list, which stands before the first run too.
        const QList<TMyDBGridColumn> columns = grid->columns();
        for (int c = 0; c < columns.size(); ++c) {
            TMyDBGridColumn column = columns[c];
            QString caption = labelOf(column.fieldName);
            // The result's sortColumn is compared case-insensitively with the column's sort name.
            const bool sorted = sortName(column.fieldName).compare(res.sortColumn, Qt::CaseInsensitive) == 0;
            // Example: a result sorted descending on this column gets its caption followed by
            // three spaces and ↓, in bold.
            if (sorted)
                caption += res.descending ? u"   ↓"_s : u"   ↑"_s;
            // A column is rewritten only when its caption or bold state differs.
            if (column.caption != caption || column.titleBold != sorted) {
                column.caption = caption;
                column.titleBold = sorted;
                grid->setColumn(c, column);
            }
        }
    }
}

// ---- the main window's calls ---------------------------------------------------------------

void TFrameTyuSyutu::initPage()
{
    // Settings are read first, so ApplyStatistics builds columns from the current UseQuantity
    // values and BuildSql sees the current reserve flag. BuildSql(false) then runs after
    // ApplyStatistics has already called BuildSql(true).
    RefreshSettings();
    ApplyStatistics();
    BuildSql(false);
    if (m_sql)
        showTotals();
}

void TFrameTyuSyutu::refreshPage()
{
    RefreshSettings();
    ApplyStatistics();
    if (!m_sql)
        return;
    // Only results of the current mode that already have SQL are run again.
    for (int r : m_sql->ModeResults()) {
        if (m_sql->Results[r].sql.isEmpty())
            continue;
        RunResult(r);
        Query *q = m_list[r];
        const int dataNo = m_sql->Results[r].dataNo;
        // The row saved by LeavePage is found again by DATANO, but only in list view; statistics
        // rows are not located.
        if (!ChkBoxTakane->isChecked() && dataNo > 0 && q->isActive())
            q->locate(u"DATANO"_s, dataNo);
    }
}

bool TFrameTyuSyutu::LeavePage()
{
    if (!m_sql)
        return true;
    for (int r = 0; r < 3; ++r) {
        Query *q = m_list[r];
        // The current row's DATANO is kept for refreshPage, or -1 when the query is closed or
        // empty. Every query is then closed.
        m_sql->Results[r].dataNo = q->isActive() && !q->isEmpty() ? q->fieldByName(u"DATANO"_s)->asInteger() : -1;
        q->close();
        m_stats[r]->close();
    }
    if (m_context.book.sql && m_context.book.sql->ListSql)
        m_context.book.sql->ListSql->close();
    // Leaving is never refused.
    return true;
}

void TFrameTyuSyutu::RefreshSettings()
{
    for (TMyDBGrid *g : {DBGridIri, DBGridDeru, DBGridKouza})
        m_context.look.applyCommonGridFont(g);
    if (BookIniOf(m_context.book)) {
        // Both kinds of flag come from the book's ini file. Without one, the current flags stay as
        // they are.
        m_context.book.values->IncludeReservedFlag =
            BookIniOf(m_context.book)->ReadOrWriteBool(u"State"_s, u"IncludeReseved"_s, false);
        const char *sections[] = {"Iri", "Deru", "Kouza"};
        // The three sections are read in array order into m_useQuantity[0] to [2].
        for (int r = 0; r < 3; ++r)
            m_useQuantity[r] =
                BookIniOf(m_context.book)->ReadOrWriteBool(QString::fromLatin1(sections[r]), u"UseQuantity"_s, false);
    }
    // The reserve button follows the flag whether or not an ini file was found.
    SpBtnReserve->SetDown(m_context.book.values->IncludeReservedFlag);
    reloadLookups();
    // Clearing the record of filled categories makes each name and shop combo refill on its next
    // drop-down.
    m_filledCategory.clear();
}

void TFrameTyuSyutu::reloadLookups()
{
    // Nothing is reloaded without an open database, and the previous names then stay.
    if (!m_context.book.data || !m_context.book.db().isOpen())
        return;
    m_names.clear();
    for (const TTyuSyutuColumn &column : TyuSyutuColumns()) {
        const QString table = column.nameTable.toString();
        // Each name table is read only once, as CODE to NAME, even when several columns share it.
        if (table.isEmpty() || m_names.contains(table))
            continue;
        QHash<int, QString> &names = m_names[table];
        // Table names pass through LocalSql::tableName before going into the statement.
        Statement st(m_context.book.db(), u"SELECT CODE, NAME FROM %1"_s.arg(LocalSql::tableName(table)));
        while (st.next())
            names.insert(int(st.intValue(0)), st.textValue(1));
    }
}

// ---- conditions and SQL ----------------------------------------------------------------------

void TFrameTyuSyutu::readControls()
{
    // m_sql must exist; BuildSql, the caller here, checks it first.
    TTyuSyutuOptions &o = m_sql->Options;
    o.start = DTPStart->date();
    o.end = DTPEnd->date();
    o.startChecked = DTPStart->checked();
    o.endChecked = DTPEnd->checked();
    o.next = RGNext->checkedId();
    o.like = RGLike->checkedId();
    o.likeKouza = RGLikeKouza->checkedId();
    // The reserve setting comes from the book values, which RefreshSettings sets from the ini
    // file.
    o.includeReserved = m_context.book.values->IncludeReservedFlag;
    o.quantity = ChkBoxQuantity->isChecked();
    o.quantityUnit = RdGrpQuantity->checkedId();
    o.takane = ChkBoxTakane->isChecked();
    o.byShop = ChkBoxShop->isChecked();
    auto panel = [](TTyuSyutuPanel &p, QComboBox *himoku, QComboBox *hinmei, QComboBox *shop, QComboBox *person,
                    QComboBox *kouza, QButtonGroup *pick) {
        p.himoku = fieldOf(himoku);
        p.hinmei = fieldOf(hinmei);
        p.shop = fieldOf(shop);
        p.person = fieldOf(person);
        p.kouza = fieldOf(kouza);
        p.pickUp = pick->checkedId() == 0;
    };
    panel(m_sql->Panels[TTyuSyutuSql::Iri], CmbIriHimoku, CmbIriHinmei, CmbIriShop, CmbIriPerson, CmbIriKouza,
          RBIriPickUp);
    panel(m_sql->Panels[TTyuSyutuSql::Deru], CmbDeruHimoku, CmbDeruHinmei, CmbDeruShop, CmbDeruPerson,
          CmbDeruKouza, RGDeruPickUp);
    // The transfer panel reuses the panel fields: CmbKari goes to himoku and CmbKasi to kouza.
    TTyuSyutuPanel &k = m_sql->Panels[TTyuSyutuSql::Kouza];
    k.himoku = fieldOf(CmbKari);
    k.kouza = fieldOf(CmbKasi);
    k.person = fieldOf(CmbPerson);
    k.hinmei = {EditHinmei->text(), 0};
    k.shop = {EditShop->text(), 0};
    k.pickUp = RBKouzaPickUp->checkedId() == 0;
    // Mode follows the 振替 button: down gives 0, otherwise 1.
    m_sql->Mode = FrBtnHuri->down() ? 0 : 1;
}

void TFrameTyuSyutu::BuildSql(bool keepConditions)
{
    if (!m_sql)
        return;
    readControls();
    try {
        // Database errors while building become an Exception that carries the engine's message.
        m_sql->BuildSql(keepConditions);
    } catch (const EDatabaseError &e) {
        throw Exception(u"抽出の条件を作れませんでした。\n\n"_s + e.message());
    }
    showSqlTexts();
    showTitles();
}

void TFrameTyuSyutu::showSqlTexts()
{
    QPlainTextEdit *memos[] = {MemoIriSQL, MemoDeruSQL, MemoKouzaSQL};
    for (int r = 0; r < 3; ++r) {
        const QString text = m_sql->Results[r].sql.join(u'\n');
        // The memo is rewritten only when its text changed.
        if (memos[r]->toPlainText() != text)
            memos[r]->setPlainText(text);
    }
}

void TFrameTyuSyutu::showTotals()
{
    const TTyuSyutuResult *r = m_sql->Results;
    showAmount(BvlLbIriGoukei, u"収入合計"_s, r[TTyuSyutuSql::Iri].total);
    showAmount(BvlLbDeruGoukei, u"支出合計"_s, r[TTyuSyutuSql::Deru].total);
    // Income minus expense, shown in red when negative.
    showAmount(BvlLbSyusi, u"収入－支出"_s, r[TTyuSyutuSql::Iri].total - r[TTyuSyutuSql::Deru].total);
    showAmount(BvlLbKouzaGoukei, u"合計"_s, r[TTyuSyutuSql::Kouza].total);
}

// ---- running -----------------------------------------------------------------------------------

void TFrameTyuSyutu::Execute()
{
    if (!m_sql)
        return;
    // A date still being typed is part of the conditions.
    if (!DTPStart->takeTypedDate() || !DTPEnd->takeTypedDate())
        return;
    // A period that ends before it starts would list nothing, and an empty
    // list would read as "no such lines".
    if (DTPStart->checked() && DTPEnd->checked() && DTPStart->date() > DTPEnd->date()) {
        MessageDlg(u"期間の開始日が終了日より後になっています。\n開始日か終了日を直してください。"_s,
                   MsgDlgType::Warning, mbOK);
        return;
    }
    // Only the results that ModeResults lists are run.
    for (int r : m_sql->ModeResults())
        RunResult(r);
}

void TFrameTyuSyutu::RunResult(int result)
{
    if (!m_sql)
        return;
    // The wait cursor lasts for the whole run, totals included.
    WaitCursor wait;
    // SQL cleared by SetMode is built anew before the run.
    if (m_sql->Results[result].sql.isEmpty())
        BuildSql(false);
    // The query follows the statistics switch, the same choice ApplyStatistics made for the grid's
    // source.
    Query *q = ChkBoxTakane->isChecked() ? m_stats[result] : m_list[result];
    TTyuSyutuResult &r = m_sql->Results[result];
    // Controls are re-enabled on every path: after success, and before each error is rethrown as
    // an Exception.
    q->disableControls();
    Currency total;
    try {
        q->close();
        q->SQL = r.sql;
        q->open();
        // The rows just read already hold the amounts of the total: adding
        // them up spares a second pass over the period's journal lines.
        const QString column = m_sql->TotalColumn();
        // Without a total column, the SQL object computes the total itself. The cast holds because
        // both m_list and m_stats hold ResultQuery objects.
        total = column.isEmpty() ? m_sql->QueryTotal(result) : static_cast<ResultQuery *>(q)->columnTotal(column);
    } catch (const EDatabaseError &e) {
        q->enableControls();
        throw Exception(u"抽出できませんでした。\n\n"_s + e.message());
    } catch (const EDataSetError &e) {
        q->enableControls();
        throw Exception(u"抽出できませんでした。\n\n"_s + e.message());
    }
    q->enableControls();
    r.total = total;
    // Accept runs only after a successful open; an error leaves the stored total as it was.
    m_sql->Accept(result);
    // All four total labels are redrawn, including those of results not run.
    showTotals();
    // From the first run on, the choice of how the next extraction combines with the results is
    // offered.
    GBNext->setEnabled(true);
    showTitles();
    updateJump();
}

void TFrameTyuSyutu::SetMode(int mode)
{
    if (!m_sql)
        return;
    // Any mode other than 1 is taken as 0, 振替.
    m_sql->Mode = mode == 1 ? 1 : 0;
    (mode == 1 ? FrBtnSyuSi : FrBtnHuri)->SetDown(true);
    // All SQL is cleared, so the next run rebuilds it for the new mode.
    for (TTyuSyutuResult &r : m_sql->Results)
        r.sql.clear();
    PnlJyouken->setCurrentWidget(mode == 1 ? PnlSyusiJyouken : PnlHuriJyouken);
    PnlResults->setCurrentWidget(mode == 1 ? PnlSyusi : PnlHuri);
    GBLike->setVisible(mode == 1);
    GBLikeKouza->setVisible(mode != 1);
    // The memos are emptied to match the cleared SQL, and the jump is re-evaluated for the newly
    // shown grids.
    showSqlTexts();
    updateJump();
}

void TFrameTyuSyutu::ApplyStatistics()
{
    for (int r = 0; r < 3; ++r) {
        // Every query is closed before the columns and data sources change.
        m_list[r] ? m_list[r]->close() : void();
        m_stats[r] ? m_stats[r]->close() : void();
    }
    const bool stats = ChkBoxTakane->isChecked();
    ChkBoxShop->setEnabled(stats);
    // The sort is reset for the new view before the SQL is rebuilt.
    if (m_sql)
        m_sql->ResetSort(stats);
    applyColumns();
    BuildSql(true);
    // Sources are switched after BuildSql, so each grid shows the query that RunResult will open.
    for (int r = 0; r < 3; ++r)
        if (m_source[r])
            m_source[r]->setDataSet(stats ? m_stats[r] : m_list[r]);
    updateJump();
}

void TFrameTyuSyutu::SortByColumn(int result, int column)
{
    TMyDBGrid *grid = Grid(result);
    // A title click outside the column list is ignored.
    if (!m_sql || column < 0 || column >= grid->columns().size())
        return;
    m_sql->SortBy(result, sortName(grid->columns().at(column).fieldName));
    BuildSql(true);
    // Only the clicked result is run again.
    RunResult(result);
}

void TFrameTyuSyutu::ToggleReserve()
{
    // The switch is stored for the book and the SQL rebuilt; nothing runs until the next 抽出開始.
    StoreSharedSwitch(m_context.book, SpBtnReserve, TSharedSwitch::IncludeReserved);
    BuildSql(true);
}

// ---- lists of the combos ----------------------------------------------------------------------

void TFrameTyuSyutu::fillOnDropDown(QComboBox *combo)
{
    if (!m_context.book.sql)
        return;
    // m_building stops the rebuild lambda while a combo is refilled, and the scope guard clears it
    // even when filling throws.
    m_building = true;
    const auto reset = qScopeGuard([this] { m_building = false; });
    if (combo == CmbIriHimoku)
        FillHimokuCombo(*m_context.book.sql, combo, THimokuList::Income, true);
    else if (combo == CmbDeruHimoku)
        FillHimokuCombo(*m_context.book.sql, combo, THimokuList::Expense, true);
    else if (combo == CmbIriKouza || combo == CmbKari)
        FillHimokuCombo(*m_context.book.sql, combo, THimokuList::ExpenseAndAccounts, true);
    else if (combo == CmbDeruKouza || combo == CmbKasi)
        FillHimokuCombo(*m_context.book.sql, combo, THimokuList::IncomeAndAccounts, true);
    else if (combo == CmbIriPerson || combo == CmbDeruPerson || combo == CmbPerson)
        FillPersonCombo(*m_context.book.sql, combo, true);
    else {
        // The remaining combos are the name and shop ones, filled for the category chosen on their
        // side.
        const bool iri = combo == CmbIriHinmei || combo == CmbIriShop;
        QComboBox *himoku = iri ? CmbIriHimoku : CmbDeruHimoku;
        const TTyuSyutuField f = fieldOf(himoku);
        int code = f.code;
        // A typed category name is looked up in the cache, with kind 1 for income and 2 for
        // expense; a negative result becomes 0.
        if (code == 0 && f.text != AllChoiceText && !f.text.trimmed().isEmpty())
            code = qMax(0, GetHimokuCodeByName(*m_context.book.caches, f.text, iri ? 1 : 2));
        // Refills only when the category changed since this combo's last fill. Example: filled for
        // code 5, a second drop-down with 5 keeps the list, while one with 7 refills it.
        if (m_filledCategory.contains(combo) && m_filledCategory.value(combo) == code)
            return;
        m_filledCategory.insert(combo, code);
        if (combo == CmbIriHinmei || combo == CmbDeruHinmei)
            FillHinmeiCombo(*m_context.book.sql, combo, iri ? 1 : 2, code, true);
        else
            FillShopCombo(*m_context.book.sql, combo, iri ? 1 : 2, code, true);
    }
}

// ---- the jump to an entry ----------------------------------------------------------------------

void TFrameTyuSyutu::gridFocused(int result)
{
    // The last focused grid stays the jump target until another grid gets focus.
    m_focusedResult = result;
    updateJump();
}

bool TFrameTyuSyutu::CanJump() const
{
    // No jump is offered from statistics rows, without a focused grid, or when the navigator
    // cannot show journal lines.
    if (!m_sql || ChkBoxTakane->isChecked() || m_focusedResult < 0 || !m_context.navigator->canShowJournalLines())
        return false;
    // The focused grid must belong to the current mode.
    if (!m_sql->ModeResults().contains(m_focusedResult))
        return false;
    Query *q = m_list[m_focusedResult];
    if (!q->isActive() || q->isEmpty())
        return false;
    // Only lines whose entry page exists can be shown there.
    Statement st(m_sql->database(), u"SELECT ORIGIN FROM Master WHERE DATANO = ?"_s);
    st.bind(1, q->fieldByName(u"DATANO"_s)->asInteger());
    // A DATANO missing from Master is not offered.
    if (!st.next())
        return false;
    const TFrameKind origin = frameKindOf(int(st.intValue(0)));
    // Only origins from Income to Transfer, in TFrameKind order, have an entry page to open.
    if (origin < TFrameKind::Income || origin > TFrameKind::Transfer)
        return false;
    // Every origin in range other than Income and Expense maps to the Kouza page.
    const TPageNo page = origin == TFrameKind::Income    ? TPageNo::Iri
                         : origin == TFrameKind::Expense ? TPageNo::Deru
                                                         : TPageNo::Kouza;
    return m_context.navigator->hasPage(page);
}

void TFrameTyuSyutu::updateJump()
{
    bool can = false;
    try {
        // CanJump reads the database, so a database error there disables the jump instead of
        // escaping.
        can = CanJump();
    } catch (const EDatabaseError &) {
        can = false; // a line the book cannot tell about is not offered
    }
    ActionEdit->setEnabled(can);
    FrBtnEdit->setEnabled(can);
}

void TFrameTyuSyutu::JumpToLine()
{
    // Checked again at the click, since the row or the focus may have changed after the button was
    // enabled.
    if (!CanJump())
        return;
    // The jump reads the list query, which CanJump has required to be the shown one, with
    // statistics off.
    const int dataNo = m_list[m_focusedResult]->fieldByName(u"DATANO"_s)->asInteger();
    m_context.navigator->showJournalLine(dataNo);
}
