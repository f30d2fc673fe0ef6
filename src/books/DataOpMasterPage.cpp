/*
 * Shows one of three code-and-name tables, picked by SetMasterKind (kind 0, 1 or any other value),
 * in a grid where names and other fields are edited in place, and offers adding, deleting, bulk
 * deleting of unused codes and merging the filtered codes into one. RunMasterQuery reads the rows
 * into m_rows and builds the model from them. cellEdited checks typed text and collects accepted
 * changes for a single line in m_edited and m_pending, marked by m_editRow. PostRow writes that
 * line in one UPDATE and CancelRow drops it. m_filling is set while the code rewrites the model
 * itself, so neither cellEdited nor the row-change handler reacts to those changes. Every action
 * that reloads or changes the list writes or drops the line being edited first.
 */
#include "books/DataOpMasterPage.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "books/DataOpShared.h"
#include "books/FormDataOperation.h"
#include "books/InputStringDlg.h"
#include "controls/ListCombos.h"
#include "controls/NumberText.h"
#include "controls/PickListDelegate.h"
#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/MasterCodes.h"
#include "engine/NameRules.h"
#include "engine/RecordNumbers.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "platform/db/Currency.h"
#include "platform/db/Database.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

using DataOp::info;

// The index in this list is the stored ZEIATUKAI value, 0 to 3. value() gives an empty text for
// any index outside it, and zeiAtukaiOf maps typed text back with indexOf.
const QStringList kZeiNames = {u"対象外"_s, u"内税"_s, u"外税"_s, u"無指定"_s};

// Gives the file name that GetOrAddMasterCode uses for a kind. Kinds 0 and 1 have their own names,
// and any other kind gets the third one.
QString fileName(int kind)
{
    return kind == 0 ? u"HinmeiMast.db"_s : kind == 1 ? u"ShopMast.db"_s : u"Person.DB"_s;
}

// Reads the first column of the query's result as an int. A null or invalid result becomes 0
// through QVariant::toInt, so callers can compare it with 0 directly.
int count(Database &db, const QString &sql, const QVariantList &params)
{
    return db.scalar(sql, params).toInt();
}

} // namespace

Database &TDataOpMasterPage::book() const
{
    return DataOp::bookDatabase(m_book);
}

