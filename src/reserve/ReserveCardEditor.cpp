/*
 * Builds the editor of one scheduled-entry card and keeps its controls and the card's data set in
 * step. Each control's signal goes through WriteValue, which opens an edit on the card row and
 * emits cardEdited. FillFields copies the row into the controls under the shared Loading flag, so
 * those copies never write back. Typed categories, names and amounts are taken when their box is
 * left or Enter is pressed; CommitTypedText runs them all before a save, and StoreCard writes the
 * row in one transaction. ShowCardList fills the selector on focus and records the edit and code
 * field that ChooseFromSelector writes into.
 */
#include "reserve/ReserveCardEditor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "chooser/FrameSelecter.h"
#include "controls/CellText.h"
#include "controls/ControlUtils.h"
#include "controls/NumberListKeys.h"
#include "controls/NumberText.h"
#include "controls/ShapeBtn.h"
#include "dialogs/ModalForm.h"
#include "engine/BookData.h"
#include "engine/DataUtils.h"
#include "engine/HimokuCache.h"
#include "engine/MasterCodes.h"
#include "engine/RecordNumbers.h"
#include "engine/ReserveCard.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/system/Exception.h"
#include "platform/ui/Dialogs.h"
#include "reserve/FormReseveMonthly.h"
#include "reserve/ReservePageParts.h"

using namespace Qt::StringLiterals;
using ReservePageParts::shapeButton;

