#include "books/DataOpSqlPage.h"

#include <optional>

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <sqlcipher/sqlite3.h>

#include "books/DataOpProgress.h"
#include "books/DataOpShared.h"
#include "books/FormDataOperation.h"
#include "controls/ControlUtils.h"
#include "controls/PickListDelegate.h"
#include "engine/BookData.h"
#include "engine/BookOpener.h"
#include "engine/CategoryCodeRules.h"
#include "engine/JournalRules.h"
#include "engine/NameRules.h"
#include "engine/TextFile.h"
#include "pagekit/TextFileSave.h"
#include "platform/db/Database.h"
#include "platform/db/LocalSql.h"
#include "platform/db/Table.h"
#include "platform/db/UserSqlGuard.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/system/Folders.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EmptyPaste.h"

using namespace Qt::StringLiterals;

namespace {

using DataOp::info;

const QString kFailed = u"SQL文を実行できませんでした。データは変更されていません。"_s;
const QString kFilter = u"テキストファイル (*.txt *.TXT);;すべてのファイル (*)"_s;
const QString kFileName = u"SQL.txt"_s;
const QString kUnchanged = u"\rデータは変更されていません。"_s;

QString quoted(const QString &name) { return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"'; }

} // namespace

Database &TDataOpSqlPage::book() const
{
    return DataOp::bookDatabase(m_book);
}

TDataOpSqlPage::TDataOpSqlPage(const TBook &openBook, TBookOpener *books, QWidget *parent)
    : QWidget(parent), m_book(openBook), m_books(books)
{
    auto *v = new QVBoxLayout(this);
    DataOp::addTitle(v, u"SQL分を実行して直接データベースを操作します。"_s, this);

    auto *split = new QSplitter(Qt::Vertical, this);
    auto *top = new QWidget(split);
    auto *tl = new QVBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(new QLabel(u"SQL入力"_s));
    MenuBar = new QMenuBar(top);
    QMenu *file = MenuBar->addMenu(u"ファイル(&Z)"_s);
    FileOpen1 = file->addAction(u"開く(&O)..."_s);
    FileOpen1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    FileSaveAs1 = file->addAction(u"名前を付けて保存(&A)..."_s);
    // The edit commands stand in the bar itself beside the file menu. Their
    // keys are the text controls' own keys: the actions only name them
    // (bound to the bar, which never has the focus), so a key acts once, in
    // the control that has it, and Delete on the grid never reaches the memo.
    const auto edit = [this](const QString &caption, const QKeySequence &key, EditCommand command) {
        QAction *a = MenuBar->addAction(caption);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, [this, command] { runEditCommand(command); });
        return a;
    };
    EditCut1 = edit(u"切り取り(&T)"_s, QKeySequence(Qt::CTRL | Qt::Key_X), EditCommand::Cut);
    EditCopy1 = edit(u"コピー(&C)"_s, QKeySequence(Qt::CTRL | Qt::Key_C), EditCommand::Copy);
    EditPaste1 = edit(u"貼り付け(&P)"_s, QKeySequence(Qt::CTRL | Qt::Key_V), EditCommand::Paste);
    EditSelectAll1 = edit(u"すべてを選択(&A)"_s, QKeySequence(Qt::CTRL | Qt::Key_A), EditCommand::SelectAll);
    EditUndo1 = edit(u"元に戻す(&U)"_s, QKeySequence(Qt::CTRL | Qt::Key_Z), EditCommand::Undo);
    EditDelete1 = edit(u"削除(&D)"_s, QKeySequence(Qt::Key_Delete), EditCommand::Delete);
    tl->addWidget(MenuBar);
    MemoSQL = new QPlainTextEdit(top);
    MemoSQL->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoSQL->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoSQL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tl->addWidget(MemoSQL, 1);
    ChkBoxRequestLive = new QCheckBox(u"編集可能モードで実行する。"_s, top);
    tl->addWidget(ChkBoxRequestLive);
    auto *buttons = new QHBoxLayout;
    FrBtnNoDataSet = new QPushButton(u"結果セット『なし』 SQL実行"_s, top);
    FrBtnDataSet = new QPushButton(u"結果セット『あり』 SQL実行"_s, top);
    SpeedButton1 = new QPushButton(u"生データ表示"_s, top);
    SpeedButton1->setCheckable(true);
    CmbBoxTblList = new QComboBox(top);
    CmbBoxTblList->setMinimumWidth(180);
    CmbBoxTblList->hide();
    buttons->addWidget(FrBtnNoDataSet);
    buttons->addWidget(FrBtnDataSet);
    buttons->addStretch();
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(CmbBoxTblList);
    tl->addLayout(buttons);