// Lays out the grid with its navigator and buttons on the left, and the search and merge boxes on
// the right. It ends with SetMasterKind(0), which only sets the texts, so the grid stays empty
// until RunMasterQuery runs.
TDataOpMasterPage::TDataOpMasterPage(const TBook &openBook, QWidget *parent) : QWidget(parent), m_book(openBook)
{
    auto *v = new QVBoxLayout(this);
    LbMastTitle = DataOp::addTitle(v, QString(), this);

    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    Model = new QStandardItemModel(this);
    DBGridMast = new QTableView(this);
    DBGridMast->setModel(Model);
    DBGridMast->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridMast->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridMast->verticalHeader()->hide();
    DBGridMast->verticalHeader()->setDefaultSectionSize(22);
    left->addWidget(DBGridMast, 1);
    auto *under = new QHBoxLayout;
    MyDBNavigator1 = new TMyDBNavigator(this);
    MyDBNavigator1->setObjectName(u"MyDBNavigator1"_s);
    MyDBNavigator1->setRows(this);
    // A move leaves the line being edited written, as leaving a record does.
    MyDBNavigator1->beforeMove = [this] { return PostRow(); };
    BvlLbMastCount = new QLabel(this);
    BvlCanEdit = new QLabel(u"編集不可"_s, this);
    BtnDelete = new QPushButton(u"削除"_s, this);
    BtnCancel = new QPushButton(u"取消"_s, this);
    BtnInsert = new QPushButton(u"追加"_s, this);
    BtnPost = new QPushButton(u"登録"_s, this);
    FrBtnAllDelete = new QPushButton(u"未使用コード一括削除"_s, this);
    under->addWidget(MyDBNavigator1);
    under->addWidget(BvlLbMastCount);
    under->addWidget(BvlCanEdit);
    under->addStretch();
    under->addWidget(BtnDelete);
    under->addWidget(BtnCancel);
    under->addWidget(BtnInsert);
    under->addWidget(BtnPost);
    under->addWidget(FrBtnAllDelete);
    left->addLayout(under);
    body->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    auto *search = new QGroupBox(u"抽出操作"_s, this);
    auto *sl = new QVBoxLayout(search);
    sl->addWidget(new QLabel(u"検索文字"_s));
    LbEditName = new QLineEdit(search);
    sl->addWidget(LbEditName);
    sl->addWidget(DataOp::newLikeChoices(search, RGLikeIndex, this));
    FrAllMaster = new QPushButton(u"抽出解除"_s, search);
    sl->addWidget(FrAllMaster);
    right->addWidget(search);

    GrpBoxTougou = new QGroupBox(this);
    auto *tl = new QGridLayout(GrpBoxTougou);
    LbTougouCode = new QLabel(GrpBoxTougou);
    IntEditTougou = new QLineEdit(u"0"_s, GrpBoxTougou);
    // The merge code is limited to 0 through 99999999. With the input method turned off, only
    // direct digits are entered.
    IntEditTougou->setValidator(new QIntValidator(0, 99999999, IntEditTougou));
    IntEditTougou->setAttribute(Qt::WA_InputMethodEnabled, false);
    EditTougou = new QLineEdit(GrpBoxTougou);
    // Shows the name that belongs to the typed merge code. IntEditTougouValueSet fills it in.
    EditTougou->setReadOnly(true);
    FrBtnTougou = new QPushButton(u"統合実行"_s, GrpBoxTougou);
    tl->addWidget(LbTougouCode, 0, 0, 1, 2);
    tl->addWidget(IntEditTougou, 1, 0);
    tl->addWidget(EditTougou, 1, 1);
    tl->addWidget(FrBtnTougou, 2, 0, 1, 2);
    right->addWidget(GrpBoxTougou);
    right->addStretch();
    body->addLayout(right);
    v->addLayout(body, 1);

    // Changing the search text or the match mode only sets MasterRequery, and the query is not run
    // from here. Clearing the text with 抽出解除 sets the flag too, through textChanged.
    connect(LbEditName, &QLineEdit::textChanged, this, [this] { MasterRequery = true; });
    connect(RGLikeIndex, &QButtonGroup::idClicked, this, [this] { MasterRequery = true; });
    connect(FrAllMaster, &QPushButton::clicked, LbEditName, &QLineEdit::clear);
    connect(BtnInsert, &QPushButton::clicked, this, &TDataOpMasterPage::DataSetInsert1Execute);
    connect(BtnDelete, &QPushButton::clicked, this, &TDataOpMasterPage::DeleteCurrent);
    connect(BtnPost, &QPushButton::clicked, this, &TDataOpMasterPage::PostRow);
    connect(BtnCancel, &QPushButton::clicked, this, &TDataOpMasterPage::CancelRow);
    // Leaving an edited line writes it.
    connect(DBGridMast->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // m_filling is checked because Model->clear and the refill in RunMasterQuery move
                // the current row. Those moves must not post a line that is being reset.
                if (!m_filling && m_editRow >= 0 && previous.isValid() && previous.row() == m_editRow &&
                    current.row() != m_editRow)
                    PostRow();
                updateButtons();
            });
    connect(FrBtnAllDelete, &QPushButton::clicked, this, &TDataOpMasterPage::FrBtnAllDeleteClick);
    connect(IntEditTougou, &QLineEdit::editingFinished, this, &TDataOpMasterPage::IntEditTougouValueSet);
    connect(FrBtnTougou, &QPushButton::clicked, this, &TDataOpMasterPage::FrBtnTougouClick);
    connect(Model, &QStandardItemModel::itemChanged, this, &TDataOpMasterPage::cellEdited);
    connect(DBGridMast->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TDataOpMasterPage::DBGridMastTitleClick);
    SetMasterKind(0);
    updateButtons();
}

void TDataOpMasterPage::updateButtons()
{
    // A cell's editor may hold typed text the line does not know of yet:
    // 登録 and 取消 stay there for it while the list has lines.
    BtnPost->setEnabled(!m_rows.isEmpty());
    BtnCancel->setEnabled(!m_rows.isEmpty());
    MyDBNavigator1->updateButtons();
}

// Returns -1 when there is no current index, or when the index lies past m_rows, as it can while
// the rows are being rebuilt.
int TDataOpMasterPage::rowsCurrent() const
{
    const QModelIndex current = DBGridMast->currentIndex();
    return current.isValid() && current.row() < m_rows.size() ? current.row() : -1;
}

void TDataOpMasterPage::rowsSetCurrent(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Keeps the column the cursor was in. When there is no current index its column is -1, and
    // qMax moves it to column 0.
    DBGridMast->setCurrentIndex(Model->index(row, qMax(0, DBGridMast->currentIndex().column())));
}

// TableName, FieldName, KindWord and ListTable all branch on MasterKind in the same way: 0, 1, and
// anything else for the third kind.
QString TDataOpMasterPage::TableName() const
{
    return MasterKind == 0 ? u"HinmeiMast"_s : MasterKind == 1 ? u"ShopMast"_s : u"Person"_s;
}
QString TDataOpMasterPage::FieldName() const
{
    return MasterKind == 0 ? u"HINMEICODE"_s : MasterKind == 1 ? u"SHOPCODE"_s : u"PERSONCODE"_s;
}
QString TDataOpMasterPage::KindWord() const
{
    return MasterKind == 0 ? u"品名"_s : MasterKind == 1 ? u"店名"_s : u"使用者"_s;
}
QString TDataOpMasterPage::ListTable() const
{
    // The third kind has no choice list. usedByList, deleteRow and the merge skip all work on
    // lists when this returns empty.
    return MasterKind == 0 ? u"HinmeiList"_s : MasterKind == 1 ? u"ShopList"_s : QString();
}