// Builds the whole layout and its connections. m_selecter stays null here and is set later by
// SetSelecter; the focus and typing handlers use it, so it has to be set before the editor is
// shown.
TReserveCardEditor::TReserveCardEditor(const TBook &book, TReserveCardState &state, TReserveCardClt *card,
                                       QWidget *parent)
    : QWidget(parent), m_book(book), m_state(state), m_card(card)
{
    auto *left = new QVBoxLayout(this);
    left->setContentsMargins(0, 0, 0, 0);
    GBoxInfo = new QGroupBox(u"登録情報"_s, this);
    GBoxInfo->setObjectName(u"GBoxInfo"_s);
    auto *g = new QGridLayout(GBoxInfo);
    // Every card line edit made here gets the editor as its event filter, so focusing it opens its
    // list in the selector and Enter walks on to the next box.
    auto edit = [this](const QString &name, bool readOnly) {
        auto *e = new QLineEdit(GBoxInfo);
        e->setObjectName(name);
        e->setReadOnly(readOnly);
        e->installEventFilter(this);
        return e;
    };
    // The category and the account are chosen in the selector or typed by
    // name, as in a journal line.
    LbHimoku = new QLabel(u"費 目"_s, GBoxInfo);
    DBEditHimoku = edit(u"DBEditHimoku"_s, false);
    LbAite = new QLabel(u"出金口座"_s, GBoxInfo);
    DBEditAite = edit(u"DBEditAite"_s, false);
    DBEditHinmei = edit(u"DBEditHinmei"_s, false);
    DBEditShop = edit(u"DBEditShop"_s, false);
    DBEditPerson = edit(u"DBEditPerson"_s, false);
    // A name is one line of what its master holds; more is refused, not cut.
    KeepOneLine(DBEditHinmei, kItemNameLength);
    KeepOneLine(DBEditShop, kShopNameLength);
    KeepOneLine(DBEditPerson, kPersonNameLength);
    // Each row puts a caption in column 0 and its control across columns 1 to 3; row++ moves on
    // after the last widget of the row.
    int row = 0;
    g->addWidget(LbHimoku, row, 0);
    g->addWidget(DBEditHimoku, row++, 1, 1, 3);
    g->addWidget(LbAite, row, 0);
    g->addWidget(DBEditAite, row++, 1, 1, 3);
    g->addWidget(new QLabel(u"品 名"_s, GBoxInfo), row, 0);
    g->addWidget(DBEditHinmei, row++, 1, 1, 3);
    g->addWidget(new QLabel(u"店 名"_s, GBoxInfo), row, 0);
    g->addWidget(DBEditShop, row++, 1, 1, 3);
    g->addWidget(new QLabel(u"使用者"_s, GBoxInfo), row, 0);
    g->addWidget(DBEditPerson, row++, 1, 1, 3);

    auto *amountBox = new QGroupBox(u"金額"_s, GBoxInfo);
    auto *amountLayout = new QHBoxLayout(amountBox);
    // Both radios share the amount box as parent, so Qt keeps them mutually exclusive.
    RdFixed = new QRadioButton(u"定額"_s, amountBox);
    RdMonthly = new QRadioButton(u"月毎"_s, amountBox);
    DBEditKingaku = edit(u"DBEditKingaku"_s, false);
    DBEditKingaku->setAlignment(Qt::AlignRight);
    // Every key stays in the box (full-width digits as digits): what is no
    // amount is refused with the rule when the box is left, never dropped
    // or cut to the keys an amount could take.
    DBEditKingaku->setValidator(new TPlainDigitsValidator(DBEditKingaku));
    DBEditKingaku->setAccessibleName(u"金額"_s);
    ClrBtnMonthGaku = shapeButton(u"ClrBtnMonthGaku"_s, u"月額設定"_s, amountBox);
    amountLayout->addWidget(RdFixed);
    amountLayout->addWidget(RdMonthly);
    amountLayout->addWidget(DBEditKingaku, 1);
    amountLayout->addWidget(ClrBtnMonthGaku);
    g->addWidget(amountBox, row++, 0, 1, 4);

    // The index is the stored POSTDATE: 0 is 月末 and 1 to 30 are that day. FillFields bounds stored
    // values to 0..30.
    DBCmbBoxPostDate = new QComboBox(GBoxInfo);
    DBCmbBoxPostDate->setObjectName(u"DBCmbBoxPostDate"_s);
    DBCmbBoxPostDate->addItem(u"月末"_s);
    for (int d = 1; d <= 30; ++d)
        DBCmbBoxPostDate->addItem(QString::number(d));
    // A day typed in digits is that day, or refused: 32 is no 3.
    TNumberListKeys::Install(DBCmbBoxPostDate, u"日"_s);
    DBCmbBoxZeiAtukai = new QComboBox(GBoxInfo);
    DBCmbBoxZeiAtukai->setObjectName(u"DBCmbBoxZeiAtukai"_s);
    // ZEIATUKAI is stored as this index, 0 to 2.
    DBCmbBoxZeiAtukai->addItems({u"対象外"_s, u"内税"_s, u"外税"_s});
    g->addWidget(new QLabel(u"記入日 毎月"_s, GBoxInfo), row, 0);
    g->addWidget(DBCmbBoxPostDate, row, 1);
    g->addWidget(new QLabel(u"税扱い"_s, GBoxInfo), row, 2);
    g->addWidget(DBCmbBoxZeiAtukai, row++, 3);

    auto *shiftBox = new QGroupBox(u"記入日の調整"_s, GBoxInfo);
    auto *shiftLayout = new QGridLayout(shiftBox);
    // The button ids are the stored HOLIDAYSHIFT values, not the button order: 指定日どおり is placed
    // last but has id 0. The loop puts the first three buttons on row 0 and the last two on row 1.
    DBRGHolidayShift = new QButtonGroup(this);
    const std::pair<const char *, int> shifts[] = {{"日曜祝日の前", 1},   {"日曜祝日の後", 2}, {"土日曜祝日の前", 3},
                                                   {"土日曜祝日の後", 4}, {"指定日どおり", 0}};
    for (int i = 0; i < 5; ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(shifts[i].first), shiftBox);
        DBRGHolidayShift->addButton(b, shifts[i].second);
        shiftLayout->addWidget(b, i / 3, i % 3);
    }
    g->addWidget(shiftBox, row++, 0, 1, 4);

    auto yearCombo = [this](const QString &name) {
        auto *c = new QComboBox(GBoxInfo);
        c->setObjectName(name);
        // The year list comes from FillYearCombo. FillFields appends any stored year the list
        // lacks.
        FillYearCombo(c, 9, 10);
        return c;
    };
    auto monthCombo = [this](const QString &name) {
        auto *c = new QComboBox(GBoxInfo);
        c->setObjectName(name);
        for (int m = 1; m <= 12; ++m)
            c->addItem(QString::number(m));
        // A month typed in digits is that month, or refused: 13 is no January.
        TNumberListKeys::Install(c, u"月"_s);
        return c;
    };
    DBCmbBoxStartYear = yearCombo(u"DBCmbBoxStartYear"_s);
    DBCmbBoxStartMonth = monthCombo(u"DBCmbBoxStartMonth"_s);
    DBCmbBoxEndYear = yearCombo(u"DBCmbBoxEndYear"_s);
    DBCmbBoxEndMonth = monthCombo(u"DBCmbBoxEndMonth"_s);
    g->addWidget(new QLabel(u"開始年月"_s, GBoxInfo), row, 0);
    g->addWidget(DBCmbBoxStartYear, row, 1);
    g->addWidget(DBCmbBoxStartMonth, row++, 2);
    g->addWidget(new QLabel(u"終了年月"_s, GBoxInfo), row, 0);
    g->addWidget(DBCmbBoxEndYear, row, 1);
    g->addWidget(DBCmbBoxEndMonth, row++, 2);

    ShpBtnCardPost = shapeButton(u"ShpBtnCardPost"_s, u"保存"_s, GBoxInfo);
    ShpBtnCardCancel = shapeButton(u"ShpBtnCardCancel"_s, u"取消"_s, GBoxInfo);
    auto *cardButtons = new QHBoxLayout;
    cardButtons->addStretch();
    cardButtons->addWidget(ShpBtnCardPost);
    cardButtons->addWidget(ShpBtnCardCancel);
    g->addLayout(cardButtons, row++, 0, 1, 4);

    left->addWidget(GBoxInfo);
    auto *nameRow = new QHBoxLayout;
    // The box is the inverse of VISIBLE: checked means VISIBLE is false, both here and in
    // StoreCard.
    DBCBoxNoVisible = new QCheckBox(u"以後、表示しない"_s, this);
    DBCBoxNoVisible->setObjectName(u"DBCBoxNoVisible"_s);
    DBEditCardName = new QLineEdit(this);
    DBEditCardName->setObjectName(u"DBEditCardName"_s);
    // The card's name is one line of what ReserveList.NAME holds; a longer
    // paste is refused with the reason, never cut.
    KeepOneLine(DBEditCardName, kCardNameLength);
    DBEditCardName->installEventFilter(this);
    LbCardNo = new QLabel(this);
    LbCardNo->setObjectName(u"LbCardNo"_s);
    nameRow->addWidget(DBCBoxNoVisible);
    nameRow->addWidget(new QLabel(u"カード名"_s, this));
    nameRow->addWidget(DBEditCardName, 1);
    nameRow->addWidget(LbCardNo);
    left->addLayout(nameRow);

    // Card controls write into the card as the user changes them.
    connect(RdFixed, &QRadioButton::clicked, this, [this] { WriteValue("MONTHLY", false); });
    connect(RdMonthly, &QRadioButton::clicked, this, [this] { OpenMonthly(); });
    connect(ClrBtnMonthGaku, &QAbstractButton::clicked, this, [this] { OpenMonthly(); });
    connect(DBEditKingaku, &QLineEdit::textEdited, this, [this] {
        // The edit forgets it was typed into when its validator turns a
        // full-width digit into a digit: the typing marks it again.
        DBEditKingaku->setModified(true);
        // Typing an amount makes the card a fixed one; passing through does not.
        if (RdMonthly->isChecked())
            RdFixed->setChecked(true);
        // When the card is already fixed, the write finds an equal value and changes nothing.
        WriteValue("MONTHLY", false);
    });
    // Enter in this box also ends here: the event filter moves the focus away, and leaving the box
    // emits editingFinished.
    connect(DBEditKingaku, &QLineEdit::editingFinished, this, [this] { typedAmount(); });
    // activated fires only on the user's choice, not on the setCurrentIndex calls in FillFields,
    // so loading never writes.
    connect(DBCmbBoxPostDate, &QComboBox::activated, this, [this](int i) { WriteValue("POSTDATE", i); });
    connect(DBCmbBoxZeiAtukai, &QComboBox::activated, this, [this](int i) { WriteValue("ZEIATUKAI", i); });
    connect(DBRGHolidayShift, &QButtonGroup::idClicked, this, [this](int id) { WriteValue("HOLIDAYSHIFT", id); });
    for (QComboBox *c : {DBCmbBoxStartYear, DBCmbBoxStartMonth, DBCmbBoxEndYear, DBCmbBoxEndMonth})
        connect(c, &QComboBox::activated, this, [this] {
            // Both dates are written together, and only when both are valid. For example, start
            // year 2024 with month index 3 gives 2024-04-01.
            QDate start, end;
            if (CheckMonths(start, end)) {
                WriteValue("STARTDATE", start);
                WriteValue("ENDDATE", end);
            }
        });
    connect(DBCBoxNoVisible, &QCheckBox::clicked, this, [this](bool hide) { WriteValue("VISIBLE", !hide); });
    // The name goes into the card on every key, so it never counts as pending typed text.
    connect(DBEditCardName, &QLineEdit::textEdited, this,
            [this](const QString &text) { WriteValue("NAME", text); });
    // A category or account is looked up when its box is left; a refusal keeps the text in the box
    // and puts the focus back on it.
    for (QLineEdit *e : {DBEditHimoku, DBEditAite})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { typedCategory(e); });
    connect(DBEditHinmei, &QLineEdit::editingFinished, this, [this] { typedName(DBEditHinmei, "HINMEICODE"); });
    connect(DBEditShop, &QLineEdit::editingFinished, this, [this] { typedName(DBEditShop, "SHOPCODE"); });
    connect(DBEditPerson, &QLineEdit::editingFinished, this, [this] { typedName(DBEditPerson, "PERSONCODE"); });
    // What is typed into a card box narrows the choices beside it, as in a
    // journal line; the text stays in the box it was typed into.
    for (QLineEdit *e : {DBEditHimoku, DBEditAite, DBEditHinmei, DBEditShop, DBEditPerson})
        connect(e, &QLineEdit::textEdited, this, [this](const QString &text) {
            m_selecter->NarrowByTypedText(text.trimmed());
        });
    // Typed text is part of the card from the first key: 保存 takes it.
    for (QLineEdit *e : {DBEditHimoku, DBEditAite, DBEditHinmei, DBEditShop, DBEditPerson, DBEditKingaku})
        connect(e, &QLineEdit::textEdited, this, [this] { emit cardEdited(); });
}