    auto *bottom = new QWidget(split);
    auto *bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(new QLabel(u"結果セット"_s));
    Model = new TDataOpSqlResult(book(), *m_book.caches, this);
    MyDBGridSql = new TSqlResultGrid(bottom);
    MyDBGridSql->setModel(Model);
    TFormDataOperation::SetUnfocusedSelection(MyDBGridSql);
    MyDBGridSql->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MyDBGridSql->verticalHeader()->setDefaultSectionSize(22);
    bl->addWidget(MyDBGridSql, 1);
    auto *under = new QHBoxLayout;
    BvlLbSQLCount = new QLabel(bottom);
    BvlCanEditSQL = new QLabel(u"編集不可"_s, bottom);
    MyDBNavigator2 = new TMyDBNavigator(bottom);
    MyDBNavigator2->setObjectName(u"MyDBNavigator2"_s);
    MyDBNavigator2->showEditButtons(true);
    MyDBNavigator2->setRows(this);
    under->addWidget(MyDBNavigator2);
    under->addWidget(BvlLbSQLCount);
    under->addWidget(BvlCanEditSQL);
    under->addStretch();
    bl->addLayout(under);
    split->addWidget(top);
    split->addWidget(bottom);
    split->setStretchFactor(1, 2);
    v->addWidget(split, 1);

    connect(FrBtnNoDataSet, &QPushButton::clicked, this, &TDataOpSqlPage::RunWithoutResult);
    connect(FrBtnDataSet, &QPushButton::clicked, this, &TDataOpSqlPage::RunWithResult);
    connect(SpeedButton1, &QPushButton::clicked, this, &TDataOpSqlPage::SpeedButton1Click);
    connect(CmbBoxTblList, &QComboBox::activated, this, &TDataOpSqlPage::CmbBoxTblListChange);
    connect(Model, &TDataOpSqlResult::cellTyped, this, &TDataOpSqlPage::cellEdited);
    connect(MyDBGridSql, &TSqlResultGrid::editorOpenedOrClosed, MyDBNavigator2, &TMyDBNavigator::updateButtons);
    // Leaving an edited line posts it, as moving off a record does; a
    // refused cell keeps the cursor on its line (the grid goes back to it).
    connect(MyDBGridSql->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                if (!m_filling && m_editRow >= 0 && previous.isValid() && previous.row() == m_editRow &&
                    current.row() != m_editRow && !MyDBGridSql->holdsRefused())
                    PostRow();
                MyDBNavigator2->updateButtons();
            });
    connect(FileOpen1, &QAction::triggered, this, [this] {
        const QString path = OpenFileDialog(this, u"開く"_s, fileStartPath(), kFilter);
        if (!path.isEmpty())
            OpenSqlFile(path);
    });
    connect(FileSaveAs1, &QAction::triggered, this, [this] {
        const QString path = SaveFileDialog(this, u"名前を付けて保存"_s, fileStartPath(), kFilter, u"txt"_s);
        if (!path.isEmpty())
            SaveSqlFile(path);
    });
    showEditState();
}

QString TDataOpSqlPage::fileStartPath() const
{
    return QDir(m_folder.isEmpty() ? Folders::documentsFolder() : m_folder).filePath(kFileName);
}

bool TDataOpSqlPage::OpenSqlFile(const QString &path)
{
    QString text, message;
    TextEncoding encoding = TextEncoding::Utf8;
    if (!ReadTextFile(path, text, encoding, &message)) {
        MessageDlg(message, MsgDlgType::Error, mbOK);
        return false;
    }
    m_shiftJis = encoding == TextEncoding::ShiftJis;
    m_folder = QFileInfo(path).absolutePath();
    MemoSQL->setPlainText(text);
    return true;
}

bool TDataOpSqlPage::SaveSqlFile(const QString &path)
{
    TTextForm form;
    form.encoding = m_shiftJis ? TextEncoding::ShiftJis : TextEncoding::Utf8;
    if (!SaveTypedText({u"ファイル"_s, u"SQL 文の欄"_s}, path, TypedText(MemoSQL), form))
        return false;
    m_shiftJis = form.encoding == TextEncoding::ShiftJis;
    m_folder = QFileInfo(path).absolutePath();
    return true;
}

