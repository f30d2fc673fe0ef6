/*
 * Shows the journal lines behind a chosen table cell in a read-only grid, with a title, a period
 * caption, a jump button and record navigation. ShowLines builds the SQL with BuildSql from the
 * request, the current sort field and the category caches, opens a Query on the given Database and
 * attaches it to the grid through a DataSource. The request and database are kept so that Reload
 * and TitleClick can query again in a new order. SelectKind rearranges, shows, colours and
 * captions the columns for the kind of table the cell came from. The jump button is enabled only
 * while lines are listed and the navigator can show journal lines.
 */
#include "annual/NenSyusiMeisai.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/FrameBtn.h"
#include "controls/MyDBGrid.h"
#include "controls/ShapeBtn.h"
#include "engine/HimokuCache.h"
#include "engine/Utils.h"
#include "figures/NenSyukeiData.h"
#include "pagekit/PageNavigator.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/system/Exception.h"

using namespace Qt::StringLiterals;

namespace {

// These arrows mark the sort direction in a column caption and also label the panel-position
// button.
const QString ArrowDesc = u"↓"_s;
const QString ArrowAsc = u"↑"_s;

// The grid's columns in design order, with their default titles.
struct ColumnDef
{
    const char16_t *field;
    const char16_t *title;
};
// applyTitles finds each column's default title by field name, so a title here must sit on the
// same field name the SQL aliases to.
constexpr ColumnDef Columns[] = {
    {u"RECDATE", u"日付"},     {u"HimokuName", u"費目"}, {u"QUANTITY", u"数量"},   {u"KINGAKU", u"金額"},
    {u"Hinmei", u"品名"},      {u"ShopName", u"店名"},   {u"ParsonName", u"使用者"}, {u"KouzaName", u"口座"},
};

// Joins the codes with commas for an SQL IN list; an empty cache gives an empty string.
QString codeList(const THimokuArray &cache)
{
    QStringList codes;
    for (const THimokuData &h : cache)
        codes << QString::number(h.Code);
    return codes.join(u',');
}

} // namespace

TNenSyusiMeisai::TNenSyusiMeisai(const THimokuCaches &caches, std::shared_ptr<TPageNavigator> navigator,
                                 QWidget *parent)
    : QWidget(parent), m_caches(&caches), m_navigator(std::move(navigator))
{
    setObjectName(u"PnlMeisai"_s);
    buildUi();
}

TNenSyusiMeisai::~TNenSyusiMeisai()
{
    // Members such as m_query are destroyed before the QWidget base deletes its child grid, so the
    // grid is detached here and never reads a freed query while it is torn down.
    DbGridMeisai->setDataSource(nullptr);
}