// The captions follow the code mapping used in FillFields. On an income card the category is the
// credit side and the account is 振込先. On an expense card the account is 出金口座. On a transfer card
// both boxes are accounts. The captions also title the selector and appear in refusal messages.
void TReserveCardEditor::ApplyKindLabels()
{
    switch (m_state.cardKind()) {
    case TFrameKind::Income:
        LbHimoku->setText(u"費 目"_s);
        LbAite->setText(u"振込先"_s);
        break;
    case TFrameKind::Expense:
        LbHimoku->setText(u"費 目"_s);
        LbAite->setText(u"出金口座"_s);
        break;
    default:
        LbHimoku->setText(u"振込先"_s);
        LbAite->setText(u"出金口座"_s);
        break;
    }
}

void TReserveCardEditor::FillFields()
{
    // A card exists only when the data set is open and has a row.
    const bool has = m_card && m_card->isActive() && !m_card->isEmpty();
    // The outer Loading value is saved and restored, so a nested call does not end a load that is
    // still running.
    const bool wasLoading = m_state.Loading;
    m_state.Loading = true;
    auto f = [this](const char *name) { return m_card->fieldByName(QLatin1String(name)); };
    // With no row, only the text boxes are cleared; the radios, combos and check box keep their
    // last values.
    if (!has) {
        for (QLineEdit *e : {DBEditHimoku, DBEditAite, DBEditHinmei, DBEditShop, DBEditPerson, DBEditKingaku,
                             DBEditCardName})
            e->clear();
        m_state.Loading = wasLoading;
        return;
    }
    const int kari = f("KARICODE")->asInteger();
    const int kasi = f("KASICODE")->asInteger();
    const bool income = m_state.cardKind() == TFrameKind::Income;
    // On an income card the category is KASICODE and the account is KARICODE; on other kinds the
    // two are swapped. For example, an expense card with KARICODE 120 shows code 120's name in the
    // category box.
    const int himoku = income ? kasi : kari;
    const int aite = income ? kari : kasi;
    DBEditHimoku->setText(himoku > 0 ? HimokuCodeToName(*m_book.data, himoku) : QString());
    DBEditAite->setText(aite > 0 ? HimokuCodeToName(*m_book.data, aite) : QString());
    DBEditHinmei->setText(FieldCodeToName(*m_book.data->HinmeiMstTbl, *f("HINMEICODE")));
    DBEditShop->setText(FieldCodeToName(*m_book.data->ShopMstTbl, *f("SHOPCODE")));
    DBEditPerson->setText(FieldCodeToName(*m_book.data->PersonTbl, *f("PERSONCODE")));
    const bool monthly = f("MONTHLY")->asBoolean();
    RdMonthly->setChecked(monthly);
    RdFixed->setChecked(!monthly);
    // At load the amount is shown without decimals; typedAmount later shows as many decimals as
    // the value needs.
    DBEditKingaku->setText(f("KINGAKU")->asCurrency().toString(0, false));
    // Clearing the flag keeps the loaded text from counting as typed text in TypedTextPending or
    // typedAmount.
    DBEditKingaku->setModified(false);
    // An out-of-range stored value is clamped to a valid index: a POSTDATE of 45 shows as 30, and
    // a negative one as 月末.
    DBCmbBoxPostDate->setCurrentIndex(qBound(0, f("POSTDATE")->asInteger(), 30));
    DBCmbBoxZeiAtukai->setCurrentIndex(qBound(0, f("ZEIATUKAI")->asInteger(), 2));
    // A stored value with no matching button leaves the previous selection checked.
    if (QAbstractButton *b = DBRGHolidayShift->button(f("HOLIDAYSHIFT")->asInteger()))
        b->setChecked(true);
    auto setYearMonth = [](QComboBox *year, QComboBox *month, const QDate &date) {
        // A null date shows the current month. A year missing from the list is appended, so the
        // combo can still show it.
        const QDate d = date.isValid() ? date : QDate::currentDate();
        const int yi = year->findText(QString::number(d.year()));
        if (yi < 0)
            year->addItem(QString::number(d.year()));
        year->setCurrentIndex(year->findText(QString::number(d.year())));
        month->setCurrentIndex(d.month() - 1);
    };
    setYearMonth(DBCmbBoxStartYear, DBCmbBoxStartMonth, f("STARTDATE")->asDate());
    setYearMonth(DBCmbBoxEndYear, DBCmbBoxEndMonth, f("ENDDATE")->asDate());
    // A null VISIBLE counts as visible, so the box stays unchecked.
    DBCBoxNoVisible->setChecked(!f("VISIBLE")->isNull() && !f("VISIBLE")->asBoolean());
    DBEditCardName->setText(f("NAME")->asString());
    m_state.Loading = wasLoading;
}