void TDataOpSqlPage::showEditState()
{
    const bool editable = m_live.editable;
    BvlCanEditSQL->setText(editable ? u"編集可能"_s : u"編集不可"_s);
    BvlCanEditSQL->setStyleSheet(editable ? u"QLabel { background: rgb(209, 255, 206); }"_s : QString());
    MyDBNavigator2->updateButtons();
    MyDBGridSql->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                QAbstractItemView::AnyKeyPressed
                                          : QAbstractItemView::NoEditTriggers);
}

QStringList TDataOpSqlPage::statementTexts() const
{
    return LocalSql::statements(MemoSQL->toPlainText().trimmed());
}

void TDataOpSqlPage::CloseQuery()
{
    // A text refused here was told; the result goes all the same.
    MyDBGridSql->postEditor();
    // What was typed into a line is posted before the result goes.
    if (m_editRow >= 0)
        PostRow();
    m_filling = true;
    Model->clear();
    m_filling = false;
    m_open = false;
    m_live = LiveResult();
    BvlLbSQLCount->clear();
    showEditState();
}

bool TDataOpSqlPage::backUpBeforeFirstWrite(bool &writtenNow)
{
    writtenNow = false;
    const QString folder = m_book.data->Folder();
    if (m_book.data->BackedUpBeforeUserSql(folder))
        return true;
    if (!m_books || !m_books->WriteAutoBackUp()) {
        MessageDlg(u"自動バックアップを作成できなかったため、SQL文を実行しませんでした。\r"
                   "データは変更されていません。"_s,
                   MsgDlgType::Error, mbOK);
        return false;
    }
    m_book.data->NoteBackedUpBeforeUserSql(folder);
    writtenNow = true;
    return true;
}

bool TDataOpSqlPage::confirmChange(int changed, const QStringList &tableChanges, bool backedUpNow)
{
    QStringList lines;
    if (changed > 0 || tableChanges.isEmpty())
        lines << u"%1 件のデータを変更します。"_s.arg(changed);
    lines << tableChanges;
    if (backedUpNow)
        lines << u"（実行前の家計簿は自動バックアップに保存しました。）"_s;
    const QString question =
        lines.join(u"\r"_s) + u"\r\r確定してよろしいですか？\rキャンセルすると、この変更は取り消されます。"_s;
    return MessageDlg(question, MsgDlgType::Confirmation, mbOKCancel) == mrOk;
}

void TDataOpSqlPage::showWriteFailure(const QString &what, const EDatabaseError &error,
                                      const TJournalWriteRules &rules)
{
    // A line the journal's rules refuse is told in the journal pages' words,
    // as is what the book's own rules refuse (a line's number, row 0, a name
    // too long); anything else the engine refused in Japanese with its text as detail.
    if (!rules.refusal().isEmpty())
        MessageDlg(rules.refusal() + kUnchanged, MsgDlgType::Warning, mbOK);
    else if (IsBookRuleRefusal(error.engineText()))
        MessageDlg(error.engineText() + kUnchanged, MsgDlgType::Warning, mbOK);
    else
        TFormDataOperation::ShowEngineError(what, error);
}

QString TDataOpSqlPage::categoryRulesRefusal(const QStringList &written)
{
    for (const QString &table : written)
        if (HoldsCategoryCodes(table))
            return JournalBookRulesInPlace(book()) ? QString() : CategoryRulesAwayMessage();
    return QString();
}

bool TDataOpSqlPage::RunWithoutResult()
{
    CloseQuery();
    if (!DataOp::bookIsOpen(m_book))
        return false;
    const QStringList statements = statementTexts();
    if (statements.isEmpty())
        return false;
    return runStatements(statements, false);
}

bool TDataOpSqlPage::RunWithResult()
{
    CloseQuery();
    if (!DataOp::bookIsOpen(m_book))
        return false;
    const QStringList statements = statementTexts();
    if (statements.isEmpty())
        return false;
    if (statements.size() > 1) {
        MessageDlg(u"結果セット『あり』で実行できるSQL文は一つだけです。"_s, MsgDlgType::Warning, mbOK);
        return false;
    }
    return runStatements(statements, true);
}