void TNenSyusiMeisai::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto *top = new QHBoxLayout;
    LbTitle = new QLabel(u"家計簿の明細"_s, this);
    LbTitle->setObjectName(u"LbTitle"_s);
    QFont bold = LbTitle->font();
    bold.setBold(true);
    LbTitle->setFont(bold);
    top->addWidget(LbTitle, 1);
    FrBtnEdit = new TFrameBtn(this);
    FrBtnEdit->setObjectName(u"FrBtnEdit"_s);
    FrBtnEdit->setText(u"ジャンプ"_s);
    FrBtnEdit->setFixedSize(64, 22);
    FrBtnEdit->setEnabled(false);
    top->addWidget(FrBtnEdit);
    SpBtnMeisaiPnl = new TShapeBtn(this);
    SpBtnMeisaiPnl->setObjectName(u"SpBtnMeisaiPnl"_s);
    SpBtnMeisaiPnl->setText(ArrowDesc);
    SpBtnMeisaiPnl->setFixedSize(24, 22);
    top->addWidget(SpBtnMeisaiPnl);
    layout->addLayout(top);

    LbSimebi = new QLabel(this);
    LbSimebi->setObjectName(u"LbSimebi"_s);
    layout->addWidget(LbSimebi);

    DbGridMeisai = new TMyDBGrid(this);
    DbGridMeisai->setObjectName(u"DbGridMeisai"_s);
    DbGridMeisai->setReadOnly(true);
    DbGridMeisai->setOptions(DBGridOption::dgTitles | DBGridOption::dgColumnResize | DBGridOption::dgColLines |
                             DBGridOption::dgRowLines | DBGridOption::dgRowSelect |
                             DBGridOption::dgAlwaysShowSelection);
    DbGridMeisai->setToolTip(u"タイトルをクリックすると並べ替えをします。"_s);
    // With default drawing off, every cell is painted by the onDrawColumnCell handler set below.
    DbGridMeisai->setDefaultDrawing(false);
    layout->addWidget(DbGridMeisai, 1);

    auto *nav = new QHBoxLayout;
    // The first and last buttons show text in place of an arrow icon; the middle two show the
    // arrow alone.
    auto navButton = [this, nav](QToolButton *&button, const QString &name, Qt::ArrowType arrow, bool edge) {
        button = new QToolButton(this);
        button->setObjectName(name);
        button->setArrowType(arrow);
        if (edge)
            button->setText(arrow == Qt::LeftArrow ? u"|◀"_s : u"▶|"_s);
        button->setToolButtonStyle(edge ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        button->setAutoRaise(true);
        nav->addWidget(button);
    };
    navButton(NavFirst, u"NavFirst"_s, Qt::LeftArrow, true);
    navButton(NavPrior, u"NavPrior"_s, Qt::LeftArrow, false);
    navButton(NavNext, u"NavNext"_s, Qt::RightArrow, false);
    navButton(NavLast, u"NavLast"_s, Qt::RightArrow, true);
    nav->addStretch(1);
    layout->addLayout(nav);

    QList<TMyDBGridColumn> columns;
    for (const ColumnDef &c : Columns) {
        TMyDBGridColumn col;
        col.fieldName = QString::fromUtf16(c.field);
        col.caption = QString::fromUtf16(c.title);
        // KINGAKU starts with the descending arrow and a bold title; applyTitles later rewrites
        // every caption from m_sortField and m_desc.
        if (col.fieldName == u"KINGAKU"_s) {
            col.caption += u"   "_s + ArrowDesc;
            col.titleBold = true;
        }
        if (col.fieldName == u"KINGAKU"_s || col.fieldName == u"QUANTITY"_s)
            col.alignment = Qt::AlignRight | Qt::AlignVCenter;
        columns << col;
    }
    DbGridMeisai->setColumns(columns);

    m_source = new DataSource(this);
    DbGridMeisai->onTitleClick = [this](int column) { TitleClick(column); };
    DbGridMeisai->onDrawColumnCell = [this](QPainter &painter, const QRect &rect, int dataCol, int column,
                                            GridDrawState state) {
        Field *f = DbGridMeisai->columnField(column);
        const bool selected = state.testFlag(GridDrawFlag::Selected);
        QColor background = DbGridMeisai->column(column).color;
        if (!background.isValid())
            background = Qt::white;
        // The selected row's background depends on whether the grid has focus.
        if (selected)
            background = DbGridMeisai->hasFocus() ? QColor(0xAB, 0xDB, 0xFF) : QColor(0xD1, 0xE4, 0xDC);
        QColor text = DbGridMeisai->palette().color(QPalette::Text);
        if (f) {
            // Negative amounts are drawn red; dates take dayOfWeek, where 7 is Sunday, drawn red,
            // and 6 is Saturday, drawn blue.
            if (f->dataType() == FieldType::Currency && f->asCurrency() < Currency())
                text = Qt::red;
            else if (f->dataType() == FieldType::Date && f->asDate().isValid()) {
                const int day = f->asDate().dayOfWeek();
                if (day == 7)
                    text = Qt::red;
                else if (day == 6)
                    text = Qt::blue;
            }
        }
        // A scheduled line is drawn grey in every cell.
        if (m_query && m_query->isActive())
            if (Field *reserved = m_query->findField(u"RESERVED"_s); reserved && reserved->asBoolean())
                text = QColor(128, 128, 128);
        painter.setBrush(background);
        painter.setPen(text);
        DbGridMeisai->drawColumnCellText(painter, rect, dataCol, column, state, 55);
    };

    connect(FrBtnEdit, &QAbstractButton::clicked, this, [this] { JumpToCurrent(); });
    // The panel first flips its own arrow, then tells the page so it can move the panel.
    connect(SpBtnMeisaiPnl, &QAbstractButton::clicked, this, [this] {
        setOnRight(!m_onRight);
        emit positionToggled();
    });
    // The pointer to a DataSet member picks the step, and a closed or missing query makes every
    // navigation button do nothing.
    auto move = [this](void (DataSet::*step)()) {
        if (m_query && m_query->isActive())
            (m_query.get()->*step)();
    };
    connect(NavFirst, &QToolButton::clicked, this, [move] { move(&DataSet::first); });
    connect(NavPrior, &QToolButton::clicked, this, [move] { move(&DataSet::prior); });
    connect(NavNext, &QToolButton::clicked, this, [move] { move(&DataSet::next); });
    connect(NavLast, &QToolButton::clicked, this, [move] { move(&DataSet::last); });
}

