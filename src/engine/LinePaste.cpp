#include "engine/LinePaste.h"

#include "platform/db/Currency.h"

namespace {

// The code that comes with a name column.
QString codeOfName(const QString &field)
{
    if (field == u"HinmeiName")
        return QStringLiteral("HINMEICODE");
    if (field == u"ShopName")
        return QStringLiteral("SHOPCODE");
    if (field == u"PersonName")
        return QStringLiteral("PERSONCODE");
    return QString();
}

bool isTwoColumnField(const QString &field)
{
    return field == u"AiteCode" || field == u"SelfCode" || field == u"KariGaku" || field == u"KasiGaku";
}

THimokuKind codeKind(const QVariant &code, const THimokuKindOf &kindOf)
{
    if (code.isNull() || !code.isValid())
        return THimokuKind::None;
    bool ok = false;
    const int c = code.toInt(&ok);
    return ok && kindOf ? himokuKindOf(kindOf(c)) : THimokuKind::None;
}

// An amount column holds a Currency, or nothing; a Currency has no text of
// its own to test.
bool isEmptyAmount(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    if (v.metaType() == QMetaType::fromType<Currency>())
        return false;
    return v.toString().isEmpty();
}

} // namespace

TLineClipOrigin &LineClipOrigin()
{
    static TLineClipOrigin origin;
    return origin;
}

const QStringList &LineCategoryFields()
{
    static const QStringList fields{QStringLiteral("KARICODE"), QStringLiteral("KASICODE"), QStringLiteral("AiteCode"),
                                    QStringLiteral("SelfCode")};
    return fields;
}

QStringList PastedCategoryFields(const TPasteTarget &target, const TPasteSource &source)
{
    QStringList used;
    for (const TPasteColumn &c : target.columns)
        if (c.pastable && LineCategoryFields().contains(c.field))
            used << c.field;
    if (target.layoutKind == 2) {
        if (source.layoutKind == 2) {
            used << QStringLiteral("AiteCode");
            if (target.moveMode)
                used << QStringLiteral("SelfCode");
        } else {
            const bool income = source.pageKind == TFrameKind::Income;
            used << (income ? QStringLiteral("KASICODE") : QStringLiteral("KARICODE"));
            if (target.moveMode)
                used << (income ? QStringLiteral("KARICODE") : QStringLiteral("KASICODE"));
        }
    }
    used.removeDuplicates();
    return used;
}

void FitLineToBook(QVariantHash &line, const TLineClipOrigin &origin, const TLineNameFinder &finder,
                   const QStringList &usedFields, QStringList &missingCategories, QStringList &newNames)
{
    auto note = [](QStringList &list, const QString &text) {
        if (!list.contains(text))
            list << text;
    };
    for (const QString &field : LineCategoryFields()) {
        const QVariant v = line.value(field);
        if (!v.isValid() || v.isNull() || v.toInt() <= 0)
            continue;
        const auto found = origin.categories.constFind(v.toInt());
        const QString name = found == origin.categories.constEnd() ? QString() : found->first;
        const int kind = found == origin.categories.constEnd() ? 0 : found->second;
        const int code = name.isEmpty() ? -1 : finder.category(name, kind);
        if (code > 0) {
            line.insert(field, code);
            continue;
        }
        line.insert(field, QVariant());
        // Nothing of that name here where the paste writes it: the line is
        // not pasted, and the user is told which. A field the target does
        // not take (the page's own category) does not matter.
        if (!usedFields.contains(field))
            continue;
        const QString what = himokuKindOf(kind) == THimokuKind::Account ? QStringLiteral("口座") : QStringLiteral("費目");
        note(missingCategories, what + QStringLiteral("「") + (name.isEmpty() ? v.toString() : name)
                                    + QStringLiteral("」"));
    }
    const std::pair<const char *, const char *> names[] = {{"HINMEICODE", "HinmeiName"},
                                                           {"SHOPCODE", "ShopName"},
                                                           {"PERSONCODE", "PersonName"}};
    for (const auto &[codeField, nameField] : names) {
        const QString name = line.value(QLatin1String(nameField)).toString().trimmed();
        const int code = name.isEmpty() ? 0 : finder.master(QLatin1String(codeField), name);
        line.insert(QLatin1String(codeField), code);
        if (code == -1) {
            const QString what = QLatin1String(codeField) == u"HINMEICODE" ? QStringLiteral("品名")
                                 : QLatin1String(codeField) == u"SHOPCODE" ? QStringLiteral("店名")
                                                                            : QStringLiteral("使用者");
            note(newNames, what + QStringLiteral("「") + name + QStringLiteral("」"));
        }
    }
}