bool TDataOpSqlPage::runStatements(const QStringList &statements, bool withResult)
{
    WaitCursor wait;
    bool inTransaction = false;
    bool backedUpNow = false;
    int changed = 0;
    int run = 0;
    QStringList tableChanges;
    const auto refuse = [&](const QString &why) {
        if (inTransaction)
            book().rollback();
        Model->clear();
        MessageDlg(why + kUnchanged, MsgDlgType::Warning, mbOK);
        return false;
    };
    std::optional<TJournalWriteRules> rules;
    try {
        // Journal lines a statement writes keep the rules they keep on every
        // other road: made before the statements, so that the engine builds
        // the check into each of them.
        rules.emplace(m_book, book());
        std::optional<TDataOpProgress> progress(std::in_place, book(), u"SQL文を実行しています"_s, this);
        for (const QString &text : statements) {
            if (LocalSql::leadingWord(text) == u"VACUUM")
                return refuse(u"VACUUM は実行できません。\rVACUUM は家計簿のファイル全体を書き直すため、実行の前に"
                              "確かめて取り消せるようにするトランザクションの中では実行できず、失敗したときに"
                              "家計簿を元に戻せません。"_s);
            // The engine itself names each action of the statement while it
            // prepares it, and the guard refuses the ones the page must not
            // run: nothing of a refused statement is done.
            std::unique_ptr<Statement> st;
            QString refusal;
            QStringList written;
            {
                UserSqlGuard guard(book());
                try {
                    st = std::make_unique<Statement>(book(), text);
                } catch (const EDatabaseError &) {
                    if (guard.refusal().isEmpty())
                        throw;
                }
                refusal = guard.refusal();
                tableChanges << guard.tableChanges();
                written = guard.writtenTables();
            }
            if (refusal.isEmpty())
                refusal = categoryRulesRefusal(written);
            // Refused once the guard is gone: it would refuse the rollback too.
            if (!refusal.isEmpty()) {
                st.reset();
                return refuse(refusal);
            }
            // A text of comments alone is no statement: the engine has
            // nothing to run for it.
            if (!st->handle())
                continue;
            ++run;
            const bool writes = !sqlite3_stmt_readonly(st->handle());
            if (writes && !inTransaction) {
                if (!m_book.data->BackedUpBeforeUserSql(m_book.data->Folder())) {
                    if (!backUpBeforeFirstWrite(backedUpNow)) {
                        Model->clear();
                        return false;
                    }
                }
                // Everything from the first write on is one transaction that
                // the user commits or rolls back below.
                book().begin(Database::TransactionMode::Immediate);
                inTransaction = true;
            }
            if (withResult && !writes) {
                showResult(*st, text, *progress);
                continue;
            }
            // The rows the statement itself changed; what the book's own
            // triggers write beside the journal (its kept totals) is not the
            // user's. A statement that changed nothing at all (a table made
            // or dropped) leaves the count of the last one standing, so it
            // is read only after a change.
            const int before = sqlite3_total_changes(book().handle());
            st->exec();
            if (writes && sqlite3_total_changes(book().handle()) != before)
                changed += sqlite3_changes(book().handle());
        }
        // The bar and its キャンセル are gone before anything is asked.
        progress.reset();
        if (run == 0) {
            Model->clear();
            MessageDlg(u"実行するSQL文がありません。入力されているのはコメントだけです。"_s, MsgDlgType::Warning, mbOK);
            return false;
        }
        if (inTransaction) {
            if (!confirmChange(changed, tableChanges, backedUpNow)) {
                book().rollback();
                return false;
            }
            book().commit();
            inTransaction = false;
            // The rest of the program reads the book again at the next flush.
            m_book.noteChange();
        }
    } catch (const EDatabaseError &e) {
        if (inTransaction && book().inTransaction())
            book().rollback();
        m_live = LiveResult();
        Model->clear();
        showEditState();
        if (e.isInterrupt())
            MessageDlg(u"SQL文の実行をキャンセルしました。データは変更されていません。"_s, MsgDlgType::Information, mbOK);
        else if (rules)
            showWriteFailure(kFailed, e, *rules);
        else
            TFormDataOperation::ShowEngineError(kFailed, e);
        return false;
    }
    showCount();
    showEditState();
    return true;
}