QStringList TNenSyusiMeisai::BuildSql(const THimokuCaches &caches, const TNenSyusiMeisaiRequest &r,
                                      const QString &sortField, bool desc)
{
    // Any kind outside Income..Account, None included, yields an empty statement; ShowLines turns
    // those kinds away before calling.
    if (r.Kind < THimokuKind::Income || r.Kind > THimokuKind::Account)
        return {};
    // An income category sits in KASICODE and the opposite side in KARICODE; expense and account
    // requests swap the two, so CODE and KOUZACODE always name the table's own side first.
    const QString codeColumn = r.Kind == THimokuKind::Income ? u"M.KASICODE"_s : u"M.KARICODE"_s;
    const QString otherColumn = r.Kind == THimokuKind::Income ? u"M.KARICODE"_s : u"M.KASICODE"_s;

    QString kindCondition;
    // A positive code narrows the list to that one category, so income code 5 gives "AND
    // (M.KASICODE = 5)", while an account matches either side. A zero or negative code takes every
    // code of the kind from the caches.
    if (r.Code > 0) {
        if (r.Kind == THimokuKind::Account)
            kindCondition = u"AND ((M.KARICODE = %1) OR (M.KASICODE = %1))"_s.arg(r.Code);
        else
            kindCondition = u"AND (%1 = %2)"_s.arg(codeColumn).arg(r.Code);
    } else if (r.Kind == THimokuKind::Income) {
        kindCondition = u"AND (M.KASICODE IN (%1))"_s.arg(codeList(caches.IriHimokuArray));
    } else if (r.Kind == THimokuKind::Expense) {
        kindCondition = u"AND (M.KARICODE IN (%1))"_s.arg(codeList(caches.DeruHimokuArray));
    } else {
        const QString accounts = codeList(caches.KouzaHimokuArray);
        kindCondition = u"AND ((M.KARICODE IN (%1)) OR (M.KASICODE IN (%1)))"_s.arg(accounts);
    }

    const QString direction = desc ? u" DESC"_s : QString();
    QString order;
    // Master columns are sorted through M., joined names by their alias, and DATANO breaks ties
    // for a steady order. An unknown or empty sort field leaves no ORDER BY at all.
    if (sortField == u"RECDATE"_s || sortField == u"QUANTITY"_s || sortField == u"KINGAKU"_s)
        order = u"ORDER BY M.%1%2, M.DATANO"_s.arg(sortField, direction);
    else if (sortField == u"HimokuName"_s || sortField == u"Hinmei"_s || sortField == u"ShopName"_s ||
             sortField == u"ParsonName"_s || sortField == u"KouzaName"_s)
        order = u"ORDER BY %1%2, M.RECDATE, M.DATANO"_s.arg(sortField, direction);

    // The :StartDate and :EndDate parameters are filled by ShowLines after the statement is set.
    QStringList sql{
        u"SELECT M.DATANO, M.RECDATE, M.QUANTITY, M.KINGAKU, M.HINMEICODE, M.SHOPCODE, M.PERSONCODE, M.RESERVED, "
        "%1 AS CODE, %2 AS KOUZACODE, H.NAME AS HimokuName, I.NAME AS Hinmei, S.NAME AS ShopName, "
        "P.NAME AS ParsonName, K.NAME AS KouzaName"_s.arg(codeColumn, otherColumn),
        u"FROM Master M"_s,
        u"LEFT OUTER JOIN Himoku H ON (%1 = H.CODE)"_s.arg(codeColumn),
        u"LEFT OUTER JOIN HinmeiMast I ON (M.HINMEICODE = I.CODE)"_s,
        u"LEFT OUTER JOIN ShopMast S ON (M.SHOPCODE = S.CODE)"_s,
        u"LEFT OUTER JOIN Person P ON (M.PERSONCODE = P.CODE)"_s,
        u"LEFT OUTER JOIN Himoku K ON (%1 = K.CODE)"_s.arg(otherColumn),
        u"WHERE (M.RECDATE >= :StartDate) AND (M.RECDATE <= :EndDate)"_s,
        kindCondition,
    };
    // Extra filter conditions from JyoukenConditions apply only when the request turns them on,
    // each written against the M. alias.
    if (r.JyoukenOn)
        for (const QString &condition :
             JyoukenConditions(r.HimokuCode, r.HinmeiCode, r.ShopCode, r.PersonCode, r.KouzaCode, u"M."_s))
            sql << u"AND "_s + condition;
    // An empty RESERVED is a booked line, as the tables count it.
    if (!r.IncludeReserved)
        sql << u"AND (COALESCE(M.RESERVED, 0) = 0)"_s;
    if (!order.isEmpty())
        sql << order;
    return sql;
}

