/*
 * Builds the journal page of the bulk data operations: condition controls, a grid of the matching
 * journal lines read in blocks by TDataOpJournalModel, and a conversion box whose execute buttons
 * rewrite every matching line at once. Condition edits only set JournalRequery; RefreshJournal
 * turns the controls into WHERE lines plus bound values (JournalConditions, JournalParams), and
 * RunJournalQuery hands them to the model, then reads the rest of the lines on a zero-delay timer.
 * Each conversion goes through applyToListing, which counts the lines, leaves out those on or
 * before the lock date, asks once, and then changes the chosen lines in one transaction. m_listing
 * ties a deferred read to the listing that scheduled it, and the TNavigatorRows overrides let the
 * navigator move through the grid and delete the current line.
 */
#include "books/DataOpJournalPage.h"

#include <functional>
#include <memory>
#include <vector>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "books/DataOpCodePanel.h"
#include "books/DataOpProgress.h"
#include "books/DataOpShared.h"
#include "books/FormDataOperation.h"
#include "controls/DayEdit.h"
#include "controls/ListCombos.h"
#include "controls/NumberText.h"
#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/DatModSql.h"
#include "engine/HimokuCache.h"
#include "engine/JournalRules.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "platform/db/Currency.h"
#include "platform/db/Database.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

using DataOp::info;


// The master table and the Master column that hold the codes of one conversion kind.
struct MasterOfKind
{
    QString table;
    QString field;
};
// ConvertKind 1..3.
MasterOfKind masterOf(int kind)
{
    // Kind 1 gives the item master and kind 2 the shop master; 3 and any other value fall to the
    // person master.
    switch (kind) {
    case 1:
        return {u"HinmeiMast"_s, u"HINMEICODE"_s};
    case 2:
        return {u"ShopMast"_s, u"SHOPCODE"_s};
    default:
        return {u"Person"_s, u"PERSONCODE"_s};
    }
}

// The NAME of code in table, or empty text for a code of zero or below or one with no row.
QString nameOf(Database &db, const QString &table, int code)
{
    if (code <= 0)
        return QString();
    const QVariant v = db.scalar(u"SELECT NAME FROM %1 WHERE CODE = ?"_s.arg(table), {code});
    return v.isValid() ? v.toString() : QString();
}

} // namespace

// Every statement of the page runs on this database of the open book.
Database &TDataOpJournalPage::book() const
{
    return DataOp::bookDatabase(m_book);
}

