/*
 * Builds and runs a Qt page that lists the choice rows of HinmeiList or ShopList (picked by
 * ListKind), each joined to its category and master names, and lets the user filter, sort, edit
 * cells, add, post, cancel and delete rows, and run bulk changes. RunListQuery reads rows into
 * m_rows, loadLookups fills the name hashes and the delegate's pick lists, and showRow writes each
 * row into Model. cellEdited checks each edited cell and writes it back at once, while a row made
 * by 追加 lives in m_newRow, is shown after m_rows and is written by postNewRow. m_filling mutes
 * cellEdited while the page fills the model itself. m_refused, m_telling and m_refusalTold keep a
 * refused code in its cell and keep its message from being shown twice.
 */
#include "books/DataOpListPage.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "books/DataOpCodePanel.h"
#include "books/DataOpJournalPage.h"
#include "books/DataOpMasterPage.h"
#include "books/DataOpShared.h"
#include "books/FormDataOperation.h"
#include "controls/ListCombos.h"
#include "controls/PickListDelegate.h"
#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/DatModSql.h"
#include "engine/RecordNumbers.h"
#include "platform/db/Database.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

using DataOp::info;

// Grid column index to sort key, read both ways: DBGridListTitleClick maps a clicked column to its
// key with value(), and RunListQuery maps SortField back with indexOf(). The default three-field
// SortField matches no entry, so indexOf gives -1 for it.
const QStringList kFields = {u"DATANO"_s,  u"HIMOKUCODE"_s, u"HimokuName"_s, u"OYACODE"_s,
                             u"OyaName"_s, u"KOCODE"_s,     u"KoName"_s,     u"VISIBLE"_s};

} // namespace

Database &TDataOpListPage::book() const
{
    return DataOp::bookDatabase(m_book);
}