void TNenSyusiMeisai::ShowLines(Database &db, const TNenSyusiMeisaiRequest &request)
{
    if (request.Kind < THimokuKind::Income || request.Kind > THimokuKind::Account)
        return;
    m_request = request;
    m_haveRequest = true;
    m_db = &db;
    const QStringList sql = BuildSql(*m_caches, request, m_sortField, m_desc);
    // A new Query is made only when none exists or the database differs, with the grid detached
    // first so it never points at the old query.
    if (!m_query || &m_query->database() != &db) {
        DbGridMeisai->setDataSource(nullptr);
        m_source->setDataSet(nullptr);
        m_query = std::make_unique<Query>(db);
    }
    // The grid is detached on every call before the query closes, and reattached only after a
    // successful open.
    DbGridMeisai->setDataSource(nullptr);
    m_source->setDataSet(nullptr);
    if (m_query->isActive())
        m_query->close();
    m_query->SQL = sql;
    m_query->paramByName(u"StartDate"_s).setAsDate(request.StartDate);
    m_query->paramByName(u"EndDate"_s).setAsDate(request.EndDate);
    // Both failure paths refresh the jump button before rethrowing. A database error is rewrapped
    // with a Japanese message, and the request stays stored, so Reload repeats it.
    try {
        m_query->open();
    } catch (const EDatabaseError &e) {
        updateJump();
        throw Exception(u"明細を読み込めませんでした。\n\n"_s + e.message());
    } catch (...) {
        updateJump();
        throw;
    }
    // Fields exist only once the query is open, so their labels and text handlers are set here,
    // before the grid first reads them.
    prepareFields();
    m_source->setDataSet(m_query.get());
    DbGridMeisai->setDataSource(m_source);
    applyTitles();
    updateJump();
}

