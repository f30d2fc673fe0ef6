/*
 * Converts values and typed text into the stored form of a data set column, and turns stored
 * values back into text. convert is the gate for setValue, setNewValue and the typed setters.
 * setAsString goes through parseText instead, which reads the text and hands numbers and text back
 * to convert for the range and length checks. formatValue builds the edit and display texts, which
 * text and displayText then pass to OnGetText. The row's values are read and written through the
 * owning DataSet by the field's index. Two free helpers map a declared SQL type to a FieldType and
 * a stored value to the form bound in SQL statements.
 */
#include "platform/db/Field.h"

#include <cmath>
#include <limits>

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include "platform/db/DataSet.h"
#include "platform/db/SqlNames.h"

namespace {

bool isCurrency(const QVariant &v)
{
    // Currency has no built-in meta type id, so it is recognised by its registered user type.
    return v.userType() == qMetaTypeId<Currency>();
}

// How a value of the type is written, as a refusal asks for it.
QString typeRule(FieldType type)
{
    // Smallint and Integer share one rule; String, Memo and any other type fall to the default
    // text rule.
    switch (type) {
    case FieldType::Smallint:
    case FieldType::Integer:
        return QStringLiteral("整数");
    case FieldType::Float:
        return QStringLiteral("数値");
    case FieldType::Currency:
        return QStringLiteral("数値（小数点以下は 4 桁まで）");
    case FieldType::Date:
        return QStringLiteral("日付（例 2026/01/07）");
    case FieldType::Boolean:
        return QStringLiteral("「True」か「False」");
    default:
        return QStringLiteral("文字");
    }
}

// A text the field cannot take, in the program's words: what was typed,
// the box (the field's label, as its column shows it) and how the box is
// to be written.
[[noreturn]] void refuseText(const QString &text, FieldType type, const QString &label)
{
    // The label is %2 and appears twice, so the box is named in both sentences of the message.
    throw EConvertError(QStringLiteral("「%1」は%2に入力できません。%2は%3で入力してください。")
                            .arg(text, label, typeRule(type)));
}

// A value the program handed the field that is not of its type.
[[noreturn]] void badText(const QString &text, FieldType type)
{
    // Unlike refuseText, this names no label: it serves values that come from program code rather
    // than from a box.
    throw EConvertError(QStringLiteral("「%1」は%2として読めません。").arg(text, typeRule(type)));
}

// Two-digit years fall into the fifty years either side of today, so "26/4/1"
// typed in 2026 is 2026 and "75/4/1" is 1975.
int expandYear(int year)
{
    // Only years 0 to 99 are expanded; three- and four-digit years are taken as written.
    if (year >= 100)
        return year;
    const int now = QDate::currentDate().year();
    // now - now % 100 is the start of the current century; the candidate is then moved one century
    // so that it lands between 50 years back and 49 years ahead.
    int full = now - now % 100 + year;
    if (full > now + 49)
        full -= 100;
    else if (full < now - 50)
        full += 100;
    return full;
}

QDate parseDate(const QString &text)
{
    // Year, month and day in that order; each separator is matched on its own, so "26/4-1" reads
    // too; surrounding blanks are allowed.
    static const QRegularExpression re(QStringLiteral(R"(^\s*(\d{1,4})[/\-.](\d{1,2})[/\-.](\d{1,2})\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return QDate();
    // An impossible day such as month 13 gives an invalid QDate, which callers treat as no date;
    // nothing is thrown here.
    return QDate(expandYear(m.captured(1).toInt()), m.captured(2).toInt(), m.captured(3).toInt());
}

// "#,##0.00" -> thousands separators, two decimals.
void numberFormat(const QString &format, bool *thousands, int *decimals)
{
    *thousands = format.contains(QLatin1Char(','));
    // Counts the 0 and # characters right after the first dot and stops at the first other
    // character, so "0.0#%" gives 2 decimals; a comma anywhere turns on separators.
    const int dot = format.indexOf(QLatin1Char('.'));
    *decimals = 0;
    if (dot >= 0)
        for (int i = dot + 1; i < format.size() && (format[i] == QLatin1Char('0') || format[i] == QLatin1Char('#')); ++i)
            ++*decimals;
}

QString plainCurrency(Currency c)
{
    // Four decimals and no separators, then trailing zeros and a bare dot are dropped: 12.5000
    // becomes "12.5" and 3.0000 becomes "3"; the dot check keeps the zeros of "100".
    QString s = c.toString(4, false);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

int currencyDecimals(Currency c)
{
    const QString s = plainCurrency(c);
    const int dot = s.indexOf(QLatin1Char('.'));
    // The decimals the plain text keeps, so 12.5 gives 1 and 3 gives 0.
    return dot < 0 ? 0 : int(s.size() - dot - 1);
}

} // namespace

Field::Field(DataSet *dataSet, const FieldDef &def, int index) : m_dataSet(dataSet), m_def(def), m_index(index)
{
    // Only the numeric types restrict typing; dates, logicals and texts take any character, so a
    // date's slashes are not filtered.
    switch (def.type) {
    case FieldType::Smallint:
    case FieldType::Integer:
        m_validChars = QStringLiteral("+-0123456789");
        break;
    case FieldType::Float:
    case FieldType::Currency:
        m_validChars = QStringLiteral("+-0123456789.Ee");
        break;
    default:
        m_anyChar = true;
    }
}

void Field::setDisplayValues(const QString &trueText, const QString &falseText)
{
    m_trueText = trueText;
    m_falseText = falseText;
}

bool Field::isValidChar(QChar c) const
{
    return m_anyChar || m_validChars.contains(c);
}

void Field::setValidChars(const QString &chars)
{
    m_validChars = chars;
    m_anyChar = false;
}

void Field::setAnyCharValid()
{
    // m_validChars is kept, so validChars still returns it, but isValidChar ignores it until
    // setValidChars is called.
    m_anyChar = true;
}

QVariant Field::convert(const QVariant &value) const
{
    // An empty value stays empty for every type, so clearing a field never throws a conversion
    // error.
    if (isEmptyValue(value))
        return QVariant();
    // Text bound for a non-text type goes through parseText, which trims it and names the label
    // when it refuses; what parseText passes back here is no longer a string, so this does not
    // loop.
    if (value.typeId() == QMetaType::QString && m_def.type != FieldType::String && m_def.type != FieldType::Memo)
        return parseText(value.toString());
    bool ok = true;
    switch (m_def.type) {
    case FieldType::Smallint:
    case FieldType::Integer: {
        qlonglong v = 0;
        // Doubles are rounded, so 2.5 becomes 3; a bool gives 1 or 0; only the final toLongLong
        // branch can clear ok.
        if (isCurrency(value))
            v = value.value<Currency>().toInt();
        else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            v = qRound64(value.toDouble());
        else if (value.typeId() == QMetaType::Bool)
            v = value.toBool() ? 1 : 0;
        else
            v = value.toLongLong(&ok);
        if (!ok)
            badText(value.toString(), m_def.type);
        // Smallint takes -32768 to 32767 and Integer takes the 32-bit range, although both are
        // held as qlonglong; 40000 into a Smallint throws EDataSetError, not EConvertError.
        const qlonglong lo = m_def.type == FieldType::Smallint ? -32768 : std::numeric_limits<int>::min();
        const qlonglong hi = m_def.type == FieldType::Smallint ? 32767 : std::numeric_limits<int>::max();
        if (v < lo || v > hi)
            throw EDataSetError(QStringLiteral("値 %1 はフィールド '%2' の範囲外です").arg(v).arg(m_def.name));
        return QVariant(v);
    }
    case FieldType::Float: {
        const double d = isCurrency(value) ? value.value<Currency>().toDouble() : value.toDouble(&ok);
        // Infinity and NaN are refused, so no non-finite number reaches the row.
        if (!ok || !std::isfinite(d))
            badText(value.toString(), m_def.type);
        return QVariant(d);
    }
    case FieldType::Currency: {
        if (isCurrency(value))
            return value;
        Currency c;
        // Non-finite doubles are refused before fromDouble; every other non-Currency value must
        // read as a whole number.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            if (!std::isfinite(value.toDouble()))
                badText(value.toString(), m_def.type);
            c = Currency::fromDouble(value.toDouble());
        } else {
            const qlonglong v = value.toLongLong(&ok);
            if (!ok)
                badText(value.toString(), m_def.type);
            c = Currency::fromInt(v);
        }
        return QVariant::fromValue(c);
    }
    case FieldType::Date: {
        QDate d;
        // Only QDate and QDateTime are taken, and the time of day is dropped; an invalid date
        // becomes the empty value rather than an error.
        if (value.typeId() == QMetaType::QDate)
            d = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            d = value.toDateTime().date();
        else
            badText(value.toString(), m_def.type);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::Boolean:
        if (value.typeId() == QMetaType::Bool)
            return value;
        if (isCurrency(value))
            return QVariant(!value.value<Currency>().isZero());
        {
            // Any non-zero whole number is True, so 2 is stored as true.
            const qlonglong v = value.toLongLong(&ok);
            if (!ok)
                badText(value.toString(), m_def.type);
            return QVariant(v != 0);
        }
    case FieldType::String: {
        // The column holds at most size characters; a longer text is cut as
        // the engine's fixed-width text columns do. A character outside the
        // basic plane counts once, as the book counts it, and is never cut
        // in two.
        QString s = isCurrency(value) ? plainCurrency(value.value<Currency>()) : value.toString();
        // A size of 0 means no limit. Trace for size 3 and the text "a", a surrogate pair, "b",
        // "c": a counts 1, the pair counts 2 and its low half is skipped, b counts 3, c counts 4
        // and stops the loop at end 4, which keeps a, the pair and b.
        if (m_def.size > 0 && s.size() > m_def.size) {
            qsizetype end = 0;
            for (int characters = 0; end < s.size(); ++end) {
                if (s.at(end).isLowSurrogate() && end > 0 && s.at(end - 1).isHighSurrogate())
                    continue;
                if (++characters > m_def.size)
                    break;
            }
            s.truncate(end);
        }
        return QVariant(s);
    }
    case FieldType::Memo:
        // Memo has no length limit; an amount is written in its plain form, as for String.
        return QVariant(isCurrency(value) ? plainCurrency(value.value<Currency>()) : value.toString());
    }
    // Reached only by a type value outside the listed ones.
    return value;
}

QVariant Field::parseText(const QString &text) const
{
    // Text types are not trimmed, and they go to convert so that String's length limit applies.
    if (m_def.type == FieldType::String || m_def.type == FieldType::Memo)
        return convert(QVariant(text));
    const QString t = text.trimmed();
    // Blank or all-space input means the empty value for every non-text type.
    if (t.isEmpty())
        return QVariant();
    bool ok = false;
    switch (m_def.type) {
    case FieldType::Smallint:
    case FieldType::Integer: {
        QString digits = t;
        // Commas are removed wherever they stand, so "1,234" and "12,34" both read as 1234;
        // convert then applies the range check.
        digits.remove(QLatin1Char(','));
        const qlonglong v = digits.toLongLong(&ok);
        if (!ok)
            refuseText(t, m_def.type, displayLabel());
        return convert(QVariant(v));
    }
    case FieldType::Float: {
        QString digits = t;
        digits.remove(QLatin1Char(','));
        const double d = digits.toDouble(&ok);
        if (!ok)
            refuseText(t, m_def.type, displayLabel());
        return convert(QVariant(d));
    }
    case FieldType::Currency: {
        const Currency c = Currency::fromString(t, &ok);
        // A number of more decimals than an amount keeps is said to be one,
        // not taken for no number.
        if (!ok && Currency::hasDecimalsPastKept(t))
            throw EConvertError(QStringLiteral("「%1」は%2に入力できません。%2の小数点以下は 4 桁までです。")
                                    .arg(t, displayLabel()));
        if (!ok)
            refuseText(t, m_def.type, displayLabel());
        // Returned without convert, because fromString has already given an amount.
        return QVariant::fromValue(c);
    }
    case FieldType::Date: {
        const QDate d = parseDate(t);
        if (!d.isValid())
            refuseText(t, m_def.type, displayLabel());
        return QVariant(d);
    }
    case FieldType::Boolean: {
        // The field's own texts are tried before the fixed words, so a true text of "0" wins over
        // the built-in "0" for False.
        if (t.compare(m_trueText, Qt::CaseInsensitive) == 0)
            return QVariant(true);
        if (t.compare(m_falseText, Qt::CaseInsensitive) == 0)
            return QVariant(false);
        static const QStringList yes{QStringLiteral("true"), QStringLiteral("t"), QStringLiteral("yes"),
                                     QStringLiteral("y"), QStringLiteral("1")};
        static const QStringList no{QStringLiteral("false"), QStringLiteral("f"), QStringLiteral("no"),
                                    QStringLiteral("n"), QStringLiteral("0")};
        if (yes.contains(t, Qt::CaseInsensitive))
            return QVariant(true);
        if (no.contains(t, Qt::CaseInsensitive))
            return QVariant(false);
        // refuseText never returns, so control does not fall into the default case.
        refuseText(t, m_def.type, displayLabel());
    }
    default:
        return QVariant(t);
    }
}

QString Field::formatValue(const QVariant &value, bool displayText) const
{
    if (isEmptyValue(value))
        return QString();
    // The format applies only to display text; the edit text stays plain so that parseText can
    // read it back.
    const bool useFormat = displayText && !m_displayFormat.isEmpty();
    switch (m_def.type) {
    case FieldType::Smallint:
    case FieldType::Integer:
        if (useFormat) {
            bool thousands;
            int decimals;
            numberFormat(m_displayFormat, &thousands, &decimals);
            // Integers are formatted through Currency to get the same decimals and separators as
            // money: 1234 with "#,##0.00" gives "1,234.00".
            return Currency::fromInt(value.toLongLong()).toString(decimals, thousands);
        }
        return QString::number(value.toLongLong());
    case FieldType::Float: {
        const double d = value.toDouble();
        if (useFormat) {
            bool thousands;
            int decimals;
            numberFormat(m_displayFormat, &thousands, &decimals);
            // The C locale fixes the separators to comma and dot whatever the desktop uses;
            // grouping is switched on or off to follow the format.
            QLocale c = QLocale::c();
            if (!thousands)
                c.setNumberOptions(QLocale::OmitGroupSeparator);
            else
                c.setNumberOptions({});
            return c.toString(d, 'f', decimals);
        }
        // Fifteen significant digits; 'g' switches to exponent form for very large or very small
        // numbers.
        return QString::number(d, 'g', 15);
    }
    case FieldType::Currency: {
        const Currency c = value.value<Currency>();
        if (useFormat) {
            bool thousands;
            int decimals;
            numberFormat(m_displayFormat, &thousands, &decimals);
            return c.toString(decimals, thousands);
        }
        // Without a format, display shows separators and only the decimals the amount has (1234.5
        // gives "1,234.5"), while the edit text has no separators ("1234.5").
        return displayText ? c.toString(currencyDecimals(c), true) : plainCurrency(c);
    }
    case FieldType::Date: {
        const QDate d = value.toDate();
        // The program's own locale (fixed at start-up), not the desktop's: day
        // names follow the program's language on any desktop.
        if (useFormat)
            return QLocale().toString(d, m_displayFormat);
        // Slashes in year, month, day order, which parseDate reads back.
        return d.toString(QStringLiteral("yyyy/MM/dd"));
    }
    case FieldType::Boolean:
        // Edit and display share the logical texts, so setText with either text round-trips.
        return value.toBool() ? m_trueText : m_falseText;
    default:
        return value.toString();
    }
}

QVariant Field::value() const
{
    // The data set answers from its active record by this field's index.
    return m_dataSet->fieldValue(m_index);
}

void Field::setValue(const QVariant &value)
{
    // The value is converted before the data set sees it; the state checks and events happen in
    // the data set.
    m_dataSet->setFieldValue(*this, convert(value));
}

bool Field::isNull() const
{
    return isEmptyValue(value());
}

// Also reads values of other types: a text " 12 " gives 12, a double is rounded, and text that is
// not a whole number throws.
int Field::asInteger() const
{
    const QVariant v = value();
    if (isEmptyValue(v))
        return 0;
    if (isCurrency(v))
        return int(v.value<Currency>().toInt());
    if (v.typeId() == QMetaType::Double)
        return int(qRound64(v.toDouble()));
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const int i = v.toString().trimmed().toInt(&ok);
        if (!ok)
            badText(v.toString(), FieldType::Integer);
        return i;
    }
    // Other types, such as bool, go through QVariant's own conversion.
    return v.toInt();
}

void Field::setAsInteger(int value)
{
    // Widened to qlonglong, the stored integer form, so that convert still range-checks it for
    // Smallint.
    setValue(QVariant(qlonglong(value)));
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (isEmptyValue(v))
        return 0.0;
    if (isCurrency(v))
        return v.value<Currency>().toDouble();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            badText(v.toString(), FieldType::Float);
        return d;
    }
    return v.toDouble();
}

void Field::setAsFloat(double value)
{
    setValue(QVariant(value));
}

Currency Field::asCurrency() const
{
    const QVariant v = value();
    if (isEmptyValue(v))
        return Currency();
    if (isCurrency(v))
        return v.value<Currency>();
    if (v.typeId() == QMetaType::Double)
        return Currency::fromDouble(v.toDouble());
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        // A text the book already holds is read as near as an amount comes.
        const Currency c = Currency::fromRoundedString(v.toString().trimmed(), &ok);
        if (!ok)
            badText(v.toString(), FieldType::Currency);
        return c;
    }
    return Currency::fromInt(v.toLongLong());
}