QVariant TPastePlan::valueOf(const QString &field, bool *has) const
{
    for (const TPasteAssignment &a : values)
        if (a.field == field) {
            if (has)
                *has = true;
            return a.value;
        }
    if (has)
        *has = false;
    return QVariant();
}

TPastePlan PlanPastedLine(const TPasteTarget &target, const TPasteSource &source, const QVariantHash &line,
                          const THimokuKindOf &kindOf)
{
    TPastePlan plan;
    auto take = [&](const QString &field, const QVariant &value) {
        for (TPasteAssignment &a : plan.values)
            if (a.field == field) {
                a.value = value;
                return;
            }
        plan.values << TPasteAssignment{field, value};
    };
    bool taxTaken = false;
    for (const TPasteColumn &c : target.columns) {
        if (!c.pastable)
            continue;
        const QString &f = c.field;
        if (target.layoutKind == 2 && isTwoColumnField(f))
            continue; // the receipt and payment columns follow below
        bool takeIt = true;
        // The page's own category comes only from a line of the same kind; the
        // counterpart only when it can stand there: an account, or any other
        // category where the book lets categories be counterparts. An expense
        // category never becomes the account an income came into.
        auto counterpart = [&](THimokuKind kind) {
            // The page kinds and the category kinds share their numbers for income and expense.
            return kind == THimokuKind::Account || (target.categoryCounterpart && numberOf(kind) != numberOf(target.pageKind));
        };
        if (target.pageKind == TFrameKind::Income) {
            if (f == u"KARICODE")
                takeIt = counterpart(codeKind(line.value(f), kindOf));
            else if (f == u"KASICODE")
                takeIt = codeKind(line.value(f), kindOf) == THimokuKind::Income;
        } else if (target.pageKind == TFrameKind::Expense) {
            if (f == u"KARICODE")
                takeIt = codeKind(line.value(f), kindOf) == THimokuKind::Expense;
            else if (f == u"KASICODE")
                takeIt = counterpart(codeKind(line.value(f), kindOf));
        } else if (isTwoColumnField(f)) {
            takeIt = false;
        }
        if (!takeIt)
            continue;
        take(f, line.value(f));
        if (f == u"ZEIATUKAI")
            taxTaken = true;
        const QString code = codeOfName(f);
        if (!code.isEmpty())
            take(code, line.value(code));
    }
    // A tax line made by the program keeps its treatment on the expense page
    // even where the column cannot be edited.
    if (target.pageKind == TFrameKind::Expense && !taxTaken
        && frameKindOf(line.value(QStringLiteral("ORIGIN")).toInt()) == TFrameKind::Expense)
        take(QStringLiteral("ZEIATUKAI"), line.value(QStringLiteral("ZEIATUKAI")));

    if (target.layoutKind != 2)
        return plan;
    if (source.layoutKind == 2) {
        take(QStringLiteral("AiteCode"), line.value(QStringLiteral("AiteCode")));
        if (target.moveMode)
            take(QStringLiteral("SelfCode"), line.value(QStringLiteral("SelfCode")));
        take(QStringLiteral("KariGaku"), line.value(QStringLiteral("KariGaku")));
        take(QStringLiteral("KasiGaku"), line.value(QStringLiteral("KasiGaku")));
        plan.amountRuleField = isEmptyAmount(line.value(QStringLiteral("KasiGaku"))) ? QStringLiteral("KariGaku")
                                                                                       : QStringLiteral("KasiGaku");
        return plan;
    }
    // A one-column line: what came in on the income page was received, what
    // went out on the other pages was paid.
    const bool income = source.pageKind == TFrameKind::Income;
    take(QStringLiteral("AiteCode"), line.value(income ? QStringLiteral("KASICODE") : QStringLiteral("KARICODE")));
    if (target.moveMode)
        take(QStringLiteral("SelfCode"), line.value(income ? QStringLiteral("KARICODE") : QStringLiteral("KASICODE")));
    const QString amount = income ? QStringLiteral("KariGaku") : QStringLiteral("KasiGaku");
    take(amount, line.value(QStringLiteral("KINGAKU")));
    plan.amountRuleField = amount;
    return plan;
}