void TNenSyusiMeisai::prepareFields()
{
    if (Field *f = m_query->findField(u"RECDATE"_s)) {
        f->setDisplayLabel(u"日付"_s);
        // The weekday in Japanese whatever the desktop's language.
        f->OnGetText = [](Field &field, QString &text, bool) {
            const QDate d = field.asDate();
            text = d.isValid() ? QLocale(QLocale::Japanese).toString(d, u"yy.MM.dd (ddd)"_s) : QString();
        };
    }
    if (Field *f = m_query->findField(u"KINGAKU"_s)) {
        f->setDisplayLabel(u"金額"_s);
        // A null amount shows blank instead of zero.
        f->OnGetText = [](Field &field, QString &text, bool) {
            text = field.isNull() ? QString() : KingakuToStr(field.asCurrency());
        };
    }
    if (Field *f = m_query->findField(u"QUANTITY"_s))
        f->setDisplayLabel(u"数量"_s);
}

void TNenSyusiMeisai::Reload()
{
    // Does nothing until ShowLines has run at least once or after CloseList.
    if (m_haveRequest && m_db)
        ShowLines(*m_db, m_request);
}

void TNenSyusiMeisai::CloseList()
{
    DbGridMeisai->setDataSource(nullptr);
    m_source->setDataSet(nullptr);
    if (m_query) {
        if (m_query->isActive())
            m_query->close();
        m_query->SQL.clear();
    }
    // The query is dropped, so the next ShowLines builds a fresh one on whatever database it is
    // given.
    m_query.reset();
    m_db = nullptr;
    m_haveRequest = false;
    updateJump();
}

void TNenSyusiMeisai::SetCaption(const QString &title, const QDate &start, const QDate &end)
{
    LbTitle->setText(title);
    // The title is set regardless, but a missing or reversed period clears the period caption.
    if (!start.isValid() || !end.isValid() || start > end) {
        LbSimebi->clear();
        return;
    }
    LbSimebi->setText(u"集計期間 "_s + start.toString(u"yy.MM.dd"_s) + u" ～ "_s + end.toString(u"yy.MM.dd"_s));
}

void TNenSyusiMeisai::ClearPeriod()
{
    LbSimebi->clear();
}

void TNenSyusiMeisai::SelectKind(THimokuKind kind, bool quantityVisible, bool kouzaVisible)
{
    const bool wasIriDeru = m_kind == THimokuKind::Income || m_kind == THimokuKind::Expense;
    const bool isIriDeru = kind == THimokuKind::Income || kind == THimokuKind::Expense;
    // Columns are rearranged only when entering or leaving the income/expense pair: Income to
    // Expense keeps the order, Expense to Account moves KouzaName to index 2, and None moves
    // nothing.
    if (!(wasIriDeru && isIriDeru) && kind != THimokuKind::None) {
        // The account context shows where money went to and came from, next to
        // the date; the category context keeps the account last.
        QList<TMyDBGridColumn> cols = DbGridMeisai->columns();
        int kouzaIndex = -1;
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].fieldName == u"KouzaName"_s)
                kouzaIndex = i;
        if (kouzaIndex >= 0) {
            // Index 2 puts the account right after the date and the category column, which the
            // account captions call 入金先 and 出金元.
            const int target = kind == THimokuKind::Account ? 2 : int(cols.size()) - 1;
            if (kouzaIndex != target)
                DbGridMeisai->moveColumn(kouzaIndex, target);
        }
    }
    if (kind != THimokuKind::None) {
        QList<TMyDBGridColumn> cols = DbGridMeisai->columns();
        for (TMyDBGridColumn &c : cols)
            if (c.fieldName == u"QUANTITY"_s)
                c.visible = quantityVisible;
        DbGridMeisai->setColumns(cols);
    }
    // The balance table lists nothing of its own: the list and its captions
    // stay those of the table before it.
    if (kind != THimokuKind::None)
        m_captionKind = kind;
    // Column colours are recomputed only when the kind changes, and the balance table's None gets
    // its own pair of shades.
    if (kind != m_kind) {
        m_kind = kind;
        // Alternate column colours in the table's own shade.
        QColor odd;
        QColor even = Qt::white;
        switch (kind) {
        case THimokuKind::Income: odd = QColor(0xF2, 0xF4, 0xFD); break;
        case THimokuKind::Expense: odd = QColor(0xFD, 0xF8, 0xF7); break;
        case THimokuKind::Account: odd = QColor(0xF7, 0xFC, 0xF4); break;
        default:
            odd = QColor(0xF7, 0xFB, 0xF4);
            even = QColor(0xFB, 0xF8, 0xF2);
            break;
        }
        QList<TMyDBGridColumn> cols = DbGridMeisai->columns();
        for (int i = 0; i < cols.size(); ++i)
            cols[i].color = i % 2 ? odd : even;
        DbGridMeisai->setColumns(cols);
    }
    // Visibility and captions are applied on every call, even when the kind is unchanged.
    SetKouzaColumnVisible(kouzaVisible);
    applyTitles();
}

