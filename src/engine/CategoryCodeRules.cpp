/*
 * Holds the table of places a category's code is used, and builds from it the book's SQLite
 * triggers, their refusal texts and a search for rows whose code names no category.
 * CategoryCodeRuleStatements walks CategoryCodeUses in order. It writes the cascade on a code
 * change, the delete guard, the two guards against taking an existing code, and then an insert
 * guard and an update guard for each use. Trigger names are taken by position from
 * JournalRuleNames::categoryCodeTriggers. StrandedCategoryCodes applies the guards' test to rows
 * already in the book, and StrandedCategoryCodesMessage wraps the first twenty it finds in text
 * for the user.
 */
#include "engine/CategoryCodeRules.h"

#include <limits>

#include "engine/BookRuleSql.h"
#include "platform/db/Database.h"
#include "platform/db/JournalRuleNames.h"

using namespace Qt::StringLiterals;

const QList<TCategoryCodeUse> &CategoryCodeUses()
{
    // Each entry gives the table, its code columns, whether a use blocks deletion, the rows' name
    // for the user and the columns that identify a row. Only Yosan has keepsCategory false, so
    // budgets are the only rows deleted with their category. Each entry adds two triggers, so the
    // names list has to hold two more names for each entry added.
    static const QList<TCategoryCodeUse> uses = {
        {u"Master"_s, {u"KARICODE"_s, u"KASICODE"_s}, true, u"明細"_s, {u"DATANO"_s, u"RECDATE"_s}},
        {u"ReserveList"_s, {u"KARICODE"_s, u"KASICODE"_s}, true, u"予約カード"_s, {u"DATANO"_s, u"NAME"_s}},
        {u"Yosan"_s, {u"HIMOKUCODE"_s}, false, u"予算"_s, {u"DATANO"_s, u"RECDATE"_s}},
        {u"HinmeiList"_s, {u"HIMOKUCODE"_s}, true, u"品名の一覧"_s, {u"DATANO"_s}},
        {u"ShopList"_s, {u"HIMOKUCODE"_s}, true, u"店名の一覧"_s, {u"DATANO"_s}},
        {u"SimebiList"_s, {u"CODE"_s}, true, u"締め日の履歴"_s, {u"DATANO"_s, u"STARTDATE"_s}},
    };
    return uses;
}

QString CategoryInUseMessage()
{
    return u"明細・予約カード・品名や店名の一覧・締め日の履歴のどれかに使われている費目・口座は削除できません。\r"
           "使わなくなった費目・口座は「表示する」のチェックをはずして非表示にしてください。"_s;
}

QString CategoryCodeTakenMessage()
{
    return u"費目・口座のコード（CODE）を、ほかの費目・口座が使っているコードには変えられません。\r"
           "使われていないコードにしてください。"_s;
}

QString CategoryCodeHeldMessage()
{
    return u"この家計簿にすでにあるコード（CODE）の費目・口座は追加できません。"
           "同じコードの費目・口座を置き換えることもできません。\r"
           "使われていないコードにするか、いまある費目・口座を UPDATE で変更してください。"_s;
}

QString MissingCategoryMessage(const TCategoryCodeUse &use)
{
    return u"%1の費目・口座のコード（%2）に、この家計簿にない費目・口座のコードは入れられません。\r"
           "費目・口座の一覧にあるコードにしてください。"_s.arg(use.rows, use.columns.join(u"、"_s));
}

QStringList CategoryCodeRuleMessages()
{
    // The three Himoku refusals come first, then one per use in CategoryCodeUses order.
    QStringList messages = {CategoryInUseMessage(), CategoryCodeTakenMessage(), CategoryCodeHeldMessage()};
    for (const TCategoryCodeUse &use : CategoryCodeUses())
        messages << MissingCategoryMessage(use);
    return messages;
}