void Field::setAsCurrency(Currency value)
{
    setValue(QVariant::fromValue(value));
}

QDate Field::asDate() const
{
    const QVariant v = value();
    if (isEmptyValue(v))
        return QDate();
    // A text that is not a date gives an invalid QDate rather than an exception, unlike asInteger
    // and asFloat.
    if (v.typeId() == QMetaType::QString)
        return parseDate(v.toString());
    return v.toDate();
}

void Field::setAsDate(const QDate &value)
{
    // An invalid date is written as the empty value.
    setValue(value.isValid() ? QVariant(value) : QVariant());
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (isEmptyValue(v))
        return false;
    if (isCurrency(v))
        return !v.value<Currency>().isZero();
    return v.toBool();
}

void Field::setAsBoolean(bool value)
{
    setValue(QVariant(value));
}

QString Field::asString() const
{
    // The edit form, without the display format and without OnGetText.
    return formatValue(value(), false);
}

void Field::setAsString(const QString &value)
{
    // Bypasses OnSetText; amounts, dates and logicals come from parseText already typed and skip
    // convert.
    m_dataSet->setFieldValue(*this, parseText(value));
}

QString Field::text() const
{
    QString t = formatValue(value(), false);
    if (OnGetText)
        OnGetText(const_cast<Field &>(*this), t, false);
    return t;
}