TDataOpListPage::TDataOpListPage(const TBook &openBook, QWidget *parent) : QWidget(parent), m_book(openBook)
{
    auto *v = new QVBoxLayout(this);
    LbListTitle = DataOp::addTitle(v, QString(), this);

    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    Model = new QStandardItemModel(this);
    DBGridList = new QTableView(this);
    DBGridList->setModel(Model);
    DBGridList->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridList->setSelectionMode(QAbstractItemView::SingleSelection);
    // A cell opens its editor on a double click, the edit key, or any typed key, so typing over a
    // selected cell starts an edit.
    DBGridList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    // The delegate's per-column pick lists are refilled by loadLookups on every query.
    m_delegate = new TPickListDelegate(this);
    DBGridList->setItemDelegate(m_delegate);
    DBGridList->verticalHeader()->hide();
    DBGridList->verticalHeader()->setDefaultSectionSize(22);
    left->addWidget(DBGridList, 1);
    auto *under = new QHBoxLayout;
    BvlLbListCount = new QLabel(this);
    FrBtnAllListDelete = new QPushButton(u"一括削除"_s, this);
    FrBtnDeleteDup = new QPushButton(u"重複データ削除"_s, this);
    BtnDelete = new QPushButton(u"削除"_s, this);
    BtnCancel = new QPushButton(u"取消"_s, this);
    BtnInsert = new QPushButton(u"追加"_s, this);
    BtnPost = new QPushButton(u"登録"_s, this);
    under->addWidget(BvlLbListCount);
    under->addStretch();
    for (QPushButton *b : {BtnDelete, BtnCancel, BtnInsert, BtnPost})
        under->addWidget(b);
    under->addWidget(FrBtnAllListDelete);
    under->addWidget(FrBtnDeleteDup);
    left->addLayout(under);
    body->addLayout(left, 1);

    auto *search = new QGroupBox(u"抽出操作"_s, this);
    auto *sl = new QVBoxLayout(search);
    CbBoxListHimoku = new QComboBox(search);
    LbEditOyaName = new QLineEdit(search);
    LbEditKoName = new QLineEdit(search);
    sl->addWidget(new QLabel(u"費目"_s));
    sl->addWidget(CbBoxListHimoku);
    sl->addWidget(new QLabel(u"親項目　検索文字"_s));
    sl->addWidget(LbEditOyaName);
    sl->addWidget(new QLabel(u"子項目　検索文字"_s));
    sl->addWidget(LbEditKoName);
    sl->addWidget(DataOp::newLikeChoices(search, RGListLikeIndex, this));
    sl->addStretch();
    body->addWidget(search);
    v->addLayout(body, 1);

    auto *himoku = new QWidget;
    auto *hl = new QGridLayout(himoku);
    CmbListHimokuMoto = new QComboBox(himoku);
    CmbListHimokuAto = new QComboBox(himoku);
    FrBtnListHimokuExecute = new QPushButton(u"実行"_s, himoku);
    hl->addWidget(new QLabel(u"変換元"_s), 0, 0);
    hl->addWidget(CmbListHimokuMoto, 0, 1);
    hl->addWidget(new QLabel(u"変換後"_s), 1, 0);
    hl->addWidget(CmbListHimokuAto, 1, 1);
    hl->addWidget(FrBtnListHimokuExecute, 0, 2, 2, 1);
    hl->setColumnStretch(3, 1);

    auto *copy = new QWidget;
    auto *pl = new QHBoxLayout(copy);
    CmbListCopy = new QComboBox(copy);
    FrBtnListCopyExec = new QPushButton(u"実行"_s, copy);
    pl->addWidget(new QLabel(u"コピー先費目"_s));
    pl->addWidget(CmbListCopy);
    pl->addWidget(FrBtnListCopyExec);
    pl->addStretch();

    // Gets the convert box's radio group, stacked pages and code panel. The box calls back
    // FrBtnListHimokuClick with the chosen target, and calls EditListMotoCodeValueSet.
    const TConvertBox conv = BuildConvertBox(
        this, {u"費目コード"_s, u"親コード"_s, u"子コード"_s, u"コピー"_s}, himoku, copy,
        [this](int target) { FrBtnListHimokuClick(target); }, [this] { EditListMotoCodeValueSet(); });
    ConvertButtons = conv.Targets;
    ConvertPages = conv.Panels;
    CodePanel = conv.Codes;
    v->addWidget(conv.Box);

    // Filter edits only set ListRequery and do not search here, so RunListQuery runs when the code
    // that reads the flag calls it.
    connect(CbBoxListHimoku, &QComboBox::currentIndexChanged, this, [this] { ListRequery = true; });
    for (QLineEdit *e : {LbEditOyaName, LbEditKoName})
        connect(e, &QLineEdit::textChanged, this, [this] { ListRequery = true; });
    connect(RGListLikeIndex, &QButtonGroup::idClicked, this, [this] { ListRequery = true; });
    connect(DBGridList->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TDataOpListPage::DBGridListTitleClick);
    connect(FrBtnAllListDelete, &QPushButton::clicked, this, &TDataOpListPage::FrBtnAllListDeleteClick);
    connect(FrBtnDeleteDup, &QPushButton::clicked, this, &TDataOpListPage::FrBtnDeleteDupClick);
    connect(FrBtnListHimokuExecute, &QPushButton::clicked, this, &TDataOpListPage::FrBtnListHimokuExecuteClick);
    connect(CodePanel->Execute, &QPushButton::clicked, this, &TDataOpListPage::FrBtnOyaKoClick);
    connect(FrBtnListCopyExec, &QPushButton::clicked, this, &TDataOpListPage::FrBtnListCopyExecClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TDataOpListPage::DeleteCurrent);
    connect(BtnCancel, &QPushButton::clicked, this, &TDataOpListPage::CancelNewRow);
    // The filter lets Escape on the grid itself, with no cell open, drop the new row.
    DBGridList->installEventFilter(this);
    connect(BtnInsert, &QPushButton::clicked, this, &TDataOpListPage::DataSetInsertExecute);
    connect(BtnPost, &QPushButton::clicked, this, &TDataOpListPage::PostNewRow);
    connect(Model, &QStandardItemModel::itemChanged, this, &TDataOpListPage::cellEdited);
    // Escape in a cell gives up what was typed, a refused code too.
    connect(m_delegate, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // RevertModelCache is the hint an editor closed with Escape gives, so the typed
                // code is not put back again.
                if (hint == QAbstractItemDelegate::RevertModelCache)
                    m_refused.reset();
            });
    // Leaving the new row posts it, as leaving a row of any data grid does.
    connect(DBGridList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // Posted once the grid has finished moving: the post reads the list again.
                if (m_newRow && !m_filling && previous.row() == m_rows.size() && current.row() != previous.row())
                    QMetaObject::invokeMethod(this, [this] { PostNewRow(); }, Qt::QueuedConnection);
            });
    // Combos are filled before SetListKind. With no convert button checked yet, SetListKind shows
    // target 0. No query runs at construction.
    FillCombos();
    SetListKind(0);
}

// Kind 0 selects the item tables, and any other value selects the shop tables.
QString TDataOpListPage::ListTable() const { return ListKind == 0 ? u"HinmeiList"_s : u"ShopList"_s; }
QString TDataOpListPage::MasterTable() const { return ListKind == 0 ? u"HinmeiMast"_s : u"ShopMast"_s; }

void TDataOpListPage::FillCombos()
{
    // Without an SQL handle the combos stay empty.
    if (!m_book.sql)
        return;
    // Only the filter combo is muted, so refilling it does not set ListRequery.
    const QSignalBlocker b(CbBoxListHimoku);
    TFormDataOperation::FillCategoryCombos(
        m_book.sql, THimokuList::ExpenseAccountsAndInputs,
        {{CbBoxListHimoku, true}, {CmbListHimokuMoto, true}, {CmbListHimokuAto, false}, {CmbListCopy, false}});
    // The filter starts on its first entry, and the from, to and copy combos start with nothing
    // selected.
    CbBoxListHimoku->setCurrentIndex(0);
    for (QComboBox *c : {CmbListHimokuMoto, CmbListHimokuAto, CmbListCopy})
        c->setCurrentIndex(-1);
}