// Resets the sort to CODE ascending and sets every text that names the kind. It does not touch
// m_rows, so the grid keeps its old rows until RunMasterQuery is run.
void TDataOpMasterPage::SetMasterKind(int kind)
{
    MasterKind = kind;
    SortField = u"CODE"_s;
    SortDesc = false;
    {
        // The blocker stops textChanged from setting MasterRequery while the search text is
        // cleared.
        const QSignalBlocker b(LbEditName);
        LbEditName->clear();
    }
    LbMastTitle->setText(KindWord() + u"テーブル編集"_s);
    LbTougouCode->setText(u"この"_s + KindWord() + u"コードに統合する"_s);
    GrpBoxTougou->setTitle(u"抽出された"_s + KindWord() + u"を一つにまとめます。"_s);
    IntEditTougou->setText(u"0"_s);
    EditTougou->clear();
}

// Grid column c shows field c of fieldsOf. Both lists must keep the same order, because
// DBGridMastTitleClick and ShowSortColumn rely on the same index for a column.
static QStringList labelsOf(int kind)
{
    const QString word = kind == 0 ? u"品名"_s : kind == 1 ? u"店名"_s : u"使用者"_s;
    if (kind == 0)
        return {u"コード"_s, word, u"数量"_s, u"金額"_s, u"税扱い"_s};
    if (kind == 2)
        return {u"コード"_s, word, u"表示"_s};
    return {u"コード"_s, word};
}

static QStringList fieldsOf(int kind)
{
    if (kind == 0)
        return {u"CODE"_s, u"NAME"_s, u"QUANTITY"_s, u"GAKU"_s, u"ZEIATUKAI"_s};
    if (kind == 2)
        return {u"CODE"_s, u"NAME"_s, u"VISIBLE"_s};
    return {u"CODE"_s, u"NAME"_s};
}

// It writes an open cell, posts the pending line, and then cancels. CancelRow drops anything
// PostRow could not write, so a reload never keeps an edit for a line that is about to be
// replaced.
void TDataOpMasterPage::RunMasterQuery()
{
    MasterRequery = false;
    if (!DataOp::bookIsOpen(m_book))
        return;
    // What was typed into a line is written before the list is read again.
    CommitOpenEditor(DBGridMast);
    PostRow();
    CancelRow();
    const QString text = LbEditName->text();
    // An empty search text or AllChoiceText means no filter. The merge box is enabled only while a
    // filter is in force.
    const bool searching = !text.isEmpty() && text != AllChoiceText;
    GrpBoxTougou->setEnabled(searching);

    QString sql = u"SELECT %1 FROM %2 WHERE (CODE > 100)"_s.arg(fieldsOf(MasterKind).join(u','), TableName());
    QVariantList params;
    if (searching) {
        const int like = RGLikeIndex->checkedId();
        // Mode 0 needs the whole name to match. With p being the escaped text from LikePattern,
        // mode 1 binds p% (names that start with it) and any other mode binds %p% (names that
        // contain it), with ^ as the escape character.
        if (like == 0) {
            sql += u" AND (NAME = ?)"_s;
            params << text;
        } else {
            sql += u" AND (NAME LIKE ? ESCAPE '^')"_s;
            const QString p = TFormDataOperation::LikePattern(text);
            params << (like == 1 ? p + u"%"_s : u"%"_s + p + u"%"_s);
        }
    }
    // SortField is put straight into the SQL. It is only set to CODE here or from a fieldsOf name
    // in DBGridMastTitleClick.
    sql += u" ORDER BY "_s + SortField + (SortDesc ? u" DESC"_s : QString());
    // m_rows is cleared before the read. If a database error happens part way, the grid is built
    // from the rows read up to that point.
    m_rows.clear();
    try {
        Statement st(book(), sql);
        for (int i = 0; i < params.size(); ++i)
            st.bind(i + 1, params.at(i));
        while (st.next()) {
            Row r;
            r.code = int(st.intValue(0));
            r.name = st.textValue(1);
            if (MasterKind == 0) {
                r.quantity = st.doubleValue(2);
                r.gaku = st.doubleValue(3);
                r.zeiAtukai = int(st.intValue(4));
            } else if (MasterKind == 2) {
                r.visible = st.intValue(2) != 0;
            }
            m_rows << r;
        }
    } catch (const EDatabaseError &e) {
        TFormDataOperation::ShowEngineError(u"名前を抽出できませんでした。"_s, e);
    }

    // Guards the rebuild, so itemChanged and currentRowChanged signals raised by clear and setItem
    // do not reach the edit logic. The edit state is reset to match the fresh rows.
    m_filling = true;
    m_editRow = -1;
    m_pending.clear();
    const QStringList labels = labelsOf(MasterKind);
    Model->clear();
    Model->setColumnCount(labels.size());
    Model->setRowCount(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows.at(i);
        QStringList texts = {QString::number(r.code), r.name};
        if (MasterKind == 0)
            texts << QString::number(r.quantity) << Currency::fromDouble(r.gaku).toString(0, true)
                  << kZeiNames.value(r.zeiAtukai);
        else if (MasterKind == 2)
            texts << (r.visible ? u"○"_s : u"×"_s);
        for (int c = 0; c < texts.size(); ++c) {
            auto *item = new QStandardItem(texts.at(c));
            // The code column can never be edited, and every other column can.
            item->setEditable(c > 0);
            // The code and columns 2 and 3 are right aligned in every kind. This includes the
            // visible mark of the third kind.
            if (c == 0 || c == 2 || c == 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Model->setItem(i, c, item);
        }
    }
    m_filling = false;
    // Marks the sorted column in its title. CODE is always in fieldsOf, so the default sort always
    // finds its column.
    TFormDataOperation::ShowSortColumn(Model, labels, fieldsOf(MasterKind).indexOf(SortField), SortDesc);
    DBGridMast->setColumnWidth(1, 240);
    BvlLbMastCount->setText(u"データ数：　%1件"_s.arg(m_rows.size()));
    // The names are edited in the grid and written by line.
    BvlCanEdit->setText(u"編集可能"_s);
    BvlCanEdit->setStyleSheet(u"QLabel { background: rgb(209, 255, 206); }"_s);
    // Puts the cursor on the first line's name column, so typing starts on the name.
    if (!m_rows.isEmpty())
        DBGridMast->setCurrentIndex(Model->index(0, 1));
    updateButtons();
}

// Writes the pending line, then empties the grid. If PostRow fails, whatever it could not write is
// dropped here with m_pending.
void TDataOpMasterPage::CloseQuery()
{
    CommitOpenEditor(DBGridMast);
    PostRow();
    m_filling = true;
    m_editRow = -1;
    m_pending.clear();
    m_rows.clear();
    Model->setRowCount(0);
    m_filling = false;
    BvlCanEdit->setText(u"編集不可"_s);
    BvlCanEdit->setStyleSheet(QString());
    updateButtons();
}

void TDataOpMasterPage::DBGridMastTitleClick(int column)
{
    // sortByTitle returns true only when the sort changes. value() gives an empty field for a
    // column outside fieldsOf.
    if (DataOp::sortByTitle(fieldsOf(MasterKind).value(column), SortField, SortDesc))
        RunMasterQuery();
}

// Searches linearly through the loaded rows. It returns false when the code is not in the list,
// for example when the filter hides it.
bool TDataOpMasterPage::SelectCode(int code)
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).code == code) {
            DBGridMast->selectRow(i);
            return true;
        }
    return false;
}

