#include "platform/db/UserSqlGuard.h"

#include <sqlcipher/sqlite3.h>

#include <QSet>

#include "platform/db/Database.h"
#include "platform/db/JournalRuleNames.h"
#include "platform/db/KeptTotalsNames.h"
#include "platform/db/LocalSql.h"

using namespace Qt::StringLiterals;

namespace {

bool isBookTable(const QString &name)
{
    return LocalSql::bookTables().contains(name, Qt::CaseInsensitive);
}

bool isSchemaTable(const QString &name)
{
    static const QSet<QString> schema = {u"sqlite_master"_s, u"sqlite_schema"_s, u"sqlite_temp_master"_s,
                                         u"sqlite_temp_schema"_s};
    return schema.contains(name.toLower());
}

// The pragmas that only read the book's layout or check it. Their argument
// is a table or index name (or a number of rows for the checks), never a
// setting.
bool readOnlyPragma(const QString &name)
{
    static const QSet<QString> allowed = {u"table_info"_s,       u"table_xinfo"_s,  u"table_list"_s,
                                          u"index_list"_s,       u"index_info"_s,   u"index_xinfo"_s,
                                          u"foreign_key_list"_s, u"integrity_check"_s, u"quick_check"_s};
    return allowed.contains(name.toLower());
}

// Functions that reach files or the key: the engine has them, the page has
// no use for them.
bool refusedFunction(const QString &name)
{
    static const QSet<QString> refused = {u"load_extension"_s, u"sqlcipher_export"_s, u"fts3_tokenizer"_s,
                                          u"readfile"_s,       u"writefile"_s,        u"edit"_s};
    return refused.contains(name.toLower());
}

const QString kNotHere = u"このページでは開いている家計簿のデータだけを操作できます。"_s;

} // namespace

UserSqlGuard::UserSqlGuard(Database &db) : m_db(db)
{
    m_db.setAuthorizer([this](int action, const QString &first, const QString &second, const QString &database,
                              const QString &inner) { return decide(action, first, second, database, inner); });
}

UserSqlGuard::~UserSqlGuard()
{
    m_db.setAuthorizer({});
}

QString UserSqlGuard::resultDatabaseName()
{
    return u"pz_result"_s;
}

int UserSqlGuard::refuse(const QString &why)
{
    // The first reason is the one the user reads; the engine may ask on.
    if (m_refusal.isEmpty())
        m_refusal = why;
    return SQLITE_DENY;
}

void UserSqlGuard::note(const QString &change)
{
    if (!m_changes.contains(change))
        m_changes << change;
}