// Resets sorting to the three code columns ascending and clears both name filters with their
// signals blocked, so ListRequery is not set by them. It also drops any refused code, which
// belonged to the other table's rows. It does not requery itself.
void TDataOpListPage::SetListKind(int kind)
{
    ListKind = kind;
    m_refused.reset();
    SortField = u"HIMOKUCODE,OYACODE,KOCODE"_s;
    SortDesc = false;
    {
        const QSignalBlocker b1(LbEditOyaName), b2(LbEditKoName);
        LbEditOyaName->clear();
        LbEditKoName->clear();
    }
    CodePanel->ClearCodes();
    LbListTitle->setText(kind == 0 ? u"品名選択肢テーブル編集"_s : u"店名選択肢テーブル編集"_s);
    FrBtnListHimokuClick(ConvertButtons->checkedId() < 0 ? 0 : ConvertButtons->checkedId());
}

void TDataOpListPage::RunListQuery()
{
    // The flag is cleared first, even when no book is open and nothing is read.
    ListRequery = false;
    if (!DataOp::bookIsOpen(m_book))
        return;
    // A new row is not lost to a new search: it is posted (or told why not);
    // nor is a refused code, which stays in its cell to be corrected.
    CommitOpenEditor(DBGridList);
    // A standing refusal stops the search, and the grid keeps its rows so the refused cell can be
    // reopened.
    if (m_refused) {
        reopenRefused();
        return;
    }
    // With closing set, a new row that cannot be written is dropped with a message rather than
    // kept.
    if (m_newRow)
        postNewRow(true);
    QStringList where;
    QVariantList params;
    // Only a category code above 0 filters; any other value lists every category.
    const int himoku = TDataOpJournalPage::ComboCode(CbBoxListHimoku);
    if (himoku > 0) {
        where << u"(L.HIMOKUCODE = ?)"_s;
        params << himoku;
    }
    // Radio id 0 matches the name exactly, 1 matches it as a prefix, and any other id matches it
    // anywhere. With LikePattern giving P, these become P% and %P%.
    const int like = RGListLikeIndex->checkedId();
    const auto nameCondition = [&](const QString &text, const QString &alias) {
        // An empty box, or the all-choices text, adds no condition for that name.
        if (text.isEmpty() || text == AllChoiceText)
            return;
        if (like == 0) {
            where << u"(%1.NAME = ?)"_s.arg(alias);
            params << text;
        } else {
            where << u"(%1.NAME LIKE ? ESCAPE '^')"_s.arg(alias);
            const QString p = TFormDataOperation::LikePattern(text);
            params << (like == 1 ? p + u"%"_s : u"%"_s + p + u"%"_s);
        }
    };
    nameCondition(LbEditOyaName->text(), u"OY"_s);
    nameCondition(LbEditKoName->text(), u"KO"_s);
    QString order;
    // The name columns sort by the joined names, and the others by list columns. The default gives
    // "L.HIMOKUCODE, L.OYACODE, L.KOCODE". With SortDesc set, that becomes "L.HIMOKUCODE DESC,
    // L.OYACODE DESC, L.KOCODE DESC".
    if (SortField == u"HimokuName")
        order = u"H.NAME"_s;
    else if (SortField == u"OyaName")
        order = u"OY.NAME"_s;
    else if (SortField == u"KoName")
        order = u"KO.NAME"_s;
    else
        order = u"L."_s + SortField.split(u',').join(u", L."_s);
    if (SortDesc)
        order = order.split(u", "_s).join(u" DESC, "_s) + u" DESC"_s;
    // LEFT JOINs keep rows whose codes have no category or master row, with empty names. The
    // master table is joined twice, once for the parent and once for the child. DATANO is appended
    // ascending to break ties.
    const QString sql = u"SELECT L.DATANO, L.HIMOKUCODE, L.OYACODE, L.KOCODE, L.VISIBLE, H.NAME, OY.NAME, KO.NAME "
                        "FROM %1 L LEFT JOIN Himoku H ON H.CODE = L.HIMOKUCODE "
                        "LEFT JOIN %2 OY ON OY.CODE = L.OYACODE LEFT JOIN %2 KO ON KO.CODE = L.KOCODE "_s
                            .arg(ListTable(), MasterTable()) +
                        (where.isEmpty() ? QString() : u"WHERE "_s + where.join(u" AND "_s)) + u" ORDER BY "_s +
                        order + u", L.DATANO"_s;
    // Cleared before reading, so a failed query leaves an empty list; the grid is still redrawn
    // below.
    m_rows.clear();
    try {
        Statement st(book(), sql);
        for (int i = 0; i < params.size(); ++i)
            st.bind(i + 1, params.at(i));
        while (st.next())
            m_rows << Row{int(st.intValue(0)), int(st.intValue(1)), int(st.intValue(2)), int(st.intValue(3)),
                          st.intValue(4) != 0,  st.textValue(5),      st.textValue(6),      st.textValue(7)};
    } catch (const EDatabaseError &e) {
        TFormDataOperation::ShowEngineError(u"選択肢を抽出できませんでした。"_s, e);
    }
    // The lookups are reread on each query, after the rows.
    loadLookups();
    const QString word = ListKind == 0 ? u"品名"_s : u"店名"_s;
    const QStringList labels = {u"データＮｏ"_s, u"費目コード"_s, u"費目"_s,         u"親コード"_s,
                                u"親"_s + word, u"子コード"_s,   u"子"_s + word, u"表示する"_s};
    // The new row was posted or dropped above, so it is discarded here. m_filling keeps the
    // itemChanged signals from setItem out of cellEdited.
    m_filling = true;
    m_newRow.reset();
    Model->clear();
    Model->setColumnCount(labels.size());
    Model->setRowCount(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        showRow(i, m_rows.at(i));
    m_filling = false;
    TFormDataOperation::ShowSortColumn(Model, labels, kFields.indexOf(SortField), SortDesc);
    // Widens the three name columns.
    for (int c : {2, 4, 6})
        DBGridList->setColumnWidth(c, 160);
    BvlLbListCount->setText(u"データ数：　%1件"_s.arg(m_rows.size()));
}

bool TDataOpListPage::CloseQuery()
{
    CommitOpenEditor(DBGridList);
    if (m_refused) {
        // When the commit just above produced a refusal, cellEdited already showed it and set
        // m_refusalTold. exchange clears the flag and skips a second message, so the user sees one
        // message either way.
        if (!std::exchange(m_refusalTold, false))
            info(refusalText(*m_refused));
        reopenRefused();
        return false;
    }
    // The result is not checked: a new row is either written or dropped with a message, so nothing
    // is left unposted.
    if (m_newRow)
        postNewRow(true);
    // Empties the page under m_filling, so the removed items do not reach cellEdited.
    m_filling = true;
    m_newRow.reset();
    m_rows.clear();
    Model->setRowCount(0);
    m_filling = false;
    return true;
}

void TDataOpListPage::GiveUpRefused()
{
    // The editor put back with the refused code would hand it over again as
    // the page closes, and have it refused once more after the window went.
    if (m_refused)
        DropOpenEditor(DBGridList);
    m_refused.reset();
}

QString TDataOpListPage::refusalText(const Refused &refused)
{
    // Column 1 is named as the category code, column 3 as the parent code, and any other column as
    // the child code. The \r breaks the message's line.
    const QString code = refused.column == 1 ? u"費目コード"_s : refused.column == 3 ? u"親コード"_s : u"子コード"_s;
    return u"不正なコードです。\r「%1」という%2はありません。%2は一覧にあるものを入力してください。"_s.arg(
        refused.text.trimmed(), code);
}

void TDataOpListPage::reopenRefused()
{
    // Does nothing while the grid is hidden, so a queued reopen after the page has gone away opens
    // no editor.
    if (!m_refused || !DBGridList->isVisible())
        return;
    const QModelIndex cell = Model->index(m_refused->row, m_refused->column);
    // The refused row may no longer exist, for example after CancelNewRow shrank the model.
    if (!cell.isValid())
        return;
    DBGridList->setCurrentIndex(cell);
    // Opens the cell's editor and, when the cell's widget is a line edit, puts the refused text
    // back into it for correction.
    DBGridList->edit(cell);
    if (auto *editor = qobject_cast<QLineEdit *>(DBGridList->indexWidget(cell))) {
        editor->setText(m_refused->text);
        editor->setFocus();
    }
}

void TDataOpListPage::DBGridListTitleClick(int column)
{
    // Requeries only when sortByTitle reports a change. A column past kFields passes an empty key.
    if (DataOp::sortByTitle(kFields.value(column), SortField, SortDesc))
        RunListQuery();
}

// Target 0 shows the category page (0) and target 3 the copy page (2). Targets 1 and 2 share the
// code page (1) and set ListCodeKind. For example, target 2 gives ListCodeKind 1 and the
// child-code label.
void TDataOpListPage::FrBtnListHimokuClick(int target)
{
    ConvertButtons->button(target)->setChecked(true);
    if (target == 0) {
        ConvertPages->setCurrentIndex(0);
    } else if (target == 3) {
        ConvertPages->setCurrentIndex(2);
    } else {
        ListCodeKind = target - 1;
        CodePanel->ShowKind(ListCodeKind == 0 ? u"親コード"_s : u"子コード"_s);
        ConvertPages->setCurrentIndex(1);
    }
}

void TDataOpListPage::EditListMotoCodeValueSet()
{
    // Names a code from the master table. A code of 0 or below gets an empty name without a query.
    CodePanel->SettleCodes([this](int code) {
        return code > 0 ? book().scalar(u"SELECT NAME FROM %1 WHERE CODE = ?"_s.arg(MasterTable()), {code}).toString()
                        : QString();
    });
}

bool TDataOpListPage::bulk(int count, const std::function<void()> &work)
{
    // An empty target set is reported and nothing is asked or written.
    if (count == 0) {
        info(u"対象レコードはありません。"_s);
        return false;
    }
    if (!TFormDataOperation::ConfirmBulkChange(count))
        return false;
    try {
        WaitCursor wait;
        // work runs inside an immediate transaction that is committed only if work returns. On
        // either caught error the message is shown and neither noteChange nor the requery runs.
        Transaction tr(book(), Database::TransactionMode::Immediate);
        work();
        tr.commit();
    } catch (const EDatabaseError &e) {
        TFormDataOperation::ShowEngineError(u"一括変換できませんでした。データは変更されていません。"_s, e);
        return false;
    } catch (const ERecordNumberError &e) {
        MessageDlg(e.message(), MsgDlgType::Error, mbOK);
        return false;
    }
    m_book.noteChange();
    RunListQuery();
    return true;
}

// Asks about each listed row in turn until 全て (YesToAll) is chosen. Abort leaves with nothing
// deleted, No skips the row, and bulk then asks once more for the whole count. Only rows in the
// current list are deleted.
void TDataOpListPage::FrBtnAllListDeleteClick()
{
    QVector<int> chosen;
    bool yesToAll = false;
    for (const Row &r : std::as_const(m_rows)) {
        if (!yesToAll) {
            const auto answer = TFormDataOperation::AskRow(u"データNo %1:  %2  ,  %3 ,  %4  を削除してよろしいですか？ "_s
                                                               .arg(r.dataNo)
                                                               .arg(r.himokuName, r.oyaName, r.koName));
            if (answer == TFormDataOperation::RowAnswer::Abort)
                return; // nothing deleted
            if (answer == TFormDataOperation::RowAnswer::No)
                continue;
            if (answer == TFormDataOperation::RowAnswer::YesToAll)
                yesToAll = true;
        }
        chosen << r.dataNo;
    }
    bulk(chosen.size(), [&] {
        Statement st(book(), u"DELETE FROM %1 WHERE DATANO = ?"_s.arg(ListTable()));
        for (int no : std::as_const(chosen)) {
            // One prepared statement is reset and rebound for each number.
            st.reset();
            st.bind(1, no);
            st.exec();
        }
    });
}

void TDataOpListPage::FrBtnListHimokuExecuteClick()
{
    const int from = TDataOpJournalPage::ComboCode(CmbListHimokuMoto);
    const int to = TDataOpJournalPage::ComboCode(CmbListHimokuAto);
    // from 0 stands for every listed row, and a negative from or a to of 0 or below does nothing.
    if (from < 0 || to <= 0)
        return;
    QVector<int> chosen;
    for (const Row &r : std::as_const(m_rows))
        if (from == 0 || r.himoku == from)
            chosen << r.dataNo;
    bulk(chosen.size(), [&] {
        Statement st(book(), u"UPDATE %1 SET HIMOKUCODE = ? WHERE DATANO = ?"_s.arg(ListTable()));
        for (int no : std::as_const(chosen)) {
            st.reset();
            st.bind(1, to);
            st.bind(2, no);
            st.exec();
        }
    });
}

void TDataOpListPage::FrBtnOyaKoClick()
{
    // Settles the panel's codes first, so ChosenCodes reads the current entries. An empty result
    // means no conversion.
    EditListMotoCodeValueSet();
    const auto codes = CodePanel->ChosenCodes(book(), MasterTable());
    if (!codes)
        return;
    const int to = codes->to;
    const QString field = ListCodeKind == 0 ? u"OYACODE"_s : u"KOCODE"_s;
    QVector<int> chosen;
    for (const Row &r : std::as_const(m_rows))
        if (codes->all || (ListCodeKind == 0 ? r.oya : r.ko) == codes->from)
            chosen << r.dataNo;
    bulk(chosen.size(), [&] {
        // field is one of the two fixed column names chosen above, never user text.
        Statement st(book(), u"UPDATE %1 SET %2 = ? WHERE DATANO = ?"_s.arg(ListTable(), field));
        for (int no : std::as_const(chosen)) {
            st.reset();
            st.bind(1, to);
            st.bind(2, no);
            st.exec();
        }
    });
}

// For each listed row, looks for a row with the target category and the same parent and child
// codes. A hidden match is made visible, any match is skipped, and otherwise a row is inserted
// with a new number. For example, a row with parent 120 and child 0 copied to category 7 shows an
// existing hidden (7,120,0) or adds (n,7,120,0,1). Lookups run inside the transaction, so a pair
// listed twice is copied once.
void TDataOpListPage::FrBtnListCopyExecClick()
{
    const int target = TDataOpJournalPage::ComboCode(CmbListCopy);
    if (target <= 0)
        return;
    const QVector<Row> rows = m_rows;
    bulk(rows.size(), [&] {
        const QString file = ListKind == 0 ? u"HinmeiList.db"_s : u"ShopList.db"_s;
        for (const Row &r : rows) {
            Statement find(book(), u"SELECT DATANO, VISIBLE FROM %1 WHERE HIMOKUCODE = ? AND OYACODE = ? AND "
                                   "KOCODE = ? ORDER BY DATANO LIMIT 1"_s.arg(ListTable()));
            find.bind(1, target);
            find.bind(2, r.oya);
            find.bind(3, r.ko);
            if (find.next()) {
                if (find.intValue(1) == 0) {
                    Statement show(book(), u"UPDATE %1 SET VISIBLE = 1 WHERE DATANO = ?"_s.arg(ListTable()));
                    show.bind(1, find.intValue(0));
                    show.exec();
                }
                continue;
            }
            Statement add(book(), u"INSERT INTO %1 (DATANO, HIMOKUCODE, OYACODE, KOCODE, VISIBLE) "
                                  "VALUES (?, ?, ?, ?, 1)"_s.arg(ListTable()));
            add.bind(1, RecordNumbers::GetNewDataNo(book(), file));
            add.bind(2, target);
            add.bind(3, r.oya);
            add.bind(4, r.ko);
            add.exec();
        }
    });
}

void TDataOpListPage::FrBtnDeleteDupClick()
{
    // Asks nothing and checks no count; the duplicate removal runs in one immediate transaction,
    // and the list is reread only on success.
    try {
        WaitCursor wait;
        Transaction tr(book(), Database::TransactionMode::Immediate);
        TDataOpMasterPage::DeleteDuplicateListRows(book(), ListTable());
        tr.commit();
    } catch (const EDatabaseError &e) {
        TFormDataOperation::ShowEngineError(u"重複データを削除できませんでした。データは変更されていません。"_s, e);
        return;
    }
    m_book.noteChange();
    RunListQuery();
}

void TDataOpListPage::loadLookups()
{
    m_himokuNames.clear();
    m_masterNames.clear();
    // Categories and names a choice may point at: the user's own and the three
    // system input categories; code 0 of a name means "none".
    const auto load = [this](const QString &sql, QHash<int, QString> &into, TPickListDelegate::Entries &entries,
                             bool codeName) {
        Statement st(book(), sql);
        while (st.next()) {
            const int code = int(st.intValue(0));
            into.insert(code, st.textValue(1));
            entries << qMakePair(codeName ? u"%1: %2"_s.arg(code).arg(st.textValue(1)) : st.textValue(1),
                                 QString::number(code));
        }
    };
    TPickListDelegate::Entries himoku, oya, ko;
    try {
        // The category filter takes codes of 100 and up, while the master filter below takes codes
        // above 100, plus code 0.
        load(u"SELECT CODE, NAME FROM Himoku WHERE (CODE >= 100) OR (CODE IN (11, 12, 13)) ORDER BY NAME"_s,
             m_himokuNames, himoku, ListKind == 0);
        load(u"SELECT CODE, NAME FROM %1 WHERE (CODE = 0) OR (CODE > 100) OR (CODE IN (11, 12, 13)) "
             "ORDER BY NAME"_s.arg(MasterTable()),
             m_masterNames, oya, ListKind == 0);
    } catch (const EDatabaseError &e) {
        TFormDataOperation::ShowEngineError(u"選択肢の候補を読み込めませんでした。"_s, e);
    }
    // The child list reuses the parent codes, but always with plain names.
    for (const auto &[text, value] : std::as_const(oya))
        ko << qMakePair(m_masterNames.value(value.toInt()), value);
    // Makes sure code 0 is a key even when the master has no code 0 row (its name is then empty),
    // so cellEdited accepts 0 for a parent or child.
    m_masterNames.insert(0, m_masterNames.value(0));
    m_delegate->clear();
    // Name columns 2, 4 and 6 are passed with code columns 1, 3 and 5, and the visible column 7
    // with itself.
    m_delegate->setList(2, himoku, 1);
    m_delegate->setList(4, oya, 3);
    m_delegate->setList(6, ko, 5);
    m_delegate->setList(7, {qMakePair(u"○"_s, u"○"_s), qMakePair(u"×"_s, u"×"_s)}, 7);
}

QString TDataOpListPage::codeName(int column, int code) const
{
    // An unknown code gives an empty name.
    return column == 1 ? m_himokuNames.value(code) : m_masterNames.value(code);
}

void TDataOpListPage::showRow(int index, const Row &r)
{
    // An index equal to m_rows.size() is the new row's slot. Its number is blank, and so is its
    // category while it is 0; parent and child codes show as 0.
    const bool isNew = index == m_rows.size();
    const QStringList texts = {isNew ? QString() : QString::number(r.dataNo),
                               isNew && r.himoku == 0 ? QString() : QString::number(r.himoku),
                               r.himokuName,
                               QString::number(r.oya),
                               r.oyaName,
                               QString::number(r.ko),
                               r.koName,
                               r.visible ? u"○"_s : u"×"_s};
    for (int c = 0; c < texts.size(); ++c) {
        auto *item = new QStandardItem(texts.at(c));
        // Column 0 (DATANO) is read-only.
        item->setEditable(c > 0);
        if (c == 7)
            item->setTextAlignment(Qt::AlignCenter);
        Model->setItem(index, c, item);
    }
}

void TDataOpListPage::cellEdited(QStandardItem *item)
{
    const int index = item->row();
    // Edits of the new row update m_newRow only; rows past the list, other than the new row, are
    // ignored.
    const bool isNew = m_newRow && index == m_rows.size();
    if (m_filling || (!isNew && index >= m_rows.size()))
        return;
    Row &row = isNew ? *m_newRow : m_rows[index];
    // Edits go to a copy, which replaces the row only when field is set, that is, once the value
    // was accepted and, for a listed row, written.
    Row changed = row;
    const int column = item->column();
    const QString text = item->text().trimmed();
    QString field;
    QVariant value;
    if (column == 1 || column == 3 || column == 5) {
        bool ok = false;
        const int code = text.toInt(&ok);
        // A code is offered only when it parses and is in the lookups. For example, "abc" in
        // column 3 fails toInt and is refused, while "0" is accepted through key 0.
        const bool offered = ok && (column == 1 ? m_himokuNames.contains(code) : m_masterNames.contains(code));
        const bool again = m_refused && m_refused->row == index && m_refused->column == column
                           && m_refused->text == item->text();
        if (!offered && (m_telling || again)) {
            // The same code handed over again (the editor losing the focus to
            // the refusal on the screen, or to the window closing): it was
            // said once, and goes back into its cell unsaid.
            if (!m_telling)
                QMetaObject::invokeMethod(this, [this] { reopenRefused(); }, Qt::QueuedConnection);
        } else if (!offered) {
            // m_telling stays set while the message is up and is cleared by the scope guard when
            // info returns. A second commit of the same text in that time takes the branch above.
            m_telling = true;
            const auto told = qScopeGuard([this] { m_telling = false; });
            info(refusalText(Refused{index, column, item->text()}));
            // The typed code goes back into its cell to be corrected, once
            // the grid has closed the editor it came from; until then the
            // page does not close over it.
            m_refused = Refused{index, column, item->text()};
            // m_refusalTold stays set until the queued reopen runs, so a CloseQuery in the same
            // action does not show the message again.
            m_refusalTold = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_refusalTold = false;
                    reopenRefused();
                },
                Qt::QueuedConnection);
        } else {
            // An accepted code clears a refusal standing on this same cell.
            if (m_refused && m_refused->row == index && m_refused->column == column)
                m_refused.reset();
            field = column == 1 ? u"HIMOKUCODE"_s : column == 3 ? u"OYACODE"_s : u"KOCODE"_s;
            value = code;
            (column == 1 ? changed.himoku : column == 3 ? changed.oya : changed.ko) = code;
            (column == 1 ? changed.himokuName : column == 3 ? changed.oyaName : changed.koName) =
                codeName(column, code);
        }
    } else if (column == 7) {
        // ○ or 1 makes the row visible, and × or 0 hides it. An empty cell is silently put back.
        if (text == u"○" || text == u"1" || text == u"×" || text == u"0") {
            field = u"VISIBLE"_s;
            value = changed.visible = text == u"○" || text == u"1";
        } else if (!text.isEmpty() && !m_telling) {
            // Any other text leaves the row as it was, and says so.
            m_telling = true;
            const auto told = qScopeGuard([this] { m_telling = false; });
            info(u"「%1」は「表示する」に入力できません。\r表示するなら ○（または 1）、しないなら ×（または 0）を入力してください。"_s.arg(text));
        }
    }
    // The new row is never written here; only a listed row is updated by its DATANO.
    if (!field.isEmpty() && !isNew) {
        try {
            Statement st(book(), u"UPDATE %1 SET %2 = ? WHERE DATANO = ?"_s.arg(ListTable(), field));
            st.bind(1, value);
            st.bind(2, row.dataNo);
            st.exec();
            m_book.noteChange();
        } catch (const EDatabaseError &e) {
            TFormDataOperation::ShowEngineError(u"選択肢を変更できませんでした。"_s, e);
            // A failed write clears field, so the row keeps its old values.
            field.clear();
        }
    }
    if (!field.isEmpty())
        row = changed;
    // The row is always redrawn from its stored values, so a refused or rejected entry shows the
    // old value in the cell.
    m_filling = true;
    showRow(index, row);
    m_filling = false;
}