namespace {

// The grid's text of a row's column.
QString cellText(int kind, const TDataOpMasterPage::Row &r, int column)
{
    // Column 0 is never asked for, because showRow starts at column 1. Column 2 means quantity for
    // kind 0 and the visible mark for any other kind.
    switch (column) {
    case 1:
        return r.name;
    case 2:
        return kind == 0 ? QString::number(r.quantity) : (r.visible ? u"○"_s : u"×"_s);
    case 3:
        return KingakuToStr(Currency::fromDouble(r.gaku));
    case 4:
        return kZeiNames.value(r.zeiAtukai);
    default:
        return QString();
    }
}

// The tax treatment a typed text stands for; -1 for any other text.
int zeiAtukaiOf(const QString &text)
{
    // For example, "外税" gives its list index 2, "外" gives 2, "3" gives 3, and "12" gives -1
    // because it is longer than one character.
    const int named = kZeiNames.indexOf(text);
    if (named >= 0)
        return named;
    if (text == u"内")
        return 1;
    if (text == u"外")
        return 2;
    if (text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'3')
        return text.toInt();
    return -1;
}

} // namespace

// Edits made in the line already being edited build on m_edited, so several cells of that line are
// collected in m_pending and written together by PostRow.
void TDataOpMasterPage::cellEdited(QStandardItem *item)
{
    if (m_filling || item->row() >= m_rows.size())
        return;
    const int rowIndex = item->row();
    // Typed into another line: that one is written first.
    if (m_editRow >= 0 && m_editRow != rowIndex && !PostRow()) {
        showRow(rowIndex);
        return;
    }
    const Row &row = m_editRow == rowIndex ? m_edited : m_rows.at(rowIndex);
    const int column = item->column();
    const QString text = item->text().trimmed();
    QString field;
    QVariant value;
    QString refusal;
    Row changed = row;
    if (column == 1) {
        const TNameKind kind =
            MasterKind == 0 ? TNameKind::Item : MasterKind == 1 ? TNameKind::Shop : TNameKind::Person;
        // An empty name or one longer than the kind's rule allows is refused. The value is still
        // worked out here, but a refusal keeps it from being staged.
        if (text.isEmpty())
            refusal = KindWord() + u"を入力してください。"_s;
        else if (NameLength(text) > NameRule(kind).length)
            refusal = NameTooLongMessage(kind);
        field = u"NAME"_s;
        value = changed.name = text;
    } else if (column == 2 && MasterKind == 0) {
        // Text that does not read as a quantity is refused. The 0.0 placed in changed is never
        // staged.
        const std::optional<double> quantity = ReadQuantityText(text);
        changed.quantity = quantity.value_or(0.0);
        if (!quantity)
            refusal = u"「%1」は数として読めません。数量には数値を入力してください。"_s.arg(text.trimmed());
        field = u"QUANTITY"_s;
        value = changed.quantity;
    } else if (column == 3 && MasterKind == 0) {
        bool ok = false;
        // Commas are removed before parsing, so "1,200" is read as 1200.
        const QString plain = QString(text).remove(u',');
        const Currency c = Currency::fromString(plain, &ok);
        // An item's price keeps the rule of every amount and the book's
        // decimals, as the book does; a number past them is told so, not
        // taken for no number, and what is no number is named.
        const QString pastRule = PlainBookAmountRefusal(plain);
        // The first message that applies wins: a number that breaks the amount rule, then no
        // message when the text parsed, then the empty-text message, then the unreadable-text
        // message.
        refusal = !pastRule.isEmpty() ? pastRule
                  : ok                ? QString()
                  : text.isEmpty()    ? u"金額には数値を入力してください。"_s
                                      : u"「%1」は数として読めません。金額には数値を入力してください。"_s.arg(text);
        field = u"GAKU"_s;
        value = changed.gaku = c.toDouble();
    } else if (column == 4 && MasterKind == 0) {
        // Any other text leaves the treatment as it was.
        const int zei = zeiAtukaiOf(text);
        if (zei >= 0) {
            field = u"ZEIATUKAI"_s;
            value = changed.zeiAtukai = zei;
        }
    } else if (column == 2 && MasterKind == 2) {
        // Only ○ or 1 (visible) and × or 0 (hidden) are taken. Any other text stages nothing, and
        // showRow puts the old mark back.
        if (text == u"○" || text == u"1" || text == u"×" || text == u"0") {
            field = u"VISIBLE"_s;
            changed.visible = text == u"○" || text == u"1";
            value = changed.visible;
        }
    }
    // A refused edit stages nothing. The showRow call below puts back the line's last accepted
    // values, so the refused text disappears from the cell.
    if (!refusal.isEmpty()) {
        MessageDlg(refusal, MsgDlgType::Warning, mbOK);
    } else if (!field.isEmpty()) {
        // This point is only reached with no line being edited or with this line already being
        // edited. Starting on this line begins a new set of pending fields.
        if (m_editRow != rowIndex) {
            m_editRow = rowIndex;
            m_pending.clear();
        }
        m_edited = changed;
        m_pending.insert(field, value);
    }
    showRow(rowIndex);
    updateButtons();
}