void TDataOpSqlPage::showResult(Statement &st, const QString &text, TDataOpProgress &progress)
{
    if (ChkBoxRequestLive->isChecked())
        findLiveTable(st);
    QStringList headers;
    QList<QChar> declared;
    for (int c = 0; c < st.columnCount(); ++c) {
        headers << st.columnName(c);
        declared << LocalSql::typeLetter(QString::fromUtf8(sqlite3_column_decltype(st.handle(), c)));
    }
    Model->begin(headers);
    if (!Model->fill(st, text, progress))
        throw EDatabaseError(u"interrupted"_s, SQLITE_INTERRUPT);
    // A result has no types of its own. A column taken as it stands from a
    // table's column carries that column's declared type, whatever the query
    // calls it: RECDATE is a date and KINGAKU an amount in any SELECT, a join
    // included. A computed column (an expression, a sum, a date function) has
    // none: it is a date when every value it holds is a date as the book
    // writes dates (2024-01-31), and never an amount, since a computed number
    // is as often a count or a code as a sum of money.
    QList<int> computed;
    for (int c = 0; c < headers.size(); ++c)
        if (declared.at(c).isNull())
            computed << c;
    const QList<bool> dates = Model->datesOnly(computed);
    using Kind = TFormDataOperation::CellKind;
    QList<Kind> kinds;
    for (int c = 0; c < headers.size(); ++c) {
        const QChar type = declared.at(c);
        const bool date = computed.contains(c) && dates.at(computed.indexOf(c));
        kinds << (type == u'D' ? Kind::Date : type == u'$' ? Kind::Money : date ? Kind::Date : Kind::Plain);
    }
    m_open = true;
    m_filling = true;
    Model->finish(kinds);
    Model->setEditable(m_live.editable);
    m_filling = false;
    if (Model->rowCount() > 0)
        MyDBGridSql->setCurrentIndex(Model->index(0, 0));
    MyDBGridSql->setStyleSheet(m_live.editable ? u"QTableView { background: white; }"_s
                                               : u"QTableView { background: rgb(247, 247, 230); }"_s);
}

void TDataOpSqlPage::showCount()
{
    if (m_open)
        BvlLbSQLCount->setText(u"データ数：　%1件"_s.arg(Model->rowCount()));
    else
        BvlLbSQLCount->clear();
}

void TDataOpSqlPage::findLiveTable(const Statement &st)
{
    // Editable only when every column is a plain column of one table of the
    // book, each shown once, and the table's key is among them: a row is then
    // found again by its key alone.
    LiveResult live;
    sqlite3_stmt *h = st.handle();
    if (st.columnCount() == 0)
        return;
    for (int c = 0; c < st.columnCount(); ++c) {
        const char *db = sqlite3_column_database_name(h, c);
        const char *table = sqlite3_column_table_name(h, c);
        const char *origin = sqlite3_column_origin_name(h, c);
        if (!db || !table || !origin || qstrcmp(db, "main") != 0)
            return;
        const QString name = QString::fromUtf8(table);
        if (!live.table.isEmpty() && live.table.compare(name, Qt::CaseInsensitive) != 0)
            return;
        live.table = name;
        const QString column = QString::fromUtf8(origin);
        if (live.columns.contains(column, Qt::CaseInsensitive))
            return;
        live.columns << column;
    }
    QStringList keys;
    QHash<QString, QString> declared;
    // Columns: cid, name, type, notnull, default, pk (its place in the key).
    QMap<int, QString> keyOrder;
    Statement info(book(), u"PRAGMA table_info(%1)"_s.arg(quoted(live.table)));
    while (info.next()) {
        declared.insert(info.textValue(1).toUpper(), info.textValue(2));
        if (info.intValue(5) > 0)
            keyOrder.insert(int(info.intValue(5)), info.textValue(1));
    }
    keys = keyOrder.values();
    if (keys.isEmpty())
        return;
    for (const QString &key : std::as_const(keys)) {
        int c = 0;
        while (c < live.columns.size() && live.columns.at(c).compare(key, Qt::CaseInsensitive) != 0)
            ++c;
        if (c == live.columns.size())
            return;
        live.keyColumns << c;
    }
    for (const QString &column : std::as_const(live.columns)) {
        int size = 0;
        live.types << LocalSql::typeLetter(declared.value(column.toUpper()), &size);
        live.sizes << size;
    }
    live.editable = true;
    m_live = live;
}

