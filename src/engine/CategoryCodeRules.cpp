#include "engine/CategoryCodeRules.h"

#include "engine/BookRuleSql.h"
#include "platform/db/JournalRuleNames.h"

using namespace Qt::StringLiterals;

const QList<TCategoryCodeUse> &CategoryCodeUses()
{
    static const QList<TCategoryCodeUse> uses = {
        {u"Master"_s, {u"KARICODE"_s, u"KASICODE"_s}},      {u"ReserveList"_s, {u"KARICODE"_s, u"KASICODE"_s}},
        {u"Yosan"_s, {u"HIMOKUCODE"_s}, false},             {u"HinmeiList"_s, {u"HIMOKUCODE"_s}},
        {u"ShopList"_s, {u"HIMOKUCODE"_s}},                 {u"SimebiList"_s, {u"CODE"_s}},
    };
    return uses;
}

QString CategoryInUseMessage()
{
    return u"明細・予約カード・品名や店名の一覧・締め日の履歴のどれかに使われている費目・口座は削除できません。\r"
           "使わなくなった費目・口座は「表示する」のチェックをはずして非表示にしてください。"_s;
}

QStringList CategoryCodeRuleStatements()
{
    const QStringList &names = JournalRuleNames::categoryCodeTriggers();
    QString moves, goes;
    QStringList used;
    for (const TCategoryCodeUse &use : CategoryCodeUses()) {
        QStringList any;
        for (const QString &column : use.columns) {
            moves += u"UPDATE \"%1\" SET \"%2\" = NEW.CODE WHERE \"%2\" = OLD.CODE; "_s.arg(use.table, column);
            any << u"\"%1\" = OLD.CODE"_s.arg(column);
        }
        if (use.keepsCategory)
            used << u"EXISTS (SELECT 1 FROM \"%1\" WHERE %2)"_s.arg(use.table, any.join(u" OR "_s));
        else
            goes += u"DELETE FROM \"%1\" WHERE %2; "_s.arg(use.table, any.join(u" OR "_s));
    }
    // The accounts other categories name (their counterpart and their other
    // account) are the category's too.
    for (const char *column : {"AITECODE", "OTHERCODE"})
        moves += u"UPDATE \"Himoku\" SET \"%1\" = NEW.CODE WHERE \"%1\" = OLD.CODE; "_s.arg(QLatin1String(column));
    return {
        u"CREATE TRIGGER %1 AFTER UPDATE OF CODE ON \"Himoku\" WHEN NEW.CODE IS NOT OLD.CODE BEGIN %2END"_s.arg(
            names.at(0), moves),
        u"CREATE TRIGGER %1 BEFORE DELETE ON \"Himoku\" BEGIN %2 %3END"_s.arg(
            names.at(1), BookRuleSql::refusalWhen(used.join(u" OR "_s), CategoryInUseMessage()), goes),
    };
}