void TDataOpMasterPage::showRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // The line being edited is shown from m_edited, and every other line from m_rows.
    const Row &r = row == m_editRow ? m_edited : m_rows.at(row);
    // The flag is saved and restored, not just cleared, so a call made during a rebuild leaves
    // m_filling set for its caller. Setting it keeps setText from coming back into cellEdited.
    const bool filling = m_filling;
    m_filling = true;
    for (int c = 1; c < Model->columnCount(); ++c)
        if (QStandardItem *item = Model->item(row, c))
            item->setText(cellText(MasterKind, r, c));
    m_filling = filling;
}

bool TDataOpMasterPage::PostRow()
{
    // A cell still open hands its text on first (登録 clicked while typing).
    if (!m_filling)
        CommitOpenEditor(DBGridMast);
    // Returns true when no line is being edited, so callers that must post first can go on.
    if (m_editRow < 0)
        return true;
    const int row = m_editRow;
    // The UPDATE has one "FIELD = ?" for each pending field, and the values are bound in the same
    // iteration order with CODE bound last. With NAME and GAKU pending, CODE goes in slot 3.
    if (!m_pending.isEmpty()) {
        QStringList sets;
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
            sets << it.key() + u" = ?"_s;
        try {
            Transaction tr(book(), Database::TransactionMode::Immediate);
            Statement st(book(), u"UPDATE %1 SET %2 WHERE CODE = ?"_s.arg(TableName(), sets.join(u", "_s)));
            int p = 1;
            for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
                st.bind(p++, it.value());
            st.bind(p, m_rows.at(row).code);
            st.exec();
            tr.commit();
        } catch (const EDatabaseError &e) {
            // What was typed stays, to be written again or given up.
            TFormDataOperation::ShowEngineError(KindWord() + u"を変更できませんでした。"_s, e);
            return false;
        }
        // m_rows takes the new values only after the commit, so a failed write leaves the stored
        // line as it was.
        m_book.noteChange();
        m_rows[row] = m_edited;
    }
    // An empty m_pending still ends the edit of the line.
    m_editRow = -1;
    m_pending.clear();
    showRow(row);
    updateButtons();
    return true;
}

