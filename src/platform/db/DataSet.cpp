/*
 * Implements a record cursor over storage that a subclass supplies through the internal* hooks:
 * navigation, posting, refetch, bookmarks and locate. Each public method wraps those hooks with
 * the Before/After callbacks, the bof/eof flags, recalculation of calculated fields and
 * notifications to the attached DataSources. Edit and insert snapshot the row buffer into m_saved;
 * post hands the buffer to internalPost, and cancel restores or refetches it. Field reads go
 * through m_active, which a RecordScope points at another row while it lives. The filter text is
 * parsed into a FilterExpr tree on first use and evaluated per record by acceptRecord.
 */
#include "platform/db/DataSet.h"

#include <QRegularExpression>

#include "platform/db/DataSource.h"
#include "platform/db/LocalSql.h"
#include "platform/db/SqlNames.h"

namespace {

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    // A bool counts as a number, so it compares as 0 or 1 against numeric values.
    case QMetaType::Bool:
        return true;
    default:
        return v.userType() == qMetaTypeId<Currency>();
    }
}

double numberOf(const QVariant &v)
{
    if (v.userType() == qMetaTypeId<Currency>())
        return v.value<Currency>().toDouble();
    return v.toDouble();
}

} // namespace

// The result is -1, 0 or 1. An empty value sorts before everything else, and two empties are
// equal, so (empty, 5) gives -1. Two Currency values compare exactly by amount. Two Int or
// LongLong values compare as 64-bit integers, which keeps precision above 2^53. Any other numeric
// pair, such as Int 2 against Double 2.0 or Currency against Double, goes through double and gives
// 0 for that example. Dates compare as dates, and everything else compares as text.
int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    const bool an = isEmptyValue(a), bn = isEmptyValue(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.userType() == qMetaTypeId<Currency>() && b.userType() == qMetaTypeId<Currency>()) {
        const auto x = a.value<Currency>(), y = b.value<Currency>();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (isNumber(a) && isNumber(b)) {
        if ((a.typeId() == QMetaType::LongLong || a.typeId() == QMetaType::Int)
            && (b.typeId() == QMetaType::LongLong || b.typeId() == QMetaType::Int)) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = numberOf(a), y = numberOf(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate) {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const int c = QString::compare(a.toString(), b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The filter text of in-memory data sets: comparisons of a field with a literal
// ("RECEIPTNO <> 0", "NAME = 'x'", "RESERVED = True", "X IS NULL"), joined by
// AND and OR, NOT, and parentheses.
class FilterExpr
{
public:
    // Or and And keep their operands in children, Not keeps one child, and Compare and IsNull read
    // the field at index field. negate turns IS NULL into IS NOT NULL.
    enum Kind { Or, And, Not, Compare, IsNull };
    Kind kind = Compare;
    std::vector<std::shared_ptr<FilterExpr>> children;
    int field = -1;
    QString op;
    QVariant literal;
    bool negate = false;

    bool eval(const DataSet &ds, const QVector<QVariant> &values) const
    {
        switch (kind) {
        case Or:
            for (const auto &c : children)
                if (c->eval(ds, values))
                    return true;
            return false;
        case And:
            for (const auto &c : children)
                if (!c->eval(ds, values))
                    return false;
            return true;
        case Not:
            return !children.front()->eval(ds, values);
        case IsNull:
            return isEmptyValue(values.value(field)) != negate;
        // Before comparing, the literal is converted to the field's type. If that conversion
        // throws EDataSetError, the literal as parsed is used instead.
        case Compare: {
            const QVariant v = values.value(field);
            // This also makes <> false against an empty value, so NAME <> 'x' does not match a
            // record whose NAME is empty.
            if (isEmptyValue(v) || isEmptyValue(literal))
                return false;   // SQL: a comparison with empty is never true
            QVariant lit = literal;
            try {
                lit = ds.field(field)->convert(literal);
            } catch (const EDataSetError &) {
            }
            const int c = compareValues(v, lit);
            if (op == QLatin1String("="))
                return c == 0;
            if (op == QLatin1String("<>") || op == QLatin1String("!="))
                return c != 0;
            if (op == QLatin1String("<"))
                return c < 0;
            if (op == QLatin1String("<="))
                return c <= 0;
            if (op == QLatin1String(">"))
                return c > 0;
            // The parser only admits the seven listed operators, so the only one left here is >=.
            return c >= 0;
        }
        }
        return false;
    }
};

namespace {

class FilterParser
{
public:
    // Splits the text into tokens: quoted strings (with '' inside), the two-character operators
    // (listed before the single ones, so <= stays one token), signed numbers, and words that may
    // contain dots. Each match is anchored at the current offset. Trailing blanks end the loop,
    // and any other unmatched text fails.
    FilterParser(const DataSet &ds, const QString &text) : m_ds(ds)
    {
        static const QRegularExpression token(
            QStringLiteral(R"(\s*('(?:[^']|'')*'|<>|!=|<=|>=|[=<>()]|[-+]?\d+(?:\.\d+)?|[\w.]+))"));
        int pos = 0;
        while (pos < text.size()) {
            const auto m = token.match(text, pos, QRegularExpression::NormalMatch,
                                       QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch()) {
                if (text.mid(pos).trimmed().isEmpty())
                    break;
                fail(text);
            }
            m_tokens << m.captured(1);
            pos = m.capturedEnd(0);
        }
        m_text = text;
    }

    // Text left over after a complete expression fails, as in "A = 1 B".
    std::shared_ptr<FilterExpr> parse()
    {
        auto e = parseOr();
        if (m_pos != m_tokens.size())
            fail(m_text);
        return e;
    }

private:
    [[noreturn]] void fail(const QString &text)
    {
        throw EDataSetError(QStringLiteral("フィルタ式が正しくありません: %1").arg(text));
    }
    // A date compared with a date field, in the forms the rewritten SQL takes:
    // month first as the dialect writes it ('01/05/2026'), or ISO. Anything
    // else would silently match nothing, so it is refused.
    QDate dateLiteral(const QString &text)
    {
        // An empty result from the month-first conversion means the text is tried as an ISO date
        // as it stands.
        QString iso = LocalSql::isoDateFromMonthFirst(text);
        if (iso.isEmpty())
            iso = text.trimmed();
        const QDate date = QDate::fromString(iso, Qt::ISODate);
        if (!date.isValid())
            throw EDataSetError(QStringLiteral("フィルタ式の日付が正しくありません: %1").arg(text));
        return date;
    }
    // At the end of the tokens peek gives an empty string, so takeWord cannot match there, whereas
    // take fails.
    QString peek() const { return m_pos < m_tokens.size() ? m_tokens[m_pos] : QString(); }
    QString take()
    {
        if (m_pos >= m_tokens.size())
            fail(m_text);
        return m_tokens[m_pos++];
    }
    bool takeWord(const char *word)
    {
        if (peek().compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // OR binds loosest, then AND, then a factor, so "A=1 OR B=2 AND C=3" groups as A=1 OR (B=2 AND
    // C=3).
    std::shared_ptr<FilterExpr> parseOr() { return parseJoined(FilterExpr::Or, "OR", &FilterParser::parseAnd); }
    std::shared_ptr<FilterExpr> parseAnd() { return parseJoined(FilterExpr::And, "AND", &FilterParser::parseFactor); }
    // Items of the next tighter kind joined by `word`; a single item stands alone.
    std::shared_ptr<FilterExpr> parseJoined(FilterExpr::Kind kind, const char *word,
                                            std::shared_ptr<FilterExpr> (FilterParser::*item)())
    {
        auto first = (this->*item)();
        if (peek().compare(QLatin1String(word), Qt::CaseInsensitive) != 0)
            return first;
        auto e = std::make_shared<FilterExpr>();
        e->kind = kind;
        // A run of the same word gives one flat node: "A=1 AND B=2 AND C=3" becomes a single And
        // with three children.
        e->children.push_back(first);
        while (takeWord(word))
            e->children.push_back((this->*item)());
        return e;
    }
    std::shared_ptr<FilterExpr> parseFactor()
    {
        // NOT takes only the next factor, so "NOT A=1 AND B=2" is (NOT A=1) AND B=2.
        if (takeWord("NOT")) {
            auto e = std::make_shared<FilterExpr>();
            e->kind = FilterExpr::Not;
            e->children.push_back(parseFactor());
            return e;
        }
        if (peek() == QLatin1String("(")) {
            take();
            auto e = parseOr();
            if (take() != QLatin1String(")"))
                fail(m_text);
            return e;
        }
        const QString name = take();
        // The field name is looked up case-insensitively, and an unknown name raises an error
        // rather than matching nothing.
        Field *f = m_ds.findField(name);
        if (!f)
            throw EDataSetError(QStringLiteral("フィールド '%1' が見つかりません").arg(name));
        auto e = std::make_shared<FilterExpr>();
        e->field = f->index();
        if (takeWord("IS")) {
            e->kind = FilterExpr::IsNull;
            e->negate = takeWord("NOT");
            if (!takeWord("NULL"))
                fail(m_text);
            return e;
        }
        e->op = take();
        static const QStringList ops{QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("!="),
                                     QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                                     QStringLiteral(">=")};
        if (!ops.contains(e->op))
            fail(m_text);
        const QString lit = take();
        if (lit.startsWith(QLatin1Char('\''))) {
            // The tokenizer only yields a quoted token with its closing quote, so stripping one
            // character from each end leaves the content.
            QString s = lit.mid(1, lit.size() - 2);
            s.replace(QStringLiteral("''"), QStringLiteral("'"));
            e->literal = s;
            if (f->dataType() == FieldType::Date)
                e->literal = dateLiteral(s);
        } else if (lit.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
            e->literal = true;
        } else if (lit.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
            e->literal = false;
        } else if (lit.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
            // A NULL literal makes every comparison false, so only IS NULL finds empty values.
            e->literal = QVariant();
        } else {
            bool ok = false;
            // A whole number is tried first and kept as a LongLong; "1.5" fails that and becomes a
            // double. A bare word that is neither fails the parse.
            const qlonglong i = lit.toLongLong(&ok);
            if (ok)
                e->literal = i;
            else {
                const double d = lit.toDouble(&ok);
                if (!ok)
                    fail(m_text);
                e->literal = d;
            }
        }
        return e;
    }

    const DataSet &m_ds;
    QStringList m_tokens;
    int m_pos = 0;
    QString m_text;
};

} // namespace

DataSet::DataSet() = default;

// Empty and blank names are skipped: "A; ;B;" gives A and B.
QStringList DataSet::splitNames(const QString &names)
{
    QStringList out;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            out << n.trimmed();
    return out;
}

DataSet::~DataSet()
{
    const auto sources = m_sources;   // setDataSet detaches, changing the list
    for (DataSource *s : sources)
        s->setDataSet(nullptr);
}

// Clearing the fields makes the next open build them again from these definitions.
void DataSet::setFieldDefs(const QList<FieldDef> &defs)
{
    if (isActive())
        throw EDataSetError(QStringLiteral("開いているデータセットのフィールドは変更できません"));
    m_defs = defs;
    m_fields.clear();
}

void DataSet::addFieldDef(const FieldDef &def)
{
    if (isActive())
        throw EDataSetError(QStringLiteral("開いているデータセットのフィールドは変更できません"));
    m_defs << def;
    m_fields.clear();
}

// The pointers belong to the data set and stay valid only until the field list is rebuilt by
// setFieldDefs, addFieldDef or a layout change at open.
QList<Field *> DataSet::fields() const
{
    QList<Field *> out;
    for (const auto &f : m_fields)
        out << f.get();
    return out;
}

Field *DataSet::findField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field *DataSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw EDataSetError(QStringLiteral("フィールド '%1' が見つかりません").arg(name));
    return f;
}

// One name gives the bare value, and several names ("A;B") give a QVariantList in the order named.
QVariant DataSet::fieldValues(const QString &names) const
{
    const QStringList list = splitNames(names);
    if (list.size() == 1)
        return fieldByName(list.first())->value();
    QVariantList values;
    for (const QString &n : list)
        values << fieldByName(n)->value();
    return values;
}

void DataSet::createFields(const QList<FieldDef> &columns)
{
    // Persistent definitions win; otherwise fields follow the columns, and the
    // same layout keeps its Field objects (and their events) across close and open.
    const QList<FieldDef> &wanted = m_defs.isEmpty() ? columns : m_defs;
    // The layout is the same only if the count matches and, position by position, the names
    // (ignoring case) and the types match.
    bool same = int(m_fields.size()) == wanted.size();
    for (int i = 0; same && i < wanted.size(); ++i)
        same = m_fields[size_t(i)]->fieldName().compare(wanted[i].name, Qt::CaseInsensitive) == 0
            && m_fields[size_t(i)]->dataType() == wanted[i].type;
    if (!same) {
        m_fields.clear();
        for (int i = 0; i < wanted.size(); ++i)
            m_fields.push_back(std::make_unique<Field>(this, wanted[i], i));
    }
    // The row buffer and its snapshot are sized to the fields and start with empty values.
    m_buffer = QVector<QVariant>(fieldCount());
    m_saved = m_buffer;
}

// The state is set to Browse only after internalOpen returns, so a failing open leaves the data
// set inactive. AfterScroll runs only when there is a record to show.
void DataSet::open()
{
    if (isActive())
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    internalOpen();
    m_state = DataSetState::Browse;
    m_bof = true;
    m_eof = !internalHasRecord();
    m_modified = false;
    if (m_eof)
        clearBuffer();
    calculateFields();
    notify(DataEvent::LayoutChange);
    notify(DataEvent::StateChange);
    notify(DataEvent::DataSetChange);
    if (AfterOpen)
        AfterOpen(*this);
    if (!isEmpty() && AfterScroll)
        AfterScroll(*this);
}

void DataSet::close()
{
    if (!isActive())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    // A pending edit or insert is discarded, not posted.
    if (isEditing()) {
        m_buffer = m_saved;
        m_state = DataSetState::Browse;
    }
    internalClose();
    m_state = DataSetState::Inactive;
    m_bof = m_eof = true;
    m_modified = false;
    clearBuffer();
    notify(DataEvent::StateChange);
    notify(DataEvent::LayoutChange);
    if (AfterClose)
        AfterClose(*this);
}

// Sends no callbacks or notifications. The state goes to Inactive before internalClose, so it is
// inactive even if the close throws.
void DataSet::closeQuietly()
{
    if (!isActive())
        return;
    m_state = DataSetState::Inactive;
    try {
        internalClose();
    } catch (...) {
        // Nothing can be reported from a destructor; the data set is gone anyway.
    }
    m_bof = m_eof = true;
}

bool DataSet::isEmpty() const
{
    if (!isActive())
        return true;
    // A row being inserted counts as a record, even in an otherwise empty data set.
    if (m_state == DataSetState::Insert)
        return false;
    return !internalHasRecord();
}

void DataSet::clearBuffer()
{
    m_buffer = QVector<QVariant>(fieldCount());
}

static void checkActive(const DataSet &ds)
{
    if (!ds.isActive())
        throw EDataSetError(QStringLiteral("データセットが開かれていません"));
}

// BeforeScroll runs before the move; if the move throws, the After steps are skipped. When the
// move leaves no current record, the buffer is cleared.
void DataSet::scrollBracket(const std::function<void()> &move)
{
    if (BeforeScroll)
        BeforeScroll(*this);
    move();
    if (!internalHasRecord())
        clearBuffer();
    calculateFields();
    notify(DataEvent::DataSetScroll);
    if (AfterScroll)
        AfterScroll(*this);
}

void DataSet::first()
{
    checkActive(*this);
    checkBrowseMode();
    scrollBracket([this] {
        internalFirst();
        m_bof = true;
        m_eof = !internalHasRecord();
    });
}

void DataSet::last()
{
    checkActive(*this);
    checkBrowseMode();
    scrollBracket([this] {
        internalLast();
        m_eof = true;
        m_bof = !internalHasRecord();
    });
}

// Returns the signed number of records actually passed. With three records and the cursor at the
// second, moveBy(5) advances once, fails on the next step, sets eof and returns 1. Moving forward
// from eof, or backward from bof, does not move at all. moveBy(0) keeps the flags, but the scroll
// events still fire.
int DataSet::moveBy(int distance)
{
    checkActive(*this);
    checkBrowseMode();
    int moved = 0;
    scrollBracket([&] {
        if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
            m_bof = m_eof = false;
            while (distance > 0) {
                if (!internalNext()) {
                    m_eof = true;
                    break;
                }
                --distance;
                ++moved;
            }
            while (distance < 0) {
                if (!internalPrior()) {
                    m_bof = true;
                    break;
                }
                ++distance;
                --moved;
            }
        }
        if (!internalHasRecord())
            m_bof = m_eof = true;
    });
    return moved;
}

void DataSet::next()
{
    moveBy(1);
}

void DataSet::prior()
{
    moveBy(-1);
}

int DataSet::recNo() const
{
    if (!isActive())
        return 0;
    if (m_state == DataSetState::Insert)
        return m_insertRecNo;
    return internalHasRecord() ? internalRecNo() : 0;
}

void DataSet::setRecNo(int recNo)
{
    checkActive(*this);
    checkBrowseMode();
    const int count = recordCount();
    if (count == 0)
        return;
    // The request is clamped to the records that exist: setRecNo(99) with ten records goes to
    // record 10. Staying on the same record fires no events.
    recNo = qBound(1, recNo, count);
    if (recNo == internalRecNo())
        return;
    scrollBracket([&] {
        internalSetRecNo(recNo);
        m_bof = m_eof = false;
    });
}

int DataSet::recordCount() const
{
    if (!isActive())
        return 0;
    return internalRecordCount();
}

void DataSet::beginInsert(bool append)
{
    checkActive(*this);
    if (!canModify())
        throw EDataSetError(QStringLiteral("読み取り専用のデータセットは変更できません"));
    checkBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    const int count = internalRecordCount();
    // Append takes position count+1. Insert takes the current record's number, or 1 when there is
    // none. With five records and the cursor at record 3, insert gives 3 and append gives 6.
    m_insertRecNo = append || !internalHasRecord() ? (append ? count + 1 : 1) : internalRecNo();
    m_appending = append;
    m_saved = m_buffer;
    clearBuffer();
    m_state = DataSetState::Insert;
    try {
        // If the calculation or OnNewRecord throws, the previous row and the Browse state are put
        // back.
        calculateFields();
        if (OnNewRecord)
            OnNewRecord(*this);
    } catch (...) {
        m_state = DataSetState::Browse;
        m_buffer = m_saved;
        throw;
    }
    // Values written by OnNewRecord do not count as a change, so checkBrowseMode cancels a new row
    // that holds only those values.
    m_modified = false;
    m_bof = m_eof = false;
    notify(DataEvent::StateChange);
    notify(DataEvent::DataSetChange);
    if (AfterInsert)
        AfterInsert(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void DataSet::append()
{
    beginInsert(true);
}

void DataSet::insert()
{
    beginInsert(false);
}

void DataSet::edit()
{
    checkActive(*this);
    if (isEditing())
        return;
    if (!canModify())
        throw EDataSetError(QStringLiteral("読み取り専用のデータセットは変更できません"));
    // Editing an empty data set starts an insert instead.
    if (isEmpty()) {
        insert();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(*this);
    // Start from the stored row, not from what was read long ago.
    if (!internalRefetch())
        throw EDataSetError(QStringLiteral("レコードが見つかりません。他のユーザーによって削除されました"));
    calculateFields();
    // The snapshot is taken after the refetch, so cancel goes back to the stored row.
    m_saved = m_buffer;
    m_state = DataSetState::Edit;
    m_modified = false;
    notify(DataEvent::StateChange);
    if (AfterEdit)
        AfterEdit(*this);
}

void DataSet::post()
{
    checkActive(*this);
    if (!isEditing())
        return;
    // UpdateData goes first so that attached controls write their pending input into the fields
    // before BeforePost sees them. If internalPost throws, the data set stays in its editing
    // state.
    notify(DataEvent::UpdateData);
    if (BeforePost)
        BeforePost(*this);
    const bool inserting = m_state == DataSetState::Insert;
    internalPost(inserting, m_appending);
    m_state = DataSetState::Browse;
    m_modified = false;
    m_bof = m_eof = false;
    calculateFields();
    notify(DataEvent::StateChange);
    notify(DataEvent::DataSetChange);
    if (AfterPost)
        AfterPost(*this);
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    const bool inserting = m_state == DataSetState::Insert;
    m_state = DataSetState::Browse;
    m_modified = false;
    // A cancelled insert refetches the row that was current before it; if there is none, the
    // buffer is cleared.
    if (inserting) {
        if (!internalRefetch())
            clearBuffer();
    } else {
        m_buffer = m_saved;
    }
    if (!internalHasRecord())
        m_bof = m_eof = true;
    calculateFields();
    notify(DataEvent::StateChange);
    notify(DataEvent::DataSetChange);
    if (AfterCancel)
        AfterCancel(*this);
}

void DataSet::remove()
{
    checkActive(*this);
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (isEmpty())
        throw EDataSetError(QStringLiteral("空のデータセットでは削除できません"));
    if (!canModify())
        throw EDataSetError(QStringLiteral("読み取り専用のデータセットは変更できません"));
    // The stored values are put back before BeforeDelete, so its handlers see the row as stored.
    if (m_state == DataSetState::Edit) {
        // The pending edit goes with the record.
        m_buffer = m_saved;
    }
    if (BeforeDelete)
        BeforeDelete(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    // internalDelete reports whether a record is still current afterwards. If none is, bof and eof
    // are both set.
    const bool left = internalDelete();
    m_state = DataSetState::Browse;
    m_modified = false;
    m_bof = m_eof = !left;
    if (!left)
        clearBuffer();
    calculateFields();
    notify(DataEvent::StateChange);
    notify(DataEvent::DataSetChange);
    if (AfterDelete)
        AfterDelete(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void DataSet::checkBrowseMode()
{
    if (!isEditing())
        return;
    // Controls write their pending input first, so text typed but not yet stored counts as a
    // change.
    notify(DataEvent::UpdateData);
    // An inserted record nobody wrote into goes away, as in a grid that leaves
    // an untouched new line.
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::refresh()
{
    checkActive(*this);
    checkBrowseMode();
    internalRefresh();
    if (!internalHasRecord()) {
        clearBuffer();
        m_bof = m_eof = true;
    }
    calculateFields();
    notify(DataEvent::DataSetChange);
}

// Unlike refresh, this neither checks that the data set is open nor ends an edit; it only brings
// the buffer and the views in line with the current position.
void DataSet::resync()
{
    if (!internalHasRecord()) {
        clearBuffer();
        m_bof = m_eof = true;
    }
    calculateFields();
    notify(DataEvent::DataSetChange);
}

// A list is taken as one value per key field, and any other value as a single key.
static QVariantList valueList(const QVariant &values)
{
    if (values.typeId() == QMetaType::QVariantList)
        return values.toList();
    return QVariantList{values};
}

bool DataSet::locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options)
{
    checkActive(*this);
    checkBrowseMode();
    QList<int> fields;
    for (const QString &n : splitNames(keyFields))
        fields << fieldByName(n)->index();
    const QVariantList values = valueList(keyValues);
    if (values.size() != fields.size())
        throw EDataSetError(QStringLiteral("検索する値の数がフィールドの数と違います"));
    // When nothing is found, the cursor stays where it is and no scroll events fire.
    const Bookmark found = internalLocate(fields, values, options, nullptr, {});
    if (!found.isValid())
        return false;
    scrollBracket([&] {
        internalGotoBookmark(found);
        m_bof = m_eof = false;
    });
    return true;
}

// Reads without moving the cursor or ending an edit. One result field gives the bare value, and
// several give a list. Not found gives an empty QVariant.
QVariant DataSet::lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    checkActive(*this);
    QList<int> fields, results;
    for (const QString &n : splitNames(keyFields))
        fields << fieldByName(n)->index();
    for (const QString &n : splitNames(resultFields))
        results << fieldByName(n)->index();
    const QVariantList values = valueList(keyValues);
    if (values.size() != fields.size())
        throw EDataSetError(QStringLiteral("検索する値の数がフィールドの数と違います"));
    QVariantList out;
    const Bookmark found = internalLocate(fields, values, {}, &out, results);
    if (!found.isValid())
        return QVariant();
    return out.size() == 1 ? out.first() : QVariant(out);
}

bool DataSet::valuesMatch(const QVector<QVariant> &values, const QList<int> &fields, const QVariantList &keys,
                          LocateOptions options) const
{
    for (int i = 0; i < fields.size(); ++i) {
        const Field *f = field(fields[i]);
        const QVariant v = values.value(fields[i]);
        QVariant k = keys[i];
        const bool text = f->dataType() == FieldType::String || f->dataType() == FieldType::Memo;
        // For a text field with PartialKey, the stored text only has to begin with the key.
        if (text && options.testFlag(LocateOption::PartialKey)) {
            if (isEmptyValue(v))
                return isEmptyValue(k) || k.toString().isEmpty();
            if (!v.toString().startsWith(k.toString(), options.testFlag(LocateOption::CaseInsensitive)
                                                           ? Qt::CaseInsensitive
                                                           : Qt::CaseSensitive))
                return false;
            continue;
        }
        // Other keys are converted to the field's type first; a key that cannot be converted does
        // not match.
        try {
            k = f->convert(k);
        } catch (const EDataSetError &) {
            return false;
        }
        if (isEmptyValue(k) != isEmptyValue(v))
            return false;
        // Case is ignored only for text fields, and only with CaseInsensitive.
        if (compareValues(v, k, text && options.testFlag(LocateOption::CaseInsensitive)) != 0)
            return false;
    }
    return true;
}

Bookmark DataSet::bookmark() const
{
    // A row being inserted has no bookmark yet.
    if (!isActive() || !internalHasRecord() || m_state == DataSetState::Insert)
        return Bookmark();
    return internalBookmark();
}

bool DataSet::gotoBookmark(const Bookmark &bookmark)
{
    checkActive(*this);
    checkBrowseMode();
    if (!bookmark.isValid() || !internalBookmarkValid(bookmark))
        return false;
    scrollBracket([&] {
        internalGotoBookmark(bookmark);
        m_bof = m_eof = false;
    });
    return true;
}

bool DataSet::bookmarkValid(const Bookmark &bookmark) const
{
    return isActive() && bookmark.isValid() && internalBookmarkValid(bookmark);
}

void DataSet::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (isActive())
        checkBrowseMode();
    m_filtered = filtered;
    if (isActive()) {
        // A change in filtering puts the cursor on the first accepted record.
        filterChanged();
        m_bof = true;
        m_eof = !internalHasRecord();
        resync();
    }
}

void DataSet::setFilter(const QString &filter)
{
    if (isActive())
        checkBrowseMode();
    m_filterText = filter.trimmed();
    // The parsed tree is dropped and rebuilt at the next acceptRecord, so a syntax error in the
    // new text surfaces there, not here. When filtering is off, only the text is stored.
    m_filterExpr.reset();
    if (isActive() && m_filtered) {
        filterChanged();
        m_bof = true;
        m_eof = !internalHasRecord();
        resync();
    }
}

bool DataSet::acceptRecord(const QVector<QVariant> &values, bool useText)
{
    if (!m_filtered)
        return true;
    // The filter text is checked first, and OnFilterRecord runs only for records it accepts.
    // Passing useText false skips the text.
    if (useText && !m_filterText.isEmpty()) {
        if (!m_filterExpr)
            m_filterExpr = FilterParser(*this, m_filterText).parse();
        if (!m_filterExpr->eval(*this, values))
            return false;
    }
    if (!OnFilterRecord)
        return true;
    // The scope needs a row it can write to, because it computes calculated fields into the row it
    // points at; the copy keeps the caller's values unchanged.
    QVector<QVariant> copy = values;
    RecordScope scope(*this, &copy);
    return OnFilterRecord(*this);
}

// The calls nest. Notifications stay silent until each disable has been matched by an enable.
void DataSet::disableControls()
{
    ++m_disableCount;
}

void DataSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    // The last enable sends one StateChange and one DataSetChange so that views catch up with
    // whatever changed while disabled. An enable at zero is ignored.
    if (--m_disableCount == 0) {
        notify(DataEvent::StateChange);
        notify(DataEvent::DataSetChange);
    }
}

bool DataSet::hasCalcHandler() const
{
    if (!OnCalcFields)
        return false;
    for (const auto &f : m_fields)
        if (f->isCalculated())
            return true;
    return false;
}

void DataSet::calculateFields()
{
    // m_calculating stops OnCalcFields from recursing through setFieldValue or a RecordScope.
    if (!hasCalcHandler() || m_calculating || !isActive())
        return;
    if (m_state == DataSetState::Browse && !internalHasRecord() && m_active == &m_buffer)
        return;
    // Calculated cells are emptied before the handler runs; InternalCalc cells keep their values.
    for (const auto &f : m_fields)
        if (f->kind() == FieldKind::Calculated)
            (*m_active)[f->index()] = QVariant();
    const DataSetState saved = m_state;
    // While the state is CalcFields, setFieldValue accepts writes only to calculated fields, and
    // those writes go into the active row.
    m_state = DataSetState::CalcFields;
    m_calculating = true;
    try {
        OnCalcFields(*this);
    } catch (...) {
        m_state = saved;
        m_calculating = false;
        throw;
    }
    m_state = saved;
    m_calculating = false;
}

void DataSet::notify(DataEvent event, Field *field)
{
    if (m_disableCount > 0)
        return;
    // The list is copied because a source may detach itself during its callback.
    const auto sources = m_sources;
    for (DataSource *s : sources)
        s->dataEvent(event, field);
}

void DataSet::setState(DataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    notify(DataEvent::StateChange);
}

bool DataSet::fetchRecord(int, QVector<QVariant> &) const
{
    return false;
}

// For the scope's lifetime, field reads go to the given row in Browse state, unless a calculation
// is already running. Calculated fields are then computed for that row.
DataSet::RecordScope::RecordScope(DataSet &dataSet, QVector<QVariant> *values)
    : m_dataSet(dataSet), m_saved(dataSet.m_active), m_savedState(dataSet.m_state)
{
    m_dataSet.m_active = values;
    if (m_dataSet.m_state != DataSetState::CalcFields)
        m_dataSet.m_state = DataSetState::Browse;
    if (values && m_dataSet.hasCalcHandler() && !m_dataSet.m_calculating) {
        try {
            m_dataSet.calculateFields();
        } catch (...) {
            // A failing calculation leaves the calculated cells empty in a grid
            // rather than breaking the paint.
        }
    }
}

// Restores the row and the state that were in effect before the scope.
DataSet::RecordScope::~RecordScope()
{
    m_dataSet.m_active = m_saved;
    m_dataSet.m_state = m_savedState;
}

QVariant DataSet::fieldValue(int index) const
{
    // An index outside the row gives an empty QVariant.
    return m_active->value(index);
}

void DataSet::setFieldValue(Field &field, const QVariant &value)
{
    const int i = field.index();
    if (m_state == DataSetState::CalcFields) {
        if (!field.isCalculated())
            throw EDataSetError(QStringLiteral("計算中はフィールド '%1' を変更できません").arg(field.fieldName()));
        (*m_active)[i] = value;
        return;
    }
    if (!isEditing())
        throw EDataSetError(QStringLiteral("データセットが編集モードではありません"));
    // A calculated field is recomputed on every fetch, so a write outside the
    // calculation would be lost: refused, as a read-only field is.
    if (field.readOnly() || field.kind() == FieldKind::Calculated)
        throw EDataSetError(QStringLiteral("フィールド '%1' は変更できません").arg(field.fieldName()));
    // The previous value is kept so that a throwing OnValidate can be undone, leaving the buffer
    // as it was.
    const QVariant old = m_buffer[i];
    m_buffer[i] = value;
    if (field.OnValidate) {
        try {
            field.OnValidate(field);
        } catch (...) {
            m_buffer[i] = old;
            throw;
        }
    }
    m_modified = true;
    // After a change, recalculation runs unless the field is a calculated one of a kind other than
    // InternalCalc. OnChange and the FieldChange notification follow.
    if (!field.isCalculated() || field.kind() == FieldKind::InternalCalc)
        calculateFields();
    if (field.OnChange)
        field.OnChange(field);
    notify(DataEvent::FieldChange, &field);
}

QVariant DataSet::fieldOldValue(int index) const
{
    // Only an edit has a stored row to compare with. In any other state the old value is the
    // current one.
    if (m_state == DataSetState::Edit)
        return m_saved.value(index);
    return fieldValue(index);
}

QVariant DataSet::fieldCurValue(int, bool *has) const
{
    if (has)
        *has = false;
    return QVariant();
}

QVariant DataSet::fieldNewValue(int index, bool *has) const
{
    // has is true only while editing and only when the buffer value differs from the snapshot.
    if (has)
        *has = isEditing() && compareValues(m_buffer.value(index), m_saved.value(index)) != 0;
    return fieldValue(index);
}

void DataSet::attachSource(DataSource *source)
{
    // A source is attached at most once, so it receives each notification once.
    if (!m_sources.contains(source))
        m_sources << source;
}

void DataSet::detachSource(DataSource *source)
{
    m_sources.removeAll(source);
}