int UserSqlGuard::guardProgramObjects(int action, const QString &name)
{
    switch (action) {
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
        if (name.startsWith(u"pz_"_s, Qt::CaseInsensitive))
            return refuse(u"「%1」はこのプログラムが使うもので、削除できません。"_s.arg(name));
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

int UserSqlGuard::decide(int action, const QString &first, const QString &second, const QString &database,
                         const QString &inner)
{
    if (database.compare(resultDatabaseName(), Qt::CaseInsensitive) == 0)
        return refuse(kNotHere);
    if (const int rc = guardProgramObjects(action, first); rc != SQLITE_OK)
        return rc;
    if (const int kept = decideKeptTotals(action, first, second, inner); kept != SQLITE_OK)
        return kept;
    // The tables the statement itself writes; its triggers' writes are the
    // book's own.
    if ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && inner.isEmpty() &&
        !isSchemaTable(first) && !m_written.contains(first, Qt::CaseInsensitive))
        m_written << first;
    switch (action) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_ALTER_TABLE:
        m_schemaChange = true;
        break;
    default:
        break;
    }
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return refuse(kNotHere + u"\rほかのデータベースファイルを開く文（ATTACH、DETACH）は実行できません。"_s);
    case SQLITE_PRAGMA:
        if (readOnlyPragma(first))
            return SQLITE_OK;
        return refuse(u"PRAGMA %1 は実行できません。\rこのページで実行できる PRAGMA は、テーブルの構成を読むもの"
                      "（table_info、index_list など）だけです。"_s
                          .arg(first));
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return refuse(u"BEGIN、COMMIT、ROLLBACK、SAVEPOINT は実行できません。\r"
                      "変更を確定するかどうかは、実行のあとでこのページが尋ねます。"_s);
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
        return refuse(u"トリガーは作成できません。\rトリガーは家計簿を保存するたびに、知らないうちにデータを"
                      "変えてしまいます。"_s);
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW:
        return refuse(u"ビューは作成できません。\rこのプログラムの知らないビューが家計簿に残ると、"
                      "家計簿を正しく扱えなくなります。"_s);
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
        if (action == SQLITE_DROP_TABLE && isBookTable(first))
            return refuse(u"家計簿のテーブル「%1」は削除できません。\rこのテーブルがないと家計簿を開けなくなります。"_s
                              .arg(first));
        note(u"テーブル「%1」を削除します。"_s.arg(first));
        return SQLITE_OK;
    case SQLITE_ALTER_TABLE:
        // The first argument is the database, the second the table.
        if (isBookTable(second))
            return refuse(u"家計簿のテーブル「%1」の名前や構成は変更できません。\r"
                          "このプログラムはテーブルを決まった名前と列で読み書きします。"_s
                              .arg(second));
        note(u"テーブル「%1」を変更します。"_s.arg(second));
        return SQLITE_OK;
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
        note(u"テーブル「%1」を作成します。"_s.arg(first));
        return SQLITE_OK;
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
        note(u"インデックス「%1」を作成します。"_s.arg(first));
        return SQLITE_OK;
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
        note(u"インデックス「%1」を削除します。"_s.arg(first));
        return SQLITE_OK;
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
        note(u"トリガー「%1」を削除します。"_s.arg(first));
        return SQLITE_OK;
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
        note(u"ビュー「%1」を削除します。"_s.arg(first));
        return SQLITE_OK;
    case SQLITE_UPDATE:
        // The engine itself writes the schema table for CREATE, DROP and
        // ALTER, after it has named that action; a statement that sets a
        // column of it on its own is the user's, and can only break the book.
        if (isSchemaTable(first) && !m_schemaChange)
            return refuse(u"データベースの構成表（%1）は変更できません。"_s.arg(first));
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        if (refusedFunction(second))
            return refuse(kNotHere + u"\r関数 %1 は使えません。"_s.arg(second));
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

int UserSqlGuard::decideKeptTotals(int action, const QString &first, const QString &second, const QString &inner)
{
    // The kept totals follow the journal through their triggers: a statement
    // that wrote the table itself, or took a trigger away, would leave every
    // balance and annual figure wrong without a word. Their own triggers
    // write the table on behalf of the user's statement; nothing else may.
    const QString table = KeptTotalsNames::isTable(first) ? first : KeptTotalsNames::table();
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (KeptTotalsNames::isTable(first) && !KeptTotalsNames::isTrigger(inner))
            return refuse(u"集計用の表「%1」には書き込めません。\rこの表は、明細が変わるたびにプログラムが"
                          "自動で書き直します。"_s
                              .arg(table));
        return SQLITE_OK;
    case SQLITE_CREATE_TABLE:
    case SQLITE_DROP_TABLE:
        if (KeptTotalsNames::isTable(first))
            return refuse(u"集計用の表「%1」は作成も削除もできません。\rこの表はプログラムが管理しています。"_s.arg(table));
        return SQLITE_OK;
    case SQLITE_ALTER_TABLE:
        // The first argument is the database, the second the table.
        if (KeptTotalsNames::isTable(second))
            return refuse(u"集計用の表「%1」の名前や構成は変更できません。\rこの表はプログラムが管理しています。"_s
                              .arg(second));
        return SQLITE_OK;
    case SQLITE_DROP_TRIGGER:
        if (KeptTotalsNames::isTrigger(first))
            return refuse(u"トリガー「%1」は削除できません。\rこのトリガーは明細の変更を集計用の表「%2」に"
                          "書き写しています。"_s
                              .arg(first, KeptTotalsNames::table()));
        if (JournalRuleNames::isTrigger(first))
            return refuse(u"トリガー「%1」は削除できません。\rこのトリガーは、どこから書き込まれる明細にも、"
                          "日付・金額・費目の決まりを守らせています。"_s
                              .arg(first));
        return SQLITE_OK;
    case SQLITE_DROP_INDEX:
        if (KeptTotalsNames::isIndex(first))
            return refuse(u"インデックス「%1」は削除できません。\rこのインデックスは集計用の表「%2」の一部です。"_s
                              .arg(first, KeptTotalsNames::logTable()));
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}