void TDataOpMasterPage::CancelRow()
{
    // An open cell editor is closed without handing its text on.
    DropOpenEditor(DBGridMast);
    // showRow ignores -1, so cancelling with no line being edited only updates the buttons.
    const int row = m_editRow;
    m_editRow = -1;
    m_pending.clear();
    showRow(row);
    updateButtons();
}

void TDataOpMasterPage::DataSetInsert1Execute()
{
    QString name;
    // Nothing happens when the input dialog is cancelled.
    if (!TInputStringDlg::Execute(this, u"新規作成"_s, KindWord() + u"を入力してください。"_s, name))
        return;
    int code = 0;
    try {
        // Looks for an existing entry with this name among codes above 100 first. If one is found,
        // its code is reported and nothing is added.
        const QVariant found =
            book().scalar(u"SELECT CODE FROM %1 WHERE CODE > 100 AND NAME = ?"_s.arg(TableName()), {name});
        if (found.isValid()) {
            code = found.toInt();
            info(u"コード： "_s + QString::number(code) + u"で既に登録済みです。"_s);
        } else {
            // Numbered by the table's counter, in the same transaction as the row.
            Transaction tr(book(), Database::TransactionMode::Immediate);
            code = GetOrAddMasterCode(book(), fileName(MasterKind), name, true);
            tr.commit();
            m_book.noteChange();
            info(u"コード： "_s + QString::number(code) + u"で登録しました。"_s + u"\r"_s +
                 u"抽出条件によっては現在のリストには表示されないことがあります。"_s);
        }
    } catch (const EDatabaseError &e) {
        TFormDataOperation::ShowEngineError(KindWord() + u"を登録できませんでした。"_s, e);
        return;
    } catch (const ERecordNumberError &e) {
        MessageDlg(e.message(), MsgDlgType::Error, mbOK);
        return;
    }
    // After the reload, a new code that the current filter hides is not in the list, and
    // SelectCode then selects nothing.
    RunMasterQuery();
    SelectCode(code);
}

bool TDataOpMasterPage::usedByJournal(int code) const
{
    // A code counts as used in the journal when a Master line with DATANO above 0 has it in the
    // kind's code field.
    return count(book(), u"SELECT COUNT(*) FROM Master WHERE DATANO > 0 AND %1 = ?"_s.arg(FieldName()), {code}) > 0;
}
bool TDataOpMasterPage::usedByReserve(int code) const
{
    return count(book(), u"SELECT COUNT(*) FROM ReserveList WHERE %1 = ?"_s.arg(FieldName()), {code}) > 0;
}
bool TDataOpMasterPage::usedByList(int code) const
{
    if (ListTable().isEmpty())
        return false;
    // A code is in use in the choice list when it is either the parent or the child of a list row.
    // The third kind always gives false.
    return count(book(), u"SELECT COUNT(*) FROM %1 WHERE OYACODE = ? OR KOCODE = ?"_s.arg(ListTable()), {code, code}) >
           0;
}

// Removes the code's list rows first, then the code itself. The callers supply the transaction.
// Because of the CODE > 100 condition, codes of 100 or less are never deleted.
void TDataOpMasterPage::deleteRow(Database &db, int code) const
{
    if (!ListTable().isEmpty()) {
        Statement st(db, u"DELETE FROM %1 WHERE (OYACODE = ?) OR (KOCODE = ?)"_s.arg(ListTable()));
        st.bind(1, code);
        st.bind(2, code);
        st.exec();
    }
    Statement st(db, u"DELETE FROM %1 WHERE CODE = ? AND CODE > 100"_s.arg(TableName()));
    st.bind(1, code);
    st.exec();
}

void TDataOpMasterPage::DeleteCurrent()
{
    // Posting or cancelling leaves the size of m_rows as it is, so the row index read here still
    // points at the same code afterwards.
    const QModelIndex current = DBGridMast->currentIndex();
    if (!current.isValid() || current.row() >= m_rows.size())
        return;
    // A line being edited is given up, not written, before it goes; another
    // one is written first.
    if (m_editRow == current.row())
        CancelRow();
    else if (!PostRow())
        return;
    const int code = m_rows.at(current.row()).code;
    try {
        // Use in the journal or in reservations blocks the delete outright. Use in a choice list
        // only asks for confirmation, and its list rows are then deleted too.
        if (usedByJournal(code)) {
            info(u"家計簿で使用されていますので削除できません。"_s);
            return;
        }
        if (usedByReserve(code)) {
            info(u"予約のページで使用されていますので削除できません。"_s);
            return;
        }
        if (usedByList(code) &&
            MessageDlg(u"選択肢に登録されいますが、削除してよろしいですか"_s, MsgDlgType::Information, mbYesNo) != mrYes)
            return;
        Transaction tr(book(), Database::TransactionMode::Immediate);
        deleteRow(book(), code);
        tr.commit();
        m_book.noteChange();
    } catch (const EDatabaseError &e) {
        TFormDataOperation::ShowEngineError(KindWord() + u"を削除できませんでした。"_s, e);
        return;
    }
    RunMasterQuery();
}