namespace {

// NEW's code in `column` names no category of the book. Only a whole number
// from 1 up to what the pages read is looked up: no code (0, empty) is none,
// and any other value is the column's own rules' to refuse.
QString namesNoCategory(const QString &column)
{
    // typeof = 'integer' lets NULL, text and real values through, so only whole numbers from 1 to
    // 32767 are looked up in Himoku. For example, 0 or NULL passes, and 157 is refused when no
    // category has CODE 157.
    return u"(typeof(NEW.\"%1\") = 'integer' AND NEW.\"%1\" BETWEEN 1 AND %2 AND "
           "NOT EXISTS (SELECT 1 FROM \"Himoku\" WHERE CODE = NEW.\"%1\"))"_s.arg(column)
        .arg(std::numeric_limits<qint16>::max());
}

} // namespace

QStringList CategoryCodeRuleStatements()
{
    // Names are read by index: 0 to 3 for the Himoku triggers, then two per use starting at 4.
    const QStringList &names = JournalRuleNames::categoryCodeTriggers();
    QString moves, goes;
    QStringList used;
    for (const TCategoryCodeUse &use : CategoryCodeUses()) {
        QStringList any;
        for (const QString &column : use.columns) {
            // These UPDATEs run in the AFTER trigger, once the Himoku row already holds the new
            // code. That way each use's own update guard finds the new code in Himoku and lets the
            // move through.
            moves += u"UPDATE \"%1\" SET \"%2\" = NEW.CODE WHERE \"%2\" = OLD.CODE; "_s.arg(use.table, column);
            any << u"\"%1\" = OLD.CODE"_s.arg(column);
        }
        // A use that keeps its category adds an EXISTS test to the delete refusal. Any other use
        // gets a DELETE that runs in the same BEFORE DELETE trigger, after the refusal has passed.
        if (use.keepsCategory)
            used << u"EXISTS (SELECT 1 FROM \"%1\" WHERE %2)"_s.arg(use.table, any.join(u" OR "_s));
        else
            goes += u"DELETE FROM \"%1\" WHERE %2; "_s.arg(use.table, any.join(u" OR "_s));
    }
    // The accounts other categories name (their counterpart and their other
    // account) are the category's too.
    for (const char *column : {"AITECODE", "OTHERCODE"})
        moves += u"UPDATE \"Himoku\" SET \"%1\" = NEW.CODE WHERE \"%1\" = OLD.CODE; "_s.arg(QLatin1String(column));
    // A category already under the new code is still there when a BEFORE
    // rule looks: the REPLACE that would delete it comes after.
    const QString taken = u"EXISTS (SELECT 1 FROM \"Himoku\" WHERE CODE = NEW.CODE)"_s;
    // IS NOT treats NULL as a value, so a change to or from NULL counts as a change, while setting
    // the same code again fires nothing.
    QStringList statements = {
        u"CREATE TRIGGER %1 AFTER UPDATE OF CODE ON \"Himoku\" WHEN NEW.CODE IS NOT OLD.CODE BEGIN %2END"_s.arg(
            names.at(0), moves),
        u"CREATE TRIGGER %1 BEFORE DELETE ON \"Himoku\" BEGIN %2 %3END"_s.arg(
            names.at(1), BookRuleSql::refusalWhen(used.join(u" OR "_s), CategoryInUseMessage()), goes),
        u"CREATE TRIGGER %1 BEFORE UPDATE OF CODE ON \"Himoku\" WHEN NEW.CODE IS NOT OLD.CODE BEGIN %2 END"_s.arg(
            names.at(2), BookRuleSql::refusalWhen(taken, CategoryCodeTakenMessage())),
        u"CREATE TRIGGER %1 BEFORE INSERT ON \"Himoku\" BEGIN %2 END"_s.arg(
            names.at(3), BookRuleSql::refusalWhen(taken, CategoryCodeHeldMessage())),
    };
    // The per-use triggers take their names from index 4 on, after the four Himoku triggers.
    int n = 4;
    for (const TCategoryCodeUse &use : CategoryCodeUses()) {
        QStringList inserted, updated;
        for (const QString &column : use.columns) {
            inserted << namesNoCategory(column);
            // An update is checked only for columns it sets to a different value. Editing other
            // fields of a row that already holds a stranded code is therefore not refused.
            updated << u"(NEW.\"%1\" IS NOT OLD.\"%1\" AND %2)"_s.arg(column, namesNoCategory(column));
        }
        const QString why = MissingCategoryMessage(use);
        statements << u"CREATE TRIGGER %1 BEFORE INSERT ON \"%2\" BEGIN %3 END"_s.arg(
            names.at(n), use.table, BookRuleSql::refusalWhen(inserted.join(u" OR "_s), why));
        // UPDATE OF lists the use's code columns, so the trigger fires only for updates that name
        // one of them.
        statements << u"CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON \"%3\" BEGIN %4 END"_s.arg(
            names.at(n + 1), use.columns.join(u", "_s), use.table, BookRuleSql::refusalWhen(updated.join(u" OR "_s), why));
        n += 2;
    }
    return statements;
}