void TReserveCardEditor::WriteValue(const char *field, const QVariant &value)
{
    // Loading covers both FillFields and ChooseFromSelector, so copying into the controls never
    // writes back.
    if (m_state.Loading || !m_card || !m_card->isActive())
        return;
    Field *f = m_card->fieldByName(QLatin1String(field));
    if (m_card->isEmpty())
        return;
    // An equal value that is not null is skipped, with no edit opened and no signal. A null field
    // is always written, even when the new value compares equal.
    if (f->value() == value && !f->isNull())
        return;
    // The edit is opened only once; later writes go into the same pending edit.
    if (!m_card->isEditing())
        m_card->edit();
    f->setValue(value);
    emit cardEdited();
}

void TReserveCardEditor::typedName(QLineEdit *edit, const char *codeField)
{
    // Only text typed since the last take is looked up, so leaving an untouched box changes
    // nothing.
    if (m_state.Loading || !edit->isModified() || !m_book.data)
        return;
    // Any edit that is neither the item nor the shop box is treated as the person box.
    Table *table = edit == DBEditHinmei ? m_book.data->HinmeiMstTbl
                   : edit == DBEditShop ? m_book.data->ShopMstTbl
                                        : m_book.data->PersonTbl;
    const QString name = edit->text().trimmed();
    // A name that is not registered yet gets code -1 and is registered when the card is saved.
    WriteValue(codeField, name.isEmpty() ? 0 : MasterNameToCode(*table, name));
    // Clearing the flag stops the same name from being looked up again when the box is next left.
    edit->setModified(false);
}