void TDataOpMasterPage::FrBtnAllDeleteClick()
{
    if (!PostRow())
        return;
    if (MessageDlg(u"表示されているデータの内、\r家計簿データで使用していない "_s + KindWord() +
                       u" を自動的に削除します。\r実行しますか？"_s,
                   MsgDlgType::Information, mbYesNo) != mrYes)
        return;
    // The list is reloaded in CODE order so the questions come in code order. The user's sort is
    // restored only after a run that completes.
    const QString keptField = SortField;
    const bool keptDesc = SortDesc;
    SortField = u"CODE"_s;
    SortDesc = false;
    RunMasterQuery();
    // Choose first, write after: an abort leaves every name where it was.
    QVector<int> chosen;
    bool yesToAll = false;
    try {
        // Only the rows of the current filter are offered. After YesToAll no more questions are
        // asked, and every later unused row is chosen.
        for (const Row &r : std::as_const(m_rows)) {
            if (usedByJournal(r.code) || usedByReserve(r.code))
                continue;
            if (!yesToAll) {
                const auto answer = TFormDataOperation::AskRow(
                    u"コード: %1    %2 : %3  を削除してよろしいですか？ "_s.arg(r.code).arg(KindWord(), r.name));
                if (answer == TFormDataOperation::RowAnswer::Abort)
                    return;
                if (answer == TFormDataOperation::RowAnswer::No)
                    continue;
                if (answer == TFormDataOperation::RowAnswer::YesToAll)
                    yesToAll = true;
            }
            chosen << r.code;
        }
        // All chosen codes are deleted in one transaction. The final message gives chosen.size(),
        // which is 0 when nothing was chosen.
        if (!chosen.isEmpty()) {
            WaitCursor wait;
            Transaction tr(book(), Database::TransactionMode::Immediate);
            for (int code : std::as_const(chosen))
                deleteRow(book(), code);
            tr.commit();
            m_book.noteChange();
        }
    } catch (const EDatabaseError &e) {
        TFormDataOperation::ShowEngineError(u"削除できませんでした。データは変更されていません。"_s, e);
        return;
    }
    SortField = keptField;
    SortDesc = keptDesc;
    RunMasterQuery();
    info(QString::number(chosen.size()) + u"件 削除しました。"_s);
}

void TDataOpMasterPage::IntEditTougouValueSet()
{
    // Codes from 1 to 100 become 0, and so does text that toInt cannot read. For example, 50 shows
    // 0 with no name, and 250 shows the name stored for 250, or an empty name if there is no such
    // row.
    int code = IntEditTougou->text().toInt();
    if (code <= 100 && code != 0)
        code = 0;
    IntEditTougou->setText(QString::number(code));
    EditTougou->setText(code > 0 ? book().scalar(u"SELECT NAME FROM %1 WHERE CODE = ?"_s.arg(TableName()), {code})
                                       .toString()
                                 : QString());
}