TDataOpJournalPage::TDataOpJournalPage(const TBook &openBook, QWidget *parent) : QWidget(parent), m_book(openBook)
{
    // Control layout runs top to bottom: the scope buttons, the condition panel, the grid with its
    // navigator and count, and the conversion box.
    auto *v = new QVBoxLayout(this);
    DataOp::addTitle(v, u"家計簿データ一括修正"_s, this);

    // Which lines: all or by conditions.
    auto *top = new QHBoxLayout;
    FrBtnTyu = new QPushButton(u"条件付変換"_s, this);
    FrBtnAll = new QPushButton(u"全データを対象"_s, this);
    FrBtnTyu->setCheckable(true);
    FrBtnAll->setCheckable(true);
    // The group makes the two checkable scope buttons exclusive; conditions apply only while
    // FrBtnTyu is checked.
    auto *scope = new QButtonGroup(this);
    scope->addButton(FrBtnTyu);
    scope->addButton(FrBtnAll);
    FrBtnTyu->setChecked(true);
    top->addWidget(FrBtnTyu);
    top->addWidget(FrBtnAll);
    top->addStretch();
    v->addLayout(top);

    PnlHuriJyouken = new QWidget(this);
    auto *g = new QGridLayout(PnlHuriJyouken);
    g->setContentsMargins(0, 0, 0, 0);
    CmbKari = new QComboBox(PnlHuriJyouken);
    CmbKasi = new QComboBox(PnlHuriJyouken);
    EditHinmei = new QLineEdit(PnlHuriJyouken);
    EditShop = new QLineEdit(PnlHuriJyouken);
    CmbPerson = new QComboBox(PnlHuriJyouken);
    CmbPerson->setEditable(true);
    // The person box is editable, so its text can name a person that is not in the list; it starts
    // at the all-choice text, which adds no condition.
    CmbPerson->setEditText(AllChoiceText);
    g->addWidget(new QLabel(u"入金先（借方）"_s), 0, 0);
    g->addWidget(CmbKari, 0, 1);
    g->addWidget(new QLabel(u"出金元（貸方）"_s), 1, 0);
    g->addWidget(CmbKasi, 1, 1);
    g->addWidget(new QLabel(u"品名"_s), 0, 2);
    g->addWidget(EditHinmei, 0, 3);
    g->addWidget(new QLabel(u"店名"_s), 1, 2);
    g->addWidget(EditShop, 1, 3);
    g->addWidget(new QLabel(u"使用者"_s), 2, 2);
    g->addWidget(CmbPerson, 2, 3);
    g->addWidget(new QLabel(u"品名、店名ですべて選択する場合は空欄にしてください。"_s), 3, 2, 1, 2);

    // The returned match choices fill RGLikeKouza; its checked id picks exact (0), prefix (1) or
    // contains (2) name matching in BuildJournalConditions.
    g->addWidget(DataOp::newLikeChoices(PnlHuriJyouken, RGLikeKouza, this), 0, 4, 4, 1);

    auto *period = new QGroupBox(u"抽出期間"_s, PnlHuriJyouken);
    auto *pg = new QGridLayout(period);
    // Both date boxes start on the current year, 1 January to 31 December; they limit the listing
    // only while their check box is ticked.
    const int year = QDate::currentDate().year();
    ChkStart = new QCheckBox(u"開始日"_s, period);
    DTPStart = new TDayEdit(QDate(year, 1, 1), period);
    ChkEnd = new QCheckBox(u"終了日"_s, period);
    DTPEnd = new TDayEdit(QDate(year, 12, 31), period);
    for (TDayEdit *d : {DTPStart, DTPEnd}) {
        d->setDisplayFormat(u"yyyy/MM/dd"_s);
        d->setCalendarPopup(true);
        // The listing follows each whole date as it is typed; a date outside
        // the book's years is refused as in every date box, never listed.
        d->setKeyboardTracking(true);
    }
    pg->addWidget(ChkStart, 0, 0);
    pg->addWidget(DTPStart, 0, 1);
    pg->addWidget(ChkEnd, 1, 0);
    pg->addWidget(DTPEnd, 1, 1);
    g->addWidget(period, 0, 5, 4, 1);

    auto *pick = new QGroupBox(u"左の条件のデータを"_s, PnlHuriJyouken);
    auto *pl = new QVBoxLayout(pick);
    RBPickUp = new QRadioButton(u"選ぶ"_s, pick);
    // Unchecking RBPickUp negates only the code and name conditions; the period is always a plain
    // condition.
    RadioButton5 = new QRadioButton(u"除く"_s, pick);
    RBPickUp->setChecked(true);
    pl->addWidget(RBPickUp);
    pl->addWidget(RadioButton5);
    g->addWidget(pick, 0, 6, 4, 1);
    v->addWidget(PnlHuriJyouken);

    // The lines.
    Model = new TDataOpJournalModel(book(), *m_book.caches, this);
    DBGridMain = new QTableView(this);
    DBGridMain->setModel(Model);
    TFormDataOperation::SetUnfocusedSelection(DBGridMain);
    DBGridMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridMain->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridMain->verticalHeader()->hide();
    DBGridMain->verticalHeader()->setDefaultSectionSize(22);
    DBGridMain->horizontalHeader()->setSectionsClickable(true);
    for (int c : {2, 3, 6, 7, 8})
        DBGridMain->setColumnWidth(c, 150);
    v->addWidget(DBGridMain, 1);
    auto *under = new QHBoxLayout;
    DBNavigator1 = new TMyDBNavigator(this);
    DBNavigator1->setObjectName(u"DBNavigator1"_s);
    DBNavigator1->showEditButtons(true);
    // The page never edits a line in the grid, so only the move and delete buttons of the
    // navigator stay.
    for (QToolButton *b : {DBNavigator1->BtnEdit, DBNavigator1->BtnPost, DBNavigator1->BtnCancel})
        b->hide();
    DBNavigator1->setRows(this);
    // A move past the first block reads the rest of the listing first.
    DBNavigator1->beforeMove = [this] { return Model->complete() || CompleteListing(); };
    BvlLbMainCount = new QLabel(this);
    ChkBoxShowCode = new QCheckBox(u"コードを表示"_s, this);
    // Codes are shown at first, matching ShowCodes, so sorting by a name column starts out by
    // code.
    ChkBoxShowCode->setChecked(true);
    under->addWidget(DBNavigator1);
    under->addWidget(BvlLbMainCount);
    under->addWidget(ChkBoxShowCode);
    under->addStretch();
    v->addLayout(under);

    // The conversion.
    auto *himoku = new QWidget;
    auto *hl = new QGridLayout(himoku);
    CmbHimokuMoto = new QComboBox(himoku);
    CmbHimokuAto = new QComboBox(himoku);
    hl->addWidget(new QLabel(u"変換元"_s), 0, 0);
    hl->addWidget(CmbHimokuMoto, 0, 1);
    hl->addWidget(new QLabel(u"↓　一括変換します。"_s), 1, 1);
    hl->addWidget(new QLabel(u"変換後"_s), 2, 0);
    hl->addWidget(CmbHimokuAto, 2, 1);
    hl->addWidget(DataOp::newChoiceBox(u"対象"_s, {u"入金先（借方）だけ"_s, u"出金元（貸方）だけ"_s, u"両方"_s}, 2,
                                       himoku, RGTaisyo, this),
                  0, 2, 3, 1);
    FrBtnHimokuExecute = new QPushButton(u"実行"_s, himoku);
    hl->addWidget(FrBtnHimokuExecute, 0, 3, 3, 1);
    hl->setColumnStretch(4, 1);

    auto *amount = new QWidget;
    auto *al = new QHBoxLayout(amount);
    LbKingaku = new QLabel(u"一括修正金額"_s, amount);
    FltEditKingaku = new QLineEdit(u"0"_s, amount);
    FltEditKingaku->setAttribute(Qt::WA_InputMethodEnabled, false);
    FltEditKingaku->setMaximumWidth(160);
    FrBtnKingakuExecute = new QPushButton(u"実行"_s, amount);
    al->addWidget(LbKingaku);
    al->addWidget(FltEditKingaku);
    al->addWidget(FrBtnKingakuExecute);
    al->addStretch();
    // The six targets have button ids 0 to 5 (ConvertKind); page 0 holds the category lists, page
    // 1 the code panel and page 2 the amount or quantity edit.
    const TConvertBox conv = BuildConvertBox(
        this, {u"費目,口座コード"_s, u"品名コード"_s, u"店名コード"_s, u"使用者コード"_s, u"金額"_s, u"数量"_s}, himoku,
        amount, [this](int kind) { FrBtnHimokuCodeClick(kind); }, [this] { EditMotoCodeValueSet(); });
    ConvertButtons = conv.Targets;
    ConvertPages = conv.Panels;
    CodePanel = conv.Codes;
    v->addWidget(conv.Box);

    // Every condition control asks for a re-query at the next idle moment.
    connect(scope, &QButtonGroup::buttonClicked, this, [this] {
        // The condition panel is hidden while every line is the target.
        PnlHuriJyouken->setVisible(FrBtnTyu->isChecked());
        requery();
    });
    for (QComboBox *c : {CmbKari, CmbKasi})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { requery(); });
    connect(CmbPerson, &QComboBox::editTextChanged, this, [this] { requery(); });
    for (QLineEdit *e : {EditHinmei, EditShop})
        connect(e, &QLineEdit::textChanged, this, [this] { requery(); });
    connect(RGLikeKouza, &QButtonGroup::idClicked, this, [this] { requery(); });
    for (QCheckBox *c : {ChkStart, ChkEnd})
        connect(c, &QCheckBox::toggled, this, [this] { requery(); });
    for (TDayEdit *d : {DTPStart, DTPEnd})
        connect(d, &QDateEdit::dateChanged, this, [this] { requery(); });
    connect(RBPickUp, &QRadioButton::toggled, this, [this] { requery(); });
    connect(ChkBoxShowCode, &QCheckBox::toggled, this, [this](bool on) {
        // ShowCodes also picks the ORDER BY of a name column in JournalOrder, which takes effect
        // at the next query.
        ShowCodes = on;
        Model->setShowCodes(on);
    });
    connect(Model, &TDataOpJournalModel::countChanged, this, &TDataOpJournalPage::showCount);
    connect(DBGridMain->selectionModel(), &QItemSelectionModel::currentRowChanged, DBNavigator1,
            &TMyDBNavigator::updateButtons);
    connect(DBGridMain->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TDataOpJournalPage::DBGridMainTitleClick);
    connect(FrBtnHimokuExecute, &QPushButton::clicked, this, &TDataOpJournalPage::FrBtnHimokuExecuteClick);
    connect(CodePanel->Execute, &QPushButton::clicked, this, &TDataOpJournalPage::FrBtnHinmeiExecuteClick);
    connect(FrBtnKingakuExecute, &QPushButton::clicked, this, &TDataOpJournalPage::FrBtnKingakuExecuteClick);

    FillCombos();
    // The grid starts with its sort indicator on column 1, ascending, before any listing is run.
    Model->setSortColumn(1, false);
}