void TDataOpListPage::DataSetInsertExecute()
{
    // An unposted row that cannot be posted blocks a second new row.
    if (!DataOp::bookIsOpen(m_book) || !PostNewRow())
        return;
    Row r;
    r.visible = true;
    // Parent and child start at code 0 and show code 0's master name.
    r.oyaName = m_masterNames.value(0);
    r.koName = r.oyaName;
    m_filling = true;
    m_newRow = r;
    Model->setRowCount(m_rows.size() + 1);
    showRow(m_rows.size(), r);
    m_filling = false;
    // Puts the cursor on the category code, the first code the row needs before it can be posted.
    DBGridList->setCurrentIndex(Model->index(m_rows.size(), 1));
    DBGridList->setFocus();
}

bool TDataOpListPage::postNewRow(bool closing)
{
    CommitOpenEditor(DBGridList);
    if (!m_newRow)
        return true;
    const Row r = *m_newRow;
    // A choice needs its category and the item or shop it offers.
    if (r.himoku == 0 || r.oya == 0) {
        if (closing) {
            m_newRow.reset();
            info(u"費目コードと親コードが入力されていないため、追加した行は登録しませんでした。"_s);
        } else {
            info(u"費目コードと親コードを入力してください。"_s);
        }
        return false;
    }
    try {
        Transaction tr(book(), Database::TransactionMode::Immediate);
        // The number is taken inside the same transaction as the insert.
        const int no = RecordNumbers::GetNewDataNo(book(), ListKind == 0 ? u"HinmeiList.db"_s : u"ShopList.db"_s);
        Statement st(book(), u"INSERT INTO %1 (DATANO, HIMOKUCODE, OYACODE, KOCODE, VISIBLE) "
                             "VALUES (?, ?, ?, ?, ?)"_s.arg(ListTable()));
        const QVariantList values{no, r.himoku, r.oya, r.ko, r.visible};
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values.at(i));
        st.exec();
        tr.commit();
    } catch (const EDatabaseError &e) {
        TFormDataOperation::ShowEngineError(u"選択肢を登録できませんでした。"_s, e);
        // With closing set a failed row is dropped, so the caller is not left with a row it cannot
        // write.
        if (closing)
            m_newRow.reset();
        return false;
    } catch (const ERecordNumberError &e) {
        MessageDlg(e.message(), MsgDlgType::Error, mbOK);
        if (closing)
            m_newRow.reset();
        return false;
    }
    // The list is not reread here; PostNewRow does that, or the caller's own refill.
    m_newRow.reset();
    m_book.noteChange();
    return true;
}