// Merges every listed row except the target into the target. The list is the filtered one, because
// the merge box is enabled only while filtering. The target must exist above 100, but it does not
// have to be in the list.
void TDataOpMasterPage::FrBtnTougouClick()
{
    if (!PostRow())
        return;
    IntEditTougouValueSet();
    const int target = IntEditTougou->text().toInt();
    if (target <= 100)
        return;
    if (count(book(), u"SELECT COUNT(*) FROM %1 WHERE CODE = ? AND CODE > 100"_s.arg(TableName()), {target}) == 0) {
        info(u"該当する統合コードは存在しません。"_s);
        return;
    }
    QVector<int> merged;
    bool yesToAll = false;
    for (const Row &r : std::as_const(m_rows)) {
        if (r.code == target)
            continue;
        if (!yesToAll) {
            // Abort, No and YesToAll work as in the bulk delete. The codes are only collected
            // here.
            const auto answer = TFormDataOperation::AskRow(u"%1: %2 を処理してよろしいですか？ "_s.arg(r.code).arg(r.name));
            if (answer == TFormDataOperation::RowAnswer::Abort)
                return; // nothing written yet
            if (answer == TFormDataOperation::RowAnswer::No)
                continue;
            if (answer == TFormDataOperation::RowAnswer::YesToAll)
                yesToAll = true;
        }
        merged << r.code;
    }
    if (merged.isEmpty())
        return;
    // Journal lines on or before the lock date keep their names, as in every
    // other change of the journal: they are counted and told, and a name they
    // still use stays in the table.
    const QString lock =
        m_book.values->CurLockDate.isValid() ? m_book.values->CurLockDate.toString(Qt::ISODate) : QString();
    // The codes are numbers and are joined into the IN list. For example, merged codes 205 and 310
    // give "IN (205,310)".
    QStringList codes;
    for (int code : std::as_const(merged))
        codes << QString::number(code);
    try {
        const int locked = count(book(),
                                 u"SELECT COUNT(*) FROM Master WHERE (DATANO > 0) AND (%1 IN (%2)) "
                                 "AND RECDATE IS NOT NULL AND RECDATE <= ?"_s.arg(FieldName(), codes.join(u',')),
                                 {lock});
        if (locked > 0)
            info(TFormDataOperation::LockedLinesText(m_book.values->CurLockDate, locked) +
                 u"\rそれらの行で使われている"_s + KindWord() + u"は削除しません。"_s);
    } catch (const EDatabaseError &e) {
        TFormDataOperation::ShowEngineError(u"統合できませんでした。データは変更されていません。"_s, e);
        return;
    }
    // Everything after this point runs in one transaction: unlocked journal lines are pointed at
    // the target, list parent and child codes are moved to it, duplicate list rows are merged, and
    // merged codes that nothing uses any more are deleted.
    try {
        WaitCursor wait;
        Transaction tr(book(), Database::TransactionMode::Immediate);
        for (int code : std::as_const(merged)) {
            Statement st(book(), u"UPDATE Master SET %1 = ? WHERE (DATANO > 0) AND (%1 = ?) "
                                 "AND NOT (RECDATE IS NOT NULL AND RECDATE <= ?)"_s.arg(FieldName()));
            st.bind(1, target);
            st.bind(2, code);
            st.bind(3, lock);
            st.exec();
            if (!ListTable().isEmpty())
                for (const QString &f : {u"OYACODE"_s, u"KOCODE"_s}) {
                    Statement ls(book(), u"UPDATE %1 SET %2 = ? WHERE %2 = ?"_s.arg(ListTable(), f));
                    ls.bind(1, target);
                    ls.bind(2, code);
                    ls.exec();
                }
        }
        // Moving codes can leave two list rows with the same HIMOKUCODE, OYACODE and KOCODE, and
        // DeleteDuplicateListRows reduces each such group to one row.
        if (!ListTable().isEmpty())
            DeleteDuplicateListRows(book(), ListTable());
        // A merged name still used by a scheduled entry, or by a locked
        // journal line, stays: those are not rewritten here.
        for (int code : std::as_const(merged))
            if (!usedByReserve(code) && !usedByJournal(code))
                deleteRow(book(), code);
        tr.commit();
        m_book.noteChange();
    } catch (const EDatabaseError &e) {
        TFormDataOperation::ShowEngineError(u"統合できませんでした。データは変更されていません。"_s, e);
        return;
    }
    RunMasterQuery();
    SelectCode(target);
}

// In each group of identical HIMOKUCODE, OYACODE and KOCODE, the row with the lowest DATANO is
// kept and the others are deleted. The kept row becomes visible if any row in the group was. For
// example, rows 7 (hidden) and 12 (visible) leave row 7, now visible. A NULL VISIBLE counts as
// hidden.
void TDataOpMasterPage::DeleteDuplicateListRows(Database &db, const QString &listTable)
{
    struct Group
    {
        int himoku, oya, ko;
    };
    QVector<Group> groups;
    {
        Statement st(db, u"SELECT HIMOKUCODE,OYACODE,KOCODE,COUNT(*) AS DUPCOUNT FROM %1 "
                         "GROUP BY HIMOKUCODE,OYACODE,KOCODE HAVING COUNT(*) > 1"_s.arg(listTable));
        while (st.next())
            groups << Group{int(st.intValue(0)), int(st.intValue(1)), int(st.intValue(2))};
    }
    for (const Group &g : std::as_const(groups)) {
        Statement first(db, u"SELECT MIN(DATANO), MAX(COALESCE(VISIBLE, 0)) FROM %1 "
                            "WHERE (HIMOKUCODE = ?) AND (OYACODE = ?) AND (KOCODE = ?)"_s.arg(listTable));
        first.bind(1, g.himoku);
        first.bind(2, g.oya);
        first.bind(3, g.ko);
        if (!first.next())
            continue;
        const qlonglong keep = first.intValue(0);
        const bool visible = first.intValue(1) != 0;
        Statement del(db, u"DELETE FROM %1 WHERE (DATANO <> ?) AND (HIMOKUCODE = ?) AND (OYACODE = ?) "
                          "AND (KOCODE = ?)"_s.arg(listTable));
        del.bind(1, keep);
        del.bind(2, g.himoku);
        del.bind(3, g.oya);
        del.bind(4, g.ko);
        del.exec();
        if (visible) {
            Statement vis(db, u"UPDATE %1 SET VISIBLE = 1 WHERE DATANO = ?"_s.arg(listTable));
            vis.bind(1, keep);
            vis.exec();
        }
    }
}