void TDataOpJournalPage::FillCombos()
{
    // With no open book the lists stay empty.
    if (!m_book.sql)
        return;
    // Only the two condition lists trigger a re-query on change, so they alone are blocked while
    // being filled.
    const QSignalBlocker b1(CmbKari), b2(CmbKasi);
    TFormDataOperation::FillCategoryCombos(
        m_book.sql, THimokuList::All,
        {{CmbKari, true}, {CmbKasi, true}, {CmbHimokuMoto, false}, {CmbHimokuAto, false}});
    CmbKari->setCurrentIndex(0);
    CmbKasi->setCurrentIndex(0);
    // The conversion lists start with nothing chosen, so ComboCode gives -1 and the category
    // execute does nothing until both are picked.
    CmbHimokuMoto->setCurrentIndex(-1);
    CmbHimokuAto->setCurrentIndex(-1);
}

int TDataOpJournalPage::ComboCode(const QComboBox *combo)
{
    if (combo->currentIndex() < 0)
        return -1;
    // The code is the text before the first colon: an entry "12: X" gives 12. A text with no colon
    // is read whole, and one that is not a number gives -1.
    const QString text = combo->itemText(combo->currentIndex());
    if (text == AllChoiceText)
        return 0;
    bool ok = false;
    const int code = text.section(u':', 0, 0).trimmed().toInt(&ok);
    return ok ? code : -1;
}