bool TDataOpListPage::PostNewRow()
{
    CommitOpenEditor(DBGridList);
    if (!m_newRow)
        return true;
    if (!postNewRow(false))
        return false;
    // Requeries so the posted row shows with its number in sorted order.
    RunListQuery();
    return true;
}

bool TDataOpListPage::eventFilter(QObject *watched, QEvent *event)
{
    // A cell being typed has the keys itself: the list sees Escape only without one.
    if (watched == DBGridList && event->type() == QEvent::KeyPress && m_newRow
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        CancelNewRow();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TDataOpListPage::CancelNewRow()
{
    if (!m_newRow)
        return;
    // A refusal standing in the new row is dropped with it.
    if (m_refused && m_refused->row == m_rows.size())
        m_refused.reset();
    m_filling = true;
    m_newRow.reset();
    // Truncating the model removes the new row's items under m_filling.
    Model->setRowCount(m_rows.size());
    m_filling = false;
}

void TDataOpListPage::DeleteCurrent()
{
    const int index = DBGridList->currentIndex().row();
    if (m_newRow && index == m_rows.size()) {
        CancelNewRow();
        return;
    }
    // A refusal on this row is cleared before the range check, so it is cleared even when nothing
    // is deleted.
    if (m_refused && m_refused->row == index)
        m_refused.reset();
    // With no current row, the index is -1 and nothing happens.
    if (index < 0 || index >= m_rows.size())
        return;
    try {
        Statement st(book(), u"DELETE FROM %1 WHERE DATANO = ?"_s.arg(ListTable()));
        st.bind(1, m_rows.at(index).dataNo);
        st.exec();
        m_book.noteChange();
    } catch (const EDatabaseError &e) {
        TFormDataOperation::ShowEngineError(u"選択肢を削除できませんでした。"_s, e);
        return;
    }
    RunListQuery();
    // Keeps the cursor at the same position, or on the last row: deleting index 4 of 5 rows leaves
    // 4 rows with row 3 current.
    if (Model->rowCount() > 0)
        DBGridList->setCurrentIndex(Model->index(qMin(index, Model->rowCount() - 1), 0));
}