bool HoldsCategoryCodes(const QString &table)
{
    // Matched case-insensitively, as SQLite's table names are.
    if (table.compare(u"Himoku"_s, Qt::CaseInsensitive) == 0)
        return true;
    for (const TCategoryCodeUse &use : CategoryCodeUses())
        if (use.table.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString CategoryRulesAwayMessage()
{
    return u"この家計簿の決まり（トリガー）の一部が、ほかのプログラムに外されています。決まりのないまま費目・口座や、"
           "そのコードを使う明細・予算・予約カード・一覧を変えると、データが費目・口座から外れるおそれがあるため、"
           "実行しませんでした。\r"
           "このプログラムを終了してもう一度起動すると、家計簿を開くときに決まりが元に戻ります。"_s;
}

// Every stranded row is counted into *total, but only the first `most` descriptions are kept. A
// use whose table the book lacks is skipped rather than queried.
QStringList StrandedCategoryCodes(Database &db, int most, int *total)
{
    QStringList found;
    int all = 0;
    for (const TCategoryCodeUse &use : CategoryCodeUses()) {
        if (!db.tableExists(use.table))
            continue;
        for (const QString &column : use.columns) {
            // The triggers' test without the upper bound: any positive whole number absent from
            // Himoku's codes.
            const QString where = u"typeof(\"%1\") = 'integer' AND \"%1\" > 0 AND \"%1\" NOT IN (SELECT CODE FROM "
                                  "\"Himoku\")"_s.arg(column);
            QStringList shown;
            for (const QString &by : use.shownBy)
                shown << u"\"%1\""_s.arg(by);
            // ORDER BY 2 sorts by the first shownBy column, the row's number.
            Statement st(db, u"SELECT \"%1\", %2 FROM \"%3\" WHERE %4 ORDER BY 2"_s.arg(column, shown.join(u", "_s),
                                                                                    use.table, where));
            while (st.next()) {
                ++all;
                // Counting goes on past the limit so that the total stays exact.
                if (found.size() >= most)
                    continue;
                // The text is built from the rows' name, then the first identifying column and its
                // value, then the second in brackets when there is one, then the column and its
                // code.
                QString row = use.rows + u' ' + use.shownBy.first() + u' ' + st.textValue(1);
                if (use.shownBy.size() > 1)
                    row += u"（%1 %2）"_s.arg(use.shownBy.at(1), st.textValue(2));
                found << row + u" の %1 %2"_s.arg(column, st.textValue(0));
            }
        }
    }
    if (total)
        *total = all;
    return found;
}

QString StrandedCategoryCodesMessage(Database &db)
{
    constexpr int shown = 20;
    int total = 0;
    const QStringList found = StrandedCategoryCodes(db, shown, &total);
    if (found.isEmpty())
        return QString();
    QString text = u"この家計簿には、費目・口座の一覧にないコードを使っているデータが %1 件あります。"
                   "家計簿の決まり（トリガー）がなかった間に、以前の版やほかのプログラムが書き込んだものです。\r\r"_s.arg(total) +
                   found.join(u'\r');
    // For example, 35 found with 20 shown adds a line for the other 15.
    if (total > found.size())
        text += u"\rほか %1 件"_s.arg(total - found.size());
    return text + u"\r\rこれらのデータは集計や残高に正しく数えられません。データ管理の「データを一括修正」の「SQL」で、"
                  "一覧にある費目・口座のコードに変えるか（例：UPDATE Master SET KARICODE = 107 WHERE KARICODE = 157）、"
                  "そのコードの費目・口座を作り直してください。"_s;
}