void TDataOpJournalPage::BuildJournalConditions()
{
    JournalConditions.clear();
    JournalParams.clear();
    // A list with no choice (-1) is treated like the all choice (0): no condition on that side.
    const int kari = qMax(0, ComboCode(CmbKari));
    const int kasi = qMax(0, ComboCode(CmbKasi));

    QString dateLine;
    QVariantList dateParams;
    // The period makes one line, with one or two values in the order of its placeholders; the
    // values are ISO dates, compared as text with RECDATE.
    if (ChkStart->isChecked() && ChkEnd->isChecked()) {
        dateLine = u"  ((RECDATE >= ?) AND (RECDATE <= ?))"_s;
        dateParams << DTPStart->date().toString(Qt::ISODate) << DTPEnd->date().toString(Qt::ISODate);
    } else if (ChkStart->isChecked()) {
        dateLine = u"  (RECDATE >= ?) "_s;
        dateParams << DTPStart->date().toString(Qt::ISODate);
    } else if (ChkEnd->isChecked()) {
        dateLine = u"  (RECDATE <= ?)"_s;
        dateParams << DTPEnd->date().toString(Qt::ISODate);
    }
    if (!dateLine.isEmpty()) {
        JournalConditions << dateLine;
        JournalParams << dateParams;
    }

    QStringList parts;
    QVariantList partParams;
    if (kari > 0) {
        parts << u"(KARICODE = ?)"_s;
        partParams << kari;
    }
    if (kasi > 0) {
        parts << u"(KASICODE = ?)"_s;
        partParams << kasi;
    }
    const int like = RGLikeKouza->checkedId();
    // Empty text or the all-choice text adds nothing. For a prefix match the pattern from
    // LikePattern gets a trailing %, and for contains a leading one too; the statement names '^'
    // as the LIKE escape character.
    const auto nameCondition = [&](const QString &text, const QString &field, const QString &table) {
        if (text.isEmpty() || text == AllChoiceText)
            return;
        if (like == 0) {
            // A name that is not registered matches no line.
            const QVariant code = book().scalar(u"SELECT CODE FROM %1 WHERE NAME = ?"_s.arg(table), {text});
            parts << u"(%1 = ?)"_s.arg(field);
            // An exact name with no row binds -1 so that the condition still stands and selects no
            // line.
            partParams << (code.isValid() ? code.toInt() : -1);
            return;
        }
        parts << u"(%1 IN (SELECT CODE FROM %2 WHERE NAME LIKE ? ESCAPE '^'))"_s.arg(field, table);
        partParams << (like == 1 ? TFormDataOperation::LikePattern(text) + u"%"_s : u"%"_s + TFormDataOperation::LikePattern(text) + u"%"_s);
    };
    nameCondition(EditHinmei->text(), u"HINMEICODE"_s, u"HinmeiMast"_s);
    nameCondition(EditShop->text(), u"SHOPCODE"_s, u"ShopMast"_s);
    nameCondition(CmbPerson->currentText(), u"PERSONCODE"_s, u"Person"_s);
    if (!parts.isEmpty()) {
        // The second line starts with a padded AND only when a period line precedes it;
        // BuildJournalSql turns that padding into a plain AND when it joins the lines.
        QString line = dateLine.isEmpty() ? QString() : u"    AND "_s;
        line += RBPickUp->isChecked() ? u"    ("_s : u"NOT ("_s;
        line += parts.join(u" AND "_s) + u")"_s;
        JournalConditions << line;
        JournalParams << partParams;
    }
    // From now on RunJournalQuery reuses these lines, so a sort click keeps the conditions of the
    // last build.
    m_built = true;
}