void TNenSyusiMeisai::SetKouzaColumnVisible(bool visible)
{
    QList<TMyDBGridColumn> cols = DbGridMeisai->columns();
    bool changed = false;
    for (TMyDBGridColumn &c : cols)
        if (c.fieldName == u"KouzaName"_s && c.visible != visible) {
            c.visible = visible;
            changed = true;
        }
    if (changed)
        DbGridMeisai->setColumns(cols);
}

// Captions are rebuilt from the defaults each time, so an old arrow never lingers on a column that
// is no longer sorted.
void TNenSyusiMeisai::applyTitles()
{
    QList<TMyDBGridColumn> cols = DbGridMeisai->columns();
    for (TMyDBGridColumn &c : cols) {
        QString title;
        for (const ColumnDef &d : Columns)
            if (c.fieldName == QString::fromUtf16(d.field))
                title = QString::fromUtf16(d.title);
        // The account captions stay through a sort.
        if (m_captionKind == THimokuKind::Account && c.fieldName == u"HimokuName"_s)
            title = u"入金先"_s;
        if (m_captionKind == THimokuKind::Account && c.fieldName == u"KouzaName"_s)
            title = u"出金元"_s;
        const bool sorted = c.fieldName == m_sortField;
        c.caption = sorted ? title + u"   "_s + (m_desc ? ArrowDesc : ArrowAsc) : title;
        c.titleBold = sorted;
    }
    DbGridMeisai->setColumns(cols);
}

void TNenSyusiMeisai::TitleClick(int column)
{
    // An empty list or a column without a field cannot be sorted.
    if (lineCount() == 0)
        return;
    const TMyDBGridColumn c = DbGridMeisai->column(column);
    if (c.fieldName.isEmpty())
        return;
    // Clicking the sorted column flips its direction; a new column always starts ascending.
    if (c.fieldName == m_sortField) {
        m_desc = !m_desc;
    } else {
        m_sortField = c.fieldName;
        m_desc = false;
    }
    applyTitles();
    // The sort is done by the database, so the list is queried again in the new order.
    Reload();
}

int TNenSyusiMeisai::lineCount() const
{
    return m_query && m_query->isActive() ? m_query->recordCount() : 0;
}

int TNenSyusiMeisai::currentDataNo() const
{
    if (lineCount() == 0)
        return 0;
    Field *f = m_query->findField(u"DATANO"_s);
    // 0 stands for no line; JumpToCurrent takes it as nothing to jump to.
    return f ? f->asInteger() : 0;
}

void TNenSyusiMeisai::JumpToCurrent()
{
    const int dataNo = currentDataNo();
    if (dataNo == 0)
        return;
    m_navigator->showJournalLine(dataNo);
}

void TNenSyusiMeisai::updateJump()
{
    // The navigator's permission is checked again whenever the list changes.
    FrBtnEdit->setEnabled(lineCount() > 0 && m_navigator->canShowJournalLines());
}

void TNenSyusiMeisai::setOnRight(bool right)
{
    m_onRight = right;
    // On the right the button shows the down arrow; at the bottom, the up arrow.
    SpBtnMeisaiPnl->setText(right ? ArrowDesc : ArrowAsc);
}

