#include "engine/NameRules.h"

#include <limits>

#include "engine/BookRuleSql.h"
#include "platform/db/JournalRuleNames.h"

using namespace Qt::StringLiterals;

namespace {

struct TCodeRule
{
    QStringView table;
    QStringView word;
    qint64 lowest;
    qint64 highest;
};

// The codes of the tables of names: a category's is read into 16 bits by
// every page, the others' into 32; the tables of items, shops and persons
// have a row 0 for "none". A scheduled card has no code of its own.
const QList<TCodeRule> &codeRules()
{
    static const QList<TCodeRule> rules = {
        {u"Himoku", u"費目・口座", 1, std::numeric_limits<qint16>::max()},
        {u"HinmeiMast", u"品名", 0, std::numeric_limits<int>::max()},
        {u"ShopMast", u"店名", 0, std::numeric_limits<int>::max()},
        {u"Person", u"使用者", 0, std::numeric_limits<int>::max()},
    };
    return rules;
}

const TCodeRule *codeRuleOf(QStringView table)
{
    for (const TCodeRule &rule : codeRules())
        if (rule.table == table)
            return &rule;
    return nullptr;
}

QString codeMessage(const TCodeRule &rule)
{
    return u"%1のコード（CODE）は %2 から %3 までの整数にしてください。"_s.arg(rule.word.toString())
        .arg(rule.lowest)
        .arg(rule.highest);
}

// The checks of the row NEW of a table of names; with `update`, each only
// where the write changes what it looks at.
QString checksOf(const TNameRule &name, const TCodeRule *code, bool update)
{
    QString checks;
    if (code) {
        const QString fails =
            u"NOT (typeof(NEW.CODE) = 'integer' AND NEW.CODE BETWEEN %1 AND %2)"_s.arg(code->lowest).arg(code->highest);
        checks +=
            BookRuleSql::refusalWhen(update ? u"NEW.CODE IS NOT OLD.CODE AND "_s + fails : fails, codeMessage(*code));
    }
    const QString tooLong = u"length(NEW.NAME) > %1"_s.arg(name.length);
    checks += BookRuleSql::refusalWhen(update ? u"NEW.NAME IS NOT OLD.NAME AND "_s + tooLong : tooLong,
                                       NameTooLongMessage(name.kind));
    return checks;
}

} // namespace

const QList<TNameRule> &NameRules()
{
    static const QList<TNameRule> rules = {
        {TNameKind::Category, u"Himoku", u"費目・口座名", kCategoryNameLength},
        {TNameKind::Item, u"HinmeiMast", u"品名", kItemNameLength},
        {TNameKind::Shop, u"ShopMast", u"店名", kShopNameLength},
        {TNameKind::Person, u"Person", u"使用者名", kPersonNameLength},
        {TNameKind::Card, u"ReserveList", u"予約カード名", kCardNameLength},
        // A day's name is kept with the day and with the rule that makes it.
        {TNameKind::Holiday, u"DateList", u"休日の名称", kHolidayNameLength},
        {TNameKind::Holiday, u"DateMast", u"休日の名称", kHolidayNameLength},
    };
    return rules;
}

const TNameRule &NameRule(TNameKind kind)
{
    for (const TNameRule &rule : NameRules())
        if (rule.kind == kind)
            return rule;
    return NameRules().first();
}

int NameLength(const QString &name)
{
    int length = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // The second half of a pair makes no character of its own.
        if (name.at(i).isLowSurrogate() && i > 0 && name.at(i - 1).isHighSurrogate())
            continue;
        ++length;
    }
    return length;
}

QString CutName(TNameKind kind, const QString &name)
{
    const int length = NameRule(kind).length;
    int characters = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.at(i).isLowSurrogate() && i > 0 && name.at(i - 1).isHighSurrogate())
            continue;
        if (++characters > length)
            return name.left(i);
    }
    return name;
}

QString NameTooLongMessage(TNameKind kind)
{
    const TNameRule &rule = NameRule(kind);
    return u"%1は %2 文字までです。"_s.arg(rule.word.toString()).arg(rule.length);
}

QString CutNamesList(TNameKind kind, const QStringList &wholeNames)
{
    QStringList lines;
    for (const QString &whole : wholeNames)
        lines << u"　%1「%2」→「%3」"_s.arg(NameRule(kind).word.toString(), whole, CutName(kind, whole));
    return lines.join(u'\r');
}

QStringList NameTableRuleStatements()
{
    const QStringList &names = JournalRuleNames::nameTableTriggers();
    QStringList statements;
    int n = 0;
    for (const TNameRule &rule : NameRules()) {
        const QString table = rule.table.toString();
        const TCodeRule *code = codeRuleOf(rule.table);
        statements << u"CREATE TRIGGER %1 BEFORE INSERT ON \"%2\" BEGIN %3 END"_s.arg(names.at(n), table,
                                                                                      checksOf(rule, code, false));
        statements << u"CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON \"%3\" BEGIN %4 END"_s.arg(
            names.at(n + 1), code ? u"CODE, NAME"_s : u"NAME"_s, table, checksOf(rule, code, true));
        n += 2;
    }
    return statements;
}

QStringList NameTableRuleMessages()
{
    QStringList messages;
    for (const TNameRule &rule : NameRules())
        if (!messages.contains(NameTooLongMessage(rule.kind)))
            messages << NameTooLongMessage(rule.kind);
    for (const TCodeRule &rule : codeRules())
        messages << codeMessage(rule);
    return messages;
}