QString TDataOpJournalPage::BuildJournalSql(QVariantList *params) const
{
    // DATANO > 0 always holds the listing to real journal lines, even when every line is the
    // target.
    QString where = u"(L.DATANO > 0)"_s;
    // params are written only when the conditions apply; otherwise the caller's list stays as it
    // was. Example: start date plus debit code 5 gives "(L.DATANO > 0) AND ( (RECDATE >= ?) \n AND
    // ((KARICODE = ?)))" with two values.
    if (FrBtnTyu->isChecked() && !JournalConditions.isEmpty()) {
        QString conditions = JournalConditions.join(u"\n"_s);
        where += u"\nAND ("_s + conditions.replace(u"    AND "_s, u" AND "_s) + u")"_s;
        *params = JournalParams;
    }
    return where;
}

QString TDataOpJournalPage::JournalOrder() const
{
    // Name columns sort by the code column while codes are shown and by the name of the joined
    // table otherwise; any other field sorts by its own column of L.
    static const QHash<QString, QPair<QString, QString>> byName = {
        {u"KariName"_s, {u"L.KARICODE"_s, u"KR.NAME"_s}}, {u"KasiName"_s, {u"L.KASICODE"_s, u"KS.NAME"_s}},
        {u"Hinmei"_s, {u"L.HINMEICODE"_s, u"HM.NAME"_s}}, {u"ShopName"_s, {u"L.SHOPCODE"_s, u"SH.NAME"_s}},
        {u"ParsonName"_s, {u"L.PERSONCODE"_s, u"PS.NAME"_s}}};
    if (byName.contains(JournalSortField))
        return ShowCodes ? byName.value(JournalSortField).first : byName.value(JournalSortField).second;
    return u"L."_s + JournalSortField;
}

void TDataOpJournalPage::RefreshJournal()
{
    // Clears the pending re-query flag, then rebuilds the conditions from the controls before
    // listing.
    JournalRequery = false;
    BuildJournalConditions();
    RunJournalQuery();
}

void TDataOpJournalPage::RunJournalQuery()
{
    JournalRequery = false;
    if (!DataOp::bookIsOpen(m_book))
        return;
    WaitCursor wait;
    if (!m_built)
        BuildJournalConditions();
    QVariantList params;
    const QString where = BuildJournalSql(&params);
    // The listing gets a new number so a completion scheduled for an earlier listing finds itself
    // stale.
    const int listing = ++m_listing;
    // The model's sort indicator follows JournalSortField; a field missing from fieldNames gives
    // index -1.
    Model->setSortColumn(int(TDataOpJournalModel::fieldNames().indexOf(JournalSortField)), JournalSortDesc);
    try {
        Model->setListing(where, params, JournalOrder(), JournalSortDesc);
    } catch (const EDatabaseError &e) {
        // A failed listing leaves the grid empty rather than showing the lines of the previous
        // one.
        Model->clear();
        TFormDataOperation::ShowEngineError(u"家計簿データを抽出できませんでした。"_s, e);
        return;
    }
    if (Model->rowCount() > 0)
        DBGridMain->setCurrentIndex(Model->index(0, 0));
    DBNavigator1->updateButtons();
    // The first lines are up; the count and the rest follow once the window
    // has shown them.
    if (!Model->complete())
        QTimer::singleShot(0, this, [this, listing] {
            // The deferred read runs only for this same listing, when it is still incomplete and
            // the page is on screen.
            if (listing == m_listing && !Model->complete() && isVisible())
                CompleteListing();
        });
}

bool TDataOpJournalPage::CompleteListing()
{
    // Already complete, so there is nothing to read and the navigator may move on.
    if (Model->complete())
        return true;
    try {
        return Model->fetchAll();
    } catch (const EDatabaseError &e) {
        TFormDataOperation::ShowEngineError(u"家計簿データを読めませんでした。"_s, e);
        return false;
    }
}