bool TReserveCardEditor::typedAmount()
{
    // m_telling makes a second call a no-op while the refusal is on screen, since the message
    // takes the focus and leaving the box emits editingFinished again.
    if (m_state.Loading || m_telling || !DBEditKingaku->isModified())
        return true;
    const QString typed = DBEditKingaku->text();
    QString t = typed.trimmed();
    // Thousands separators are dropped before parsing: "1,200" is read as "1200".
    t.remove(u',');
    Currency amount;
    try {
        // The card's amount is read as a journal line's amount is, a leading
        // minus being its sign as in every box that holds a value of its own.
        const Currency shown = m_card && m_card->isActive() && !m_card->isEmpty()
                                   ? m_card->fieldByName(u"KINGAKU"_s)->asCurrency()
                                   : Currency();
        amount = EvalBalanceText(t, shown, m_book.values->TaxCalcMode);
    } catch (const Exception &e) {
        // A number past the rule is told with the rule the engine states;
        // anything else as no number, with what an amount may be.
        const QString said = AmountRefusalMessage(DBEditKingaku, typed, e.message());
        // m_telling is restored when the scope ends, whichever way the dialog closes.
        const QScopedValueRollback telling(m_telling, true);
        MessageDlg(said, MsgDlgType::Error, mbOK);
        // The focus returns to the box with the text selected. Returning false stops
        // CommitTypedText, so the save does not go ahead.
        DBEditKingaku->setFocus();
        DBEditKingaku->selectAll();
        return false;
    }
    WriteValue("KINGAKU", QVariant::fromValue(amount));
    // The box is rewritten from the parsed value and marked as taken.
    DBEditKingaku->setText(amount.toString(amount.decimalsNeeded(), false));
    DBEditKingaku->setModified(false);
    return true;
}