QString Field::displayText() const
{
    QString t = formatValue(value(), true);
    if (OnGetText)
        OnGetText(const_cast<Field &>(*this), t, true);
    return t;
}

void Field::setText(const QString &text)
{
    if (OnSetText)
        OnSetText(*this, text);
    else
        setAsString(text);
}

QVariant Field::oldValue() const
{
    return m_dataSet->fieldOldValue(m_index);
}

QVariant Field::curValue() const
{
    bool has = false;
    return m_dataSet->fieldCurValue(m_index, &has);
}

bool Field::hasCurValue() const
{
    bool has = false;
    // The same lookup as curValue; only the flag is kept.
    m_dataSet->fieldCurValue(m_index, &has);
    return has;
}

QVariant Field::newValue() const
{
    bool has = false;
    return m_dataSet->fieldNewValue(m_index, &has);
}

bool Field::hasNewValue() const
{
    bool has = false;
    m_dataSet->fieldNewValue(m_index, &has);
    return has;
}

void Field::setNewValue(const QVariant &value)
{
    // Converted like setValue, so a corrected value is stored in the field's own form.
    m_dataSet->setFieldNewValue(*this, convert(value));
}

FieldType fieldTypeFromDeclared(const QString &declared, int *size)
{
    // The first number in parentheses is the size and an optional second one is ignored:
    // "VARCHAR(40)" gives String with size 40, "numeric(10,2)" gives Float.
    static const QRegularExpression sized(QStringLiteral(R"(^\s*(\w+)\s*\(\s*(\d+)\s*(?:,\s*\d+\s*)?\))"));
    const QString d = declared.trimmed().toUpper();
    QString base = d.section(QLatin1Char('('), 0, 0).trimmed();
    // Only the first word counts, so "DOUBLE PRECISION" maps as DOUBLE.
    base = base.section(QLatin1Char(' '), 0, 0);
    int n = 0;
    const auto m = sized.match(d);
    if (m.hasMatch())
        n = m.captured(2).toInt();
    // Cleared for every outcome, so only the text branch below reports a nonzero size.
    if (size)
        *size = 0;
    if (base == QLatin1String("SMALLINT") || base == QLatin1String("SHORT"))
        return FieldType::Smallint;
    if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") || base == QLatin1String("BIGINT")
        || base == QLatin1String("LONGINT"))
        return FieldType::Integer;
    if (base == QLatin1String("BOOLEAN") || base == QLatin1String("LOGICAL") || base == QLatin1String("BOOL"))
        return FieldType::Boolean;
    if (base == QLatin1String("MONEY") || base == QLatin1String("CURRENCY"))
        return FieldType::Currency;
    if (base == QLatin1String("DATE"))
        return FieldType::Date;
    if (base == QLatin1String("REAL") || base == QLatin1String("DOUBLE") || base == QLatin1String("FLOAT")
        || base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL") || base == QLatin1String("NUMBER"))
        return FieldType::Float;
    if ((base == QLatin1String("CHAR") || base == QLatin1String("VARCHAR") || base == QLatin1String("ALPHA")
         || base == QLatin1String("CHARACTER") || base == QLatin1String("NVARCHAR") || base == QLatin1String("TEXT"))
        && n > 0) {
        if (size)
            *size = n;
        return FieldType::String;
    }
    // A text type without a size, such as a bare TEXT or CHAR, also lands here as Memo.
    return FieldType::Memo;
}

QVariant toSqlValue(const QVariant &value)
{
    // The empty value goes out as a null QVariant; integers, doubles and text pass through
    // unchanged.
    if (isEmptyValue(value))
        return QVariant();
    if (isCurrency(value))
        return QVariant(value.value<Currency>().toDouble());
    if (value.typeId() == QMetaType::QDate)
        return QVariant(value.toDate().toString(Qt::ISODate));
    if (value.typeId() == QMetaType::Bool)
        return QVariant(qlonglong(value.toBool() ? 1 : 0));
    return value;
}