void TDataOpJournalPage::showCount()
{
    // The count shows "以上" while the model has not read every line, since the row count is then
    // only a lower bound.
    if (!Model->isOpen())
        BvlLbMainCount->clear();
    else if (Model->complete())
        BvlLbMainCount->setText(u"データ数：　%1件"_s.arg(Model->rowCount()));
    else
        BvlLbMainCount->setText(u"データ数：　%1件以上"_s.arg(Model->rowCount()));
    DBNavigator1->updateButtons();
}

void TDataOpJournalPage::CloseQuery()
{
    // The new listing number makes any deferred completion drop out before the model empties.
    ++m_listing;
    Model->clear();
}

bool TDataOpJournalPage::rowsActive() const
{
    return Model->isOpen();
}

int TDataOpJournalPage::rowsCount() const
{
    return Model->rowCount();
}

int TDataOpJournalPage::rowsCurrent() const
{
    const QModelIndex current = DBGridMain->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TDataOpJournalPage::rowsSetCurrent(int row)
{
    if (row < 0 || row >= Model->rowCount())
        return;
    // The current column is kept across moves; with no current index it falls back to column 0.
    const int column = qMax(0, DBGridMain->currentIndex().column());
    DBGridMain->setCurrentIndex(Model->index(row, column));
    DBGridMain->scrollTo(Model->index(row, column));
}

bool TDataOpJournalPage::rowsCanModify() const
{
    return rowsCurrent() >= 0;
}

void TDataOpJournalPage::rowsDelete()
{
    const int row = rowsCurrent();
    if (row < 0)
        return;
    const Line l = Model->line(row);
    // A line dated on or before the lock date is refused with a message and stays in the book;
    // with no lock date every line may go.
    if (m_book.values->CurLockDate.isValid() && l.date.isValid() && l.date <= m_book.values->CurLockDate) {
        info(QString::fromUtf16(kLockedDeleteMessage));
        return;
    }
    try {
        Transaction tr(book(), Database::TransactionMode::Immediate);
        // The DATANO > 0 condition matches the listing's own rule, so no line outside it can be
        // deleted this way.
        Statement st(book(), u"DELETE FROM Master WHERE DATANO = ? AND DATANO > 0"_s);
        st.bind(1, l.dataNo);
        st.exec();
        tr.commit();
    } catch (const EDatabaseError &e) {
        TFormDataOperation::ShowEngineError(u"データを削除できませんでした。データは変更されていません。"_s, e);
        return;
    }
    // The book is marked changed only after the commit, and the row leaves the model without a new
    // query.
    m_book.noteChange();
    Model->removeLine(row);
    // Selection moves to the row that took the deleted one's place, or to the new last row when
    // the last was deleted.
    if (Model->rowCount() > 0)
        rowsSetCurrent(qMin(row, Model->rowCount() - 1));
}

void TDataOpJournalPage::DBGridMainTitleClick(int column)
{
    // The clicked column's field name goes to DataOp::sortByTitle together with the sort field and
    // direction; when it returns true the listing reruns with the stored conditions.
    if (DataOp::sortByTitle(TDataOpJournalModel::fieldNames().value(column), JournalSortField, JournalSortDesc))
        RunJournalQuery();
}

void TDataOpJournalPage::FrBtnHimokuCodeClick(int kind)
{
    ConvertKind = kind;
    // Checking the button here keeps the target buttons in step when the kind is set from code.
    ConvertButtons->button(kind)->setChecked(true);
    if (kind == 0) {
        ConvertPages->setCurrentIndex(0);
    } else if (kind <= 3) {
        static const QStringList words = {u"品名"_s, u"店名"_s, u"使用者"_s};
        // Kinds 1 to 3 share page 1; only the label of the code panel changes. Kinds 4 and 5 share
        // page 2, where 4 is the amount and any other kind the quantity.
        CodePanel->ShowKind(words.at(kind - 1) + u"コード"_s);
        ConvertPages->setCurrentIndex(1);
    } else {
        LbKingaku->setText(kind == 4 ? u"一括修正金額"_s : u"一括修正数量"_s);
        ConvertPages->setCurrentIndex(2);
    }
}

void TDataOpJournalPage::EditMotoCodeValueSet()
{
    if (ConvertKind < 1 || ConvertKind > 3)
        return;
    const QString table = masterOf(ConvertKind).table;
    // The panel gets a lookup from a code to its name in the kind's master table; codes of zero or
    // below give empty names.
    CodePanel->SettleCodes([this, &table](int code) { return nameOf(book(), table, code); });
}

void TDataOpJournalPage::applyToListing(const QString &match, const QVariantList &matchValues,
                                        const QList<Change> &changes)
{
    QVariantList params;
    // match narrows the listing to the lines a change can touch, so the count and the question
    // cover only those lines.
    const QString where = BuildJournalSql(&params) + (match.isEmpty() ? QString() : u"\nAND ("_s + match + u")"_s);
    params << matchValues;
    // A line is locked on or before the lock date; without one, no date is
    // before the empty text.
    const QString lock =
        m_book.values->CurLockDate.isValid() ? m_book.values->CurLockDate.toString(Qt::ISODate) : QString();
    const QString unlocked = u"NOT (L.RECDATE IS NOT NULL AND L.RECDATE <= ?)"_s;
    int count = 0, locked = 0;
    try {
        TDataOpProgress progress(book(), u"対象のデータを数えています"_s, this);
        Statement st(book(), u"SELECT COUNT(*), COALESCE(SUM(L.RECDATE IS NOT NULL AND L.RECDATE <= ?), 0) "
                             "FROM Master L WHERE "_s + where);
        // The lock placeholder sits in the SELECT list ahead of the WHERE, so it binds first and
        // the listing's values start at 2. Example: 10 lines with 3 locked tell of 3 and ask about
        // 7.
        st.bind(1, lock);
        for (int i = 0; i < params.size(); ++i)
            st.bind(i + 2, params.at(i));
        if (st.next()) {
            count = int(st.intValue(0));
            locked = int(st.intValue(1));
        }
    } catch (const EDatabaseError &e) {
        // An interrupt, the progress bar's cancel, ends quietly; any other error is shown. Nothing
        // has been written yet either way.
        if (!e.isInterrupt())
            TFormDataOperation::ShowEngineError(u"一括変換できませんでした。データは変更されていません。"_s, e);
        return;
    }
    if (count == 0) {
        info(u"対象レコードはありません。"_s);
        return;
    }
    if (locked > 0)
        info(TFormDataOperation::LockedLinesText(m_book.values->CurLockDate, locked));
    // Every counted line is locked, so there is nothing to change.
    if (count == locked) {
        info(u"対象レコードはありません。"_s);
        return;
    }
    if (!TFormDataOperation::ConfirmBulkChange(count - locked))
        return;
    // The DATANO of the current line is kept so the same line can be selected again after the
    // re-query.
    const int keep = Model->line(rowsCurrent()).dataNo;
    {
        WaitCursor wait;
        TDataOpProgress progress(book(), u"一括変換しています"_s, this);
        try {
            Transaction tr(book(), Database::TransactionMode::Immediate);
            // The lines are chosen once, before any of them changes: a
            // change of one side must not take a line out of the listing
            // before the other side's change.
            book().exec(u"CREATE TEMP TABLE IF NOT EXISTS pz_targets (DATANO INTEGER PRIMARY KEY)"_s);
            // The temp table is emptied before it is filled and again before the commit, so no
            // earlier run's lines carry over.
            book().exec(u"DELETE FROM temp.pz_targets"_s);
            {
                Statement pick(book(), u"INSERT INTO temp.pz_targets SELECT L.DATANO FROM Master L WHERE "_s + where +
                                           u"\nAND "_s + unlocked);
                int p = 1;
                for (const QVariant &v : std::as_const(params))
                    pick.bind(p++, v);
                // Here the unlocked condition comes after the listing's, so the lock date binds
                // last.
                pick.bind(p, lock);
                pick.exec();
            }
            for (const Change &c : changes) {
                Statement st(book(), u"UPDATE Master SET "_s + c.set +
                                         u" WHERE DATANO IN (SELECT DATANO FROM temp.pz_targets)"_s +
                                         (c.match.isEmpty() ? QString() : u" AND ("_s + c.match + u")"_s));
                int p = 1;
                for (const QVariant &v : c.setValues)
                    st.bind(p++, v);
                for (const QVariant &v : c.matchValues)
                    st.bind(p++, v);
                st.exec();
            }
            book().exec(u"DELETE FROM temp.pz_targets"_s);
            tr.commit();
        } catch (const EDatabaseError &e) {
            // The transaction is not committed on any error, and the message says the data is
            // unchanged.
            if (e.isInterrupt())
                info(u"キャンセルしました。データは変更されていません。"_s);
            else
                TFormDataOperation::ShowEngineError(u"一括変換できませんでした。データは変更されていません。"_s, e);
            return;
        }
    }
    // Only now is the change the book's: the rest of the program re-reads it
    // at the next flush.
    m_book.noteChange();
    // The listing is rebuilt, since changed codes or values can take lines out of it or move them.
    RunJournalQuery();
    const int row = Model->rowOfDataNo(keep);
    if (row >= 0)
        DBGridMain->selectRow(row);
}

void TDataOpJournalPage::FrBtnHimokuExecuteClick()
{
    const int from = ComboCode(CmbHimokuMoto);
    const int to = ComboCode(CmbHimokuAto);
    // Both categories must be real codes; an empty choice (-1) or the all choice (0) does nothing.
    if (from <= 0 || to <= 0)
        return;
    const TClassGroup group = BunruiToBu1(GetHimokuBunrui(book(), to));
    const int side = RGTaisyo->checkedId();
    // An income category never goes on the debit side and an expense category never on the credit
    // side. Example: an expense target with both sides chosen changes only debits and shows the
    // message.
    const bool debit = group != TClassGroup::Income && (side == 0 || side == 2);
    const bool credit = group != TClassGroup::Expense && (side == 1 || side == 2);
    if (group == TClassGroup::Income && (side == 0 || side == 2))
        info(u"収入費目は出金先（貸方）だけに適用されます。"_s);
    if (group == TClassGroup::Expense && (side == 1 || side == 2))
        info(u"支出費目は入金先（借方）だけに適用されます。"_s);
    if (!debit && !credit)
        return;
    QStringList sides;
    QVariantList sideValues;
    QList<Change> changes;
    if (debit) {
        sides << u"L.KARICODE = ?"_s;
        sideValues << from;
        changes << Change{u"KARICODE = ?"_s, {to}, u"KARICODE = ?"_s, {from}};
    }
    if (credit) {
        sides << u"L.KASICODE = ?"_s;
        sideValues << from;
        changes << Change{u"KASICODE = ?"_s, {to}, u"KASICODE = ?"_s, {from}};
    }
    // With both sides the match is "L.KARICODE = ? OR L.KASICODE = ?" with from twice; each UPDATE
    // still changes only the side that holds from.
    applyToListing(sides.join(u" OR "_s), sideValues, changes);
}

void TDataOpJournalPage::FrBtnHinmeiExecuteClick()
{
    if (ConvertKind < 1 || ConvertKind > 3)
        return;
    // Settling first makes sure the panel's names match the codes typed before they are read.
    EditMotoCodeValueSet();
    const MasterOfKind m = masterOf(ConvertKind);
    // A null result means the codes are not usable, and nothing is changed.
    const auto codes = CodePanel->ChosenCodes(book(), m.table);
    if (!codes)
        return;
    const QString set = m.field + u" = ?"_s;
    // With all chosen every unlocked line of the listing gets the new code; otherwise only lines
    // holding the from code change.
    if (codes->all)
        applyToListing(QString(), {}, {Change{set, {codes->to}, QString(), {}}});
    else
        applyToListing(u"L."_s + m.field + u" = ?"_s, {codes->from},
                       {Change{set, {codes->to}, m.field + u" = ?"_s, {codes->from}}});
}

void TDataOpJournalPage::FrBtnKingakuExecuteClick()
{
    const bool amount = ConvertKind == 4;
    QString text = FltEditKingaku->text().trimmed();
    // Thousands separators are dropped first, so "1,200" reads as 1200.
    text.remove(u',');
    bool ok = false;
    QVariant value;
    if (amount) {
        const Currency c = Currency::fromString(text, &ok);
        // ConvertKind 4 reads an amount as currency; any other kind reads a quantity through
        // ReadQuantityText.
        value = c.toDouble();
    } else if (const std::optional<double> quantity = ReadQuantityText(text)) {
        value = *quantity;
        ok = true;
    }
    // The amount a bulk change writes is one the journal pages would take.
    const QString refused = amount ? PlainBookAmountRefusal(text) : QString();
    // A refused amount is reported before the number check, and focus returns to the edit for
    // another try.
    if (!refused.isEmpty()) {
        MessageDlg(refused, MsgDlgType::Warning, mbOK);
        FltEditKingaku->setFocus();
        return;
    }
    if (!ok || text.isEmpty()) {
        const QString word = amount ? u"金額"_s : u"数量"_s;
        MessageDlg((text.isEmpty() ? QString() : u"「%1」は数として読めません。"_s.arg(text)) +
                       u"%1には数値を入力してください。"_s.arg(word),
                   MsgDlgType::Warning, mbOK);
        FltEditKingaku->setFocus();
        return;
    }
    // The change has no match of its own, so every unlocked line of the listing gets the one
    // value.
    applyToListing(QString(), {}, {Change{(amount ? u"KINGAKU"_s : u"QUANTITY"_s) + u" = ?"_s, {value}, QString(), {}}});
}