namespace {

// The value a typed text stands for in a column of type letter; refusal is
// set when it stands for none.
QVariant typedValue(const QString &typed, QChar type, int size, QString &refusal)
{
    const QString text = typed.trimmed();
    switch (type.unicode()) {
    case u'S':
    case u'I': {
        if (text.isEmpty())
            return QVariant();
        bool ok = false;
        const qlonglong v = QString(text).remove(u',').toLongLong(&ok);
        if (!ok)
            refusal = u"整数を入力してください。"_s;
        return v;
    }
    case u'N':
    case u'$': {
        if (text.isEmpty())
            return QVariant();
        bool ok = false;
        const double v = QString(text).remove(u',').toDouble(&ok);
        if (!ok)
            refusal = u"数値を入力してください。"_s;
        return v;
    }
    case u'L':
        if (text.isEmpty())
            return QVariant();
        if (text == u"1" || text.compare(u"True"_s, Qt::CaseInsensitive) == 0)
            return 1;
        if (text == u"0" || text.compare(u"False"_s, Qt::CaseInsensitive) == 0)
            return 0;
        refusal = u"1 (True) か 0 (False) を入力してください。"_s;
        return QVariant();
    case u'D': {
        if (text.isEmpty())
            return QVariant();
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (!d.isValid())
            refusal = u"日付は 2024-01-31 の形で入力してください。"_s;
        return d.toString(Qt::ISODate);
    }
    default:
        if (size > 0 && NameLength(typed) > size)
            refusal = u"%1 文字までです。"_s.arg(size);
        return typed;
    }
}

} // namespace

void TDataOpSqlPage::beginEdit(int row)
{
    m_editRow = row;
    m_pending = Model->rowValues(row);
    m_pendingTexts.clear();
    MyDBNavigator2->updateButtons();
}

QString TDataOpSqlPage::keyCondition() const
{
    QStringList where;
    for (int k : std::as_const(m_live.keyColumns))
        where << quoted(m_live.columns.at(k)) + u" = ?"_s;
    return where.join(u" AND "_s);
}

bool TDataOpSqlPage::readRow(const QVariantList &rowValues, QStringList &texts, QVariantList &values) const
{
    QStringList columns;
    for (const QString &column : m_live.columns)
        columns << quoted(column);
    Statement st(book(), u"SELECT %1 FROM %2 WHERE %3"_s.arg(columns.join(u", "_s), quoted(m_live.table),
                                                              keyCondition()));
    for (int i = 0; i < m_live.keyColumns.size(); ++i)
        st.bind(i + 1, rowValues.at(m_live.keyColumns.at(i)));
    if (!st.next())
        return false;
    texts.clear();
    values.clear();
    for (int c = 0; c < m_live.columns.size(); ++c) {
        texts << st.textValue(c);
        values << st.value(c);
    }
    return true;
}

int TDataOpSqlPage::rowsCount() const
{
    return Model->rowCount();
}