bool TReserveCardEditor::TypedTextPending() const
{
    // The card name is not checked because it is written on every key.
    for (const QLineEdit *e : {DBEditHimoku, DBEditAite, DBEditHinmei, DBEditShop, DBEditPerson, DBEditKingaku})
        if (e->isModified())
            return true;
    return false;
}

bool TReserveCardEditor::CommitTypedText()
{
    // The checks short-circuit: a refused category leaves the account and amount untaken. The
    // three names are taken only after all three checks pass, and they never refuse.
    if (!typedCategory(DBEditHimoku) || !typedCategory(DBEditAite) || !typedAmount())
        return false;
    typedName(DBEditHinmei, "HINMEICODE");
    typedName(DBEditShop, "SHOPCODE");
    typedName(DBEditPerson, "PERSONCODE");
    return true;
}

bool TReserveCardEditor::typedCategory(QLineEdit *edit)
{
    if (m_state.Loading || m_telling || !edit->isModified() || !m_card || !m_card->isActive() || m_card->isEmpty())
        return true;
    const bool himoku = edit == DBEditHimoku;
    const TFrameKind kind = m_state.cardKind();
    // The field follows FillFields. On an income card the category is KASICODE and the account is
    // KARICODE; on other kinds it is the reverse.
    const QString field = himoku == (kind == TFrameKind::Income) ? u"KASICODE"_s : u"KARICODE"_s;
    const QString name = edit->text().trimmed();
    // The lists the selector offers for the edit, visible rows only.
    QList<const THimokuArray *> lists;
    // The category box takes income categories, expense categories or accounts, by card kind. With
    // UseSyusiHimoku, an income card's account box also takes expense categories and an expense
    // card's takes income categories; otherwise only accounts.
    if (himoku)
        lists << (kind == TFrameKind::Income    ? &m_book.caches->IriHimokuArray
                  : kind == TFrameKind::Expense ? &m_book.caches->DeruHimokuArray
                                                : &m_book.caches->KouzaHimokuArray);
    else if (m_state.UseSyusiHimoku && kind == TFrameKind::Income)
        lists << &m_book.caches->DeruHimokuArray << &m_book.caches->KouzaHimokuArray;
    else if (m_state.UseSyusiHimoku && kind == TFrameKind::Expense)
        lists << &m_book.caches->IriHimokuArray << &m_book.caches->KouzaHimokuArray;
    else
        lists << &m_book.caches->KouzaHimokuArray;
    // An empty name clears the code to 0. Any other name starts at -1 and stays refused unless a
    // list yields a code.
    int code = name.isEmpty() ? 0 : -1;
    for (const THimokuArray *list : std::as_const(lists)) {
        if (code >= 0)
            break;
        const int found = FindHimokuCodeByName(name, list);
        // The first list that gives a code above 3 that is also in VisibleHimokuArray wins; a name
        // matching only a hidden row, or a code of 3 or below, is refused.
        if (found > 3 && FindHimokuIndex(found, &m_book.caches->VisibleHimokuArray) >= 0)
            code = found;
    }
    if (code < 0) {
        // The typed name stays for the user to correct.
        m_telling = true;
        // The caption is shown without its spaces: "費 目" becomes "費目".
        MessageDlg(u"「%1」という%2はありません。\r一覧から選ぶか、登録されている名前を入力してください。"_s.arg(
                       name, (himoku ? LbHimoku : LbAite)->text().remove(u' ')),
                   MsgDlgType::Error, mbOK);
        m_telling = false;
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    WriteValue(qPrintable(field), code);
    // The box is rewritten with the registered name for the code, so the text matches what was
    // stored.
    edit->setText(code > 0 ? HimokuCodeToName(*m_book.data, code) : QString());
    edit->setModified(false);
    // The selector's lists of the card follow its category.
    if (himoku && m_lastEdit == edit)
        ShowCardList(edit);
    return true;
}

bool TReserveCardEditor::CardChanged() const
{
    // Any one of three counts as a change: an open edit, posted rows not yet applied, or text not
    // yet taken.
    return m_card && m_card->isActive() && (m_card->isEditing() || m_card->changeCount() > 0 || TypedTextPending());
}

bool TReserveCardEditor::CheckMonths(QDate &start, QDate &end)
{
    // The year comes from the combo text and the month from its index. A year text that does not
    // parse gives 0, which QDate rejects as invalid. Start after end is not checked here.
    start = QDate(DBCmbBoxStartYear->currentText().toInt(), DBCmbBoxStartMonth->currentIndex() + 1, 1);
    end = QDate(DBCmbBoxEndYear->currentText().toInt(), DBCmbBoxEndMonth->currentIndex() + 1, 1);
    return start.isValid() && end.isValid();
}

void TReserveCardEditor::OpenMonthly()
{
    // Without a row there is nothing to hold the monthly amounts, so the dialog does not open.
    if (!m_card || !m_card->isActive() || m_card->isEmpty())
        return;
    WriteValue("MONTHLY", true);
    RdMonthly->setChecked(true);
    // The dialog belongs to the page, as the card does.
    TFormReseveMonthly form(*m_card, m_book.values->TaxCalcMode, parentWidget());
    ModalForms::exec(form);
    // cardEdited is emitted once the dialog closes, whatever it changed.
    emit cardEdited();
}

// Saving: numbers, registered names and the card row in one transaction.
void TReserveCardEditor::StoreCard()
{
    Database &db = m_book.db();
    TReserveCardClt &card = *m_card;
    auto f = [&card](const char *name) { return card.fieldByName(QLatin1String(name)); };
    // These values are kept so a failed save can put the numbers and pending codes back as they
    // were.
    const QVariant oldDataNo = f("DATANO")->value();
    const QVariant oldReceiptNo = f("RECEIPTNO")->value();
    const QVariant oldCodes[3] = {f("HINMEICODE")->value(), f("SHOPCODE")->value(), f("PERSONCODE")->value()};
    QDate start, end;
    // The validity result is ignored; the dates are written as chosen.
    CheckMonths(start, end);
    try {
        Transaction transaction(db, Database::TransactionMode::Immediate);
        card.edit();
        // New numbers are drawn only when missing, so saving an existing card keeps its DATANO and
        // RECEIPTNO.
        if (f("DATANO")->asInteger() < 1)
            f("DATANO")->setAsInteger(RecordNumbers::GetNewDataNo(db, u"reservelist.db"_s));
        if (f("RECEIPTNO")->isNull() || f("RECEIPTNO")->asInteger() <= 0)
            f("RECEIPTNO")->setAsInteger(RecordNumbers::GetNewDataNo(db, u"receiptno"_s));
        const std::pair<const char *, std::pair<QLineEdit *, const char *>> names[] = {
            {"HINMEICODE", {DBEditHinmei, "HinmeiMast.db"}},
            {"SHOPCODE", {DBEditShop, "ShopMast.db"}},
            {"PERSONCODE", {DBEditPerson, "Person.DB"}}};
        // Only codes marked -1 by typedName are registered, using the box's current text; codes
        // already known stay as they are.
        for (const auto &[field, source] : names)
            if (f(field)->asInteger() == -1)
                f(field)->setAsInteger(GetOrAddMasterCode(db, QString::fromLatin1(source.second),
                                                          source.first->text().trimmed(), false));
        // RECDATE is set to today on every save.
        f("RECDATE")->setAsDate(QDate::currentDate());
        f("SYUSIIDO")->setAsInteger(m_state.CardKind);
        f("STARTDATE")->setAsDate(start);
        f("ENDDATE")->setAsDate(end);
        f("VISIBLE")->setAsBoolean(!DBCBoxNoVisible->isChecked());
        card.post();
        // A result above zero is treated as the row not being written and throws before the
        // commit.
        if (card.applyUpdates(0) > 0)
            throw std::runtime_error("the card row was not written");
        transaction.commit();
    } catch (...) {
        // Nothing was written: the card keeps what the user typed.
        if (!card.isEditing())
            card.edit();
        // Putting back -1 codes and the missing numbers makes the next save register and number
        // them again.
        f("DATANO")->setValue(oldDataNo);
        f("RECEIPTNO")->setValue(oldReceiptNo);
        f("HINMEICODE")->setValue(oldCodes[0]);
        f("SHOPCODE")->setValue(oldCodes[1]);
        f("PERSONCODE")->setValue(oldCodes[2]);
        card.post();
        // The caller receives the exception; noteChange and flush run only after a commit.
        throw;
    }
    m_book.noteChange();
    m_book.flush();
}

void TReserveCardEditor::ShowCardList(QLineEdit *edit)
{
    // Recorded first, so ChooseFromSelector knows which box receives the choice.
    m_lastEdit = edit;
    TSelectorKind kind = TSelectorKind::None;
    const TFrameKind cardKind = m_state.cardKind();
    const bool income = cardKind == TFrameKind::Income;
    QString codeField;
    if (edit == DBEditHinmei) {
        kind = TSelectorKind::Item;
        codeField = u"HINMEICODE"_s;
    } else if (edit == DBEditShop) {
        kind = TSelectorKind::Shop;
        codeField = u"SHOPCODE"_s;
    } else if (edit == DBEditPerson) {
        kind = TSelectorKind::Person;
        codeField = u"PERSONCODE"_s;
    } else if (edit == DBEditAite) {
        kind = m_state.UseSyusiHimoku && income                            ? TSelectorKind::NonIncome
               : m_state.UseSyusiHimoku && cardKind == TFrameKind::Expense ? TSelectorKind::NonExpense
                                                                           : TSelectorKind::OtherAccount;
        // The account field is the reverse of the category field for the same kind.
        codeField = income ? u"KARICODE"_s : u"KASICODE"_s;
    } else if (edit == DBEditHimoku) {
        kind = cardKind == TFrameKind::Transfer ? TSelectorKind::OtherAccount : TSelectorKind::Category;
        codeField = income ? u"KASICODE"_s : u"KARICODE"_s;
    } else {
        // Any other edit closes the list, and ChooseFromSelector then ignores choices.
        m_lastEdit = nullptr;
        m_selecter->CloseList();
        return;
    }
    m_codeField = codeField;
    QLabel *caption = edit == DBEditHimoku ? LbHimoku : edit == DBEditAite ? LbAite : nullptr;
    m_selecter->BvlLbTitle->setText(caption ? caption->text()
                                    : edit == DBEditHinmei ? u"品 名"_s
                                    : edit == DBEditShop   ? u"店 名"_s
                                                           : u"使用者"_s);
    // The list is given the card's category code when the card is not a transfer and has a row;
    // otherwise it is given 11.
    int code = 11;
    if (cardKind != TFrameKind::Transfer && m_card && m_card->isActive() && !m_card->isEmpty())
        code = m_card->fieldByName(income ? u"KASICODE"_s : u"KARICODE"_s)->asInteger();
    m_selecter->AssistText.clear();
    m_selecter->ShowList(numberOf(kind), code, cardKind, false);
}

void TReserveCardEditor::ChooseFromSelector(int code, const QString &name)
{
    if (!m_card || !m_card->isActive() || m_card->isEmpty() || m_codeField.isEmpty() || !m_lastEdit)
        return;
    WriteValue(qPrintable(m_codeField), code);
    // Loading is set while the name is put in, so the change does not write back as typing.
    m_state.Loading = true;
    m_lastEdit->setText(name);
    // Not modified, so leaving the box does not look the chosen name up again.
    m_lastEdit->setModified(false);
    m_state.Loading = false;
    emit cardEdited();
}

bool TReserveCardEditor::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // Focus on any card edit except the amount and the name opens that edit's list.
    if (edit && event->type() == QEvent::FocusIn && edit != DBEditKingaku && edit != DBEditCardName)
        ShowCardList(edit);
    if (edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter walks the card; passing the amount edit changes nothing. A
            // name the card cannot take keeps the cursor where it was typed.
            if (edit == DBEditHinmei || edit == DBEditShop || edit == DBEditPerson)
                typedName(edit, edit == DBEditHinmei ? "HINMEICODE" : edit == DBEditShop ? "SHOPCODE" : "PERSONCODE");
            // A refused category consumes the key and keeps the focus in the box.
            if ((edit == DBEditHimoku || edit == DBEditAite) && !typedCategory(edit))
                return true;
            // For the amount box, moving the focus emits editingFinished, which takes the amount
            // through typedAmount.
            focusNextChild();
            // The key is consumed, so the edit itself never sees Enter.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