int TDataOpSqlPage::rowsCurrent() const
{
    const QModelIndex current = MyDBGridSql->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TDataOpSqlPage::rowsSetCurrent(int row)
{
    const int column = qMax(0, MyDBGridSql->currentIndex().column());
    MyDBGridSql->setCurrentIndex(Model->index(row, column));
}

void TDataOpSqlPage::cellEdited(int row, int column, const QString &text)
{
    if (m_filling || !m_live.editable || row >= Model->rowCount() || column >= m_live.columns.size())
        return;
    // An editor left without a change (Tab through a line, a click away)
    // hands its text back: that is no edit, and a line nobody changed is not
    // written.
    const QStringList texts = Model->rowTexts(row);
    // A line that cannot be read (the book closed under an open editor) is
    // not edited.
    if (texts.size() <= column)
        return;
    const QString shown =
        m_editRow == row && m_pendingTexts.contains(column) ? m_pendingTexts.value(column) : texts.at(column);
    if (text == shown)
        return;
    QString refusal;
    const QVariant value = typedValue(text, m_live.types.value(column), m_live.sizes.value(column), refusal);
    if (!refusal.isEmpty()) {
        // Put back; a line not being edited does not start its edit. An
        // editor keeps the text to correct.
        MyDBGridSql->refuseTyped(
            [&] { MessageDlg(m_live.columns.at(column) + u": "_s + refusal, MsgDlgType::Warning, mbOK); });
        if (m_editRow == row)
            Model->setTyped(row, m_pendingTexts);
        return;
    }
    if (m_editRow != row) {
        if (m_editRow >= 0)
            PostRow();
        beginEdit(row);
    }
    m_pending[column] = value;
    m_pendingTexts.insert(column, text);
    Model->setTyped(row, m_pendingTexts);
}

bool TDataOpSqlPage::rowsEditing() const
{
    return Editing() || MyDBGridSql->editorOpen();
}

bool TDataOpSqlPage::PostRow()
{
    // The cell being typed is part of the line; its refusal keeps the line
    // in edit, the text in its cell.
    if (!MyDBGridSql->postEditor())
        return false;
    if (m_editRow < 0)
        return true;
    const int row = m_editRow;
    const QVariantList pending = m_pending;
    const QList<int> changed = m_pendingTexts.keys();
    m_editRow = -1;
    m_pending.clear();
    m_pendingTexts.clear();
    bool written = changed.isEmpty();
    bool missing = false;
    if (!written) {
        QStringList sets;
        for (int c : changed)
            sets << quoted(m_live.columns.at(c)) + u" = ?"_s;
        written = writeInTransaction(u"データを書き込めませんでした。データは変更されていません。"_s, [&] {
            Statement st(book(), u"UPDATE %1 SET %2 WHERE %3"_s.arg(quoted(m_live.table), sets.join(u", "_s),
                                                                      keyCondition()));
            int p = 1;
            for (int c : changed)
                st.bind(p++, pending.at(c));
            const QVariantList stored = Model->rowValues(row);
            for (int k : std::as_const(m_live.keyColumns))
                st.bind(p++, stored.at(k));
            st.exec();
            QStringList texts;
            QVariantList values;
            if (book().changes() != 1 || !readRow(pending, texts, values)) {
                missing = true;
                return false;
            }
            return afterConfirmed([this, row, values] { Model->replaceRow(row, values); });
        });
    }
    // Written or not, the line shows what the book holds.
    Model->clearTyped();
    // Told once the transaction is rolled back, not while it holds the book.
    if (missing) {
        rowNotFound(row);
        return false;
    }
    MyDBNavigator2->updateButtons();
    return written;
}

bool TDataOpSqlPage::writeInTransaction(const QString &failure, const std::function<bool()> &write)
{
    // A line written from the grid is a statement like a typed one: the
    // journal's rules hold, the first write of the run takes the backup, and
    // nothing is the book's before the user says so.
    if (const QString why = categoryRulesRefusal({m_live.table}); !why.isEmpty()) {
        MessageDlg(why + kUnchanged, MsgDlgType::Warning, mbOK);
        return false;
    }
    bool backedUpNow = false;
    if (!backUpBeforeFirstWrite(backedUpNow))
        return false;
    m_backedUpNow = backedUpNow;
    std::optional<TJournalWriteRules> rules;
    try {
        rules.emplace(m_book, book());
        Transaction tr(book(), Database::TransactionMode::Immediate);
        if (!write())
            return false;
        tr.commit();
    } catch (const EDatabaseError &e) {
        if (rules)
            showWriteFailure(failure, e, *rules);
        else
            TFormDataOperation::ShowEngineError(failure, e);
        return false;
    }
    m_book.noteChange();
    return true;
}

bool TDataOpSqlPage::afterConfirmed(const std::function<void()> &shown)
{
    if (!confirmChange(1, {}, std::exchange(m_backedUpNow, false)))
        return false;
    shown();
    return true;
}

void TDataOpSqlPage::CancelRow()
{
    // An open cell editor is closed without handing its text on.
    DropOpenEditor(MyDBGridSql);
    if (m_editRow >= 0) {
        m_editRow = -1;
        m_pending.clear();
        m_pendingTexts.clear();
        Model->clearTyped();
    }
    MyDBNavigator2->updateButtons();
}

void TDataOpSqlPage::EditRow()
{
    const int row = rowsCurrent();
    if (!m_live.editable || row < 0)
        return;
    if (m_editRow != row) {
        if (m_editRow >= 0)
            PostRow();
        beginEdit(row);
    }
    MyDBGridSql->setFocus();
    MyDBGridSql->edit(MyDBGridSql->currentIndex());
}

bool TDataOpSqlPage::DeleteRow()
{
    const int row = rowsCurrent();
    if (!m_live.editable || row < 0)
        return false;
    // A line being edited is given up, not written, before it goes.
    CancelRow();
    bool missing = false;
    const bool deleted = writeInTransaction(u"データを削除できませんでした。データは変更されていません。"_s, [&] {
        Statement st(book(), u"DELETE FROM %1 WHERE %2"_s.arg(quoted(m_live.table), keyCondition()));
        const QVariantList stored = Model->rowValues(row);
        for (int i = 0; i < m_live.keyColumns.size(); ++i)
            st.bind(i + 1, stored.at(m_live.keyColumns.at(i)));
        st.exec();
        missing = book().changes() != 1;
        return !missing && afterConfirmed([] {});
    });
    if (missing) {
        rowNotFound(row);
        return false;
    }
    if (deleted)
        dropRow(row);
    return deleted;
}

void TDataOpSqlPage::dropRow(int row)
{
    const int column = qMax(0, MyDBGridSql->currentIndex().column());
    m_filling = true;
    try {
        Model->dropRow(row);
    } catch (const EDatabaseError &e) {
        TFormDataOperation::ShowEngineError(u"結果セットを更新できませんでした。"_s, e);
    }
    m_filling = false;
    // The line after it becomes the current one (the one before at the end).
    if (Model->rowCount() > 0)
        MyDBGridSql->setCurrentIndex(Model->index(qMin(row, Model->rowCount() - 1), column));
    BvlLbSQLCount->setText(u"データ数：　%1件"_s.arg(Model->rowCount()));
    MyDBNavigator2->updateButtons();
}

void TDataOpSqlPage::rowNotFound(int row)
{
    // Another statement changed its key or deleted it: the grid follows the
    // book and no longer shows it.
    MessageDlg(u"この行は見つかりませんでした。ほかの操作で変更または削除された可能性があります。\r"
               "データは変更されていません。"_s,
               MsgDlgType::Warning, mbOK);
    dropRow(row);
}

void TDataOpSqlPage::runEditCommand(EditCommand command)
{
    // A result cell's editor when it has the focus (a click on the bar leaves
    // the focus where it was); otherwise the memo, which also takes the focus
    // when a button had it, so that what the command did is seen.
    QWidget *focused = window()->focusWidget();
    auto *line = focused && isAncestorOf(focused) ? qobject_cast<QLineEdit *>(focused) : nullptr;
    if (line) {
        switch (command) {
        case EditCommand::Cut: line->cut(); break;
        case EditCommand::Copy: line->copy(); break;
        case EditCommand::Paste: line->paste(); break;
        case EditCommand::SelectAll: line->selectAll(); break;
        case EditCommand::Undo: line->undo(); break;
        case EditCommand::Delete:
            if (line->hasSelectedText())
                line->insert(QString());
            break;
        }
        return;
    }
    MemoSQL->setFocus();
    switch (command) {
    case EditCommand::Cut: MemoSQL->cut(); break;
    case EditCommand::Copy: MemoSQL->copy(); break;
    case EditCommand::Paste: PasteInto(MemoSQL); break;
    case EditCommand::SelectAll: MemoSQL->selectAll(); break;
    case EditCommand::Undo: MemoSQL->undo(); break;
    case EditCommand::Delete: MemoSQL->textCursor().removeSelectedText(); break;
    }
}

void TDataOpSqlPage::SpeedButton1Click()
{
    const bool down = SpeedButton1->isChecked();
    CmbBoxTblList->setVisible(down);
    if (!down || !m_book.data)
        return;
    CmbBoxTblList->clear();
    for (Table *t : m_book.data->tables()) {
        const QString name = t->name();
        if (name == u"HimokuTbl2" || name == u"HinmeiMstTbl2" || name == u"ShopMstTbl2" || name == u"PersonTbl2")
            continue;
        CmbBoxTblList->addItem(t->tableName());
    }
    CmbBoxTblList->setCurrentIndex(-1);
}

void TDataOpSqlPage::CmbBoxTblListChange(int index)
{
    if (index < 0)
        return;
    MemoSQL->setPlainText(u"SELECT *\nFROM \""_s + CmbBoxTblList->itemText(index) + u"\""_s);
    RunWithResult();
}
