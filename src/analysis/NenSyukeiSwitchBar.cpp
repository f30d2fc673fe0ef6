/*
 * Builds the controls that both pages share: the paired switch buttons, the 特別 and 予約 shape
 * buttons, and a hidden bar of five filter boxes. It then copies a TNenSyukeiSwitches onto them
 * and reads the filter choices back into one. Each page passes its own group numbers and lays the
 * widgets out itself, so these functions only create, set and read them. 予約 and 特別 are kept in the
 * book's values and its state file rather than in the switches; changing 特別 also reloads the
 * category caches of an open book.
 */
#include "analysis/NenSyukeiSwitchBar.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include "controls/FrameBtn.h"
#include "controls/ListCombos.h"
#include "controls/ShapeBtn.h"
#include "engine/Book.h"
#include "engine/HimokuCache.h"
#include "engine/MyMemIniFile.h"
#include "engine/Vocabulary.h"
#include "figures/NenSyukeiData.h"

using namespace Qt::StringLiterals;

TFrameBtn *MakeSwitchButton(QWidget *parent, const QString &name, const QString &caption, int group, bool allowAllUp,
                            int minWidth)
{
    auto *b = new TFrameBtn(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setGroupIndex(group);
    b->setAllowAllUp(allowAllUp);
    // The width is the caption's advance plus 16, but never below minWidth: a 40-pixel caption
    // with minWidth 56 gives 56, and a 60-pixel one gives 76. The height is always 24.
    b->setFixedSize(std::max(b->fontMetrics().horizontalAdvance(caption) + 16, minWidth), 24);
    return b;
}

void TNenSyukeiControls::makeSwitches(QWidget *parent, int minWidth, const Groups &g)
{
    // Every switch gets the page's least width, and both buttons of a pair get the same group
    // number.
    const auto make = [&](const QString &name, const QString &caption, int group, bool allowAllUp) {
        return MakeSwitchButton(parent, name, caption, group, allowAllUp, minWidth);
    };
    FrBtnHassei = make(u"FrBtnHassei"_s, u"期間発生額"_s, g.hassei, g.hasseiAllUp);
    FrBtnRuikei = make(u"FrBtnRuikei"_s, u"累計額"_s, g.hassei, g.hasseiAllUp);
    FrBtnGetuji = make(u"FrBtnGetuji"_s, u"月次"_s, g.getuji, false);
    FrBtnNenji = make(u"FrBtnNenji"_s, u"年次"_s, g.getuji, false);
    FrBtnGetudo = make(u"FrBtnGetudo"_s, u"月度"_s, g.getudo, false);
    FrBtnKoyomi = make(u"FrBtnKoyomi"_s, u"暦月"_s, g.getudo, false);
    // 数量表示 and 条件集計 may be up on their own, while the period and month pairs never allow all up.
    FrBtnSuryou = make(u"FrBtnSuryou"_s, u"数量表示"_s, g.suryou, true);
    FrBtnJyouken = make(u"FrBtnJyouken"_s, u"条件集計"_s, g.jyouken, true);
    // The starting state: 期間発生額, 月次 and 月度 down.
    FrBtnHassei->SetDown(true);
    FrBtnGetuji->SetDown(true);
    FrBtnGetudo->SetDown(true);
}

void TNenSyukeiControls::makeSharedShapes(QWidget *parent, int tokubetuGroup, int reserveGroup)
{
    const auto shape = [parent](const QString &name, const QString &caption, int group) {
        // Shape buttons are a fixed 48 by 24 whatever their caption, and may both be up.
        auto *b = new TShapeBtn(parent);
        b->setObjectName(name);
        b->setText(caption);
        b->setGroupIndex(group);
        b->setAllowAllUp(true);
        b->setFixedSize(48, 24);
        return b;
    };
    SpBtnTokubetu = shape(u"SpBtnTokubetu"_s, u"特別"_s, tokubetuGroup);
    SpBtnReserve = shape(u"SpBtnReserve"_s, u"予約"_s, reserveGroup);
}

QList<QLabel *> TNenSyukeiControls::makeFilterBar(QWidget *parent, const std::function<void()> &changed)
{
    PnlBarJyouken = new QWidget(parent);
    PnlBarJyouken->setObjectName(u"PnlBarJyouken"_s);
    QWidget *bar = PnlBarJyouken;
    auto *filters = new QHBoxLayout(bar);
    filters->setContentsMargins(4, 0, 4, 0);
    filters->addWidget(new QLabel(u"条件付き集計"_s, bar));
    QList<QLabel *> labels;
    // Labels are collected in the bar's order, so the last one returned belongs to the account
    // box.
    auto filter = [&](QComboBox *&combo, const QString &name, const QString &label) {
        auto *lb = new QLabel(label, bar);
        labels << lb;
        filters->addWidget(lb);
        combo = new QComboBox(bar);
        combo->setObjectName(name);
        combo->setMinimumContentsLength(8);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The first entry is "all", with code 0, which FilterComboCode and the switches treat as
        // no filter.
        combo->addItem(AllChoiceText, 0);
        filters->addWidget(combo);
        // The handler copies changed, so the call works after makeFilterBar returns; with bar as
        // context, the connection ends when the bar is destroyed.
        QObject::connect(combo, &QComboBox::currentIndexChanged, bar, [changed] { changed(); });
    };
    filter(CmbBoxHimoku, u"CmbBoxHimoku"_s, u"費目"_s);
    filter(CmbBoxHinmei, u"CmbBoxHinmei"_s, u"品名"_s);
    filter(CmbBoxShop, u"CmbBoxShop"_s, u"店名"_s);
    filter(CmbBoxPerson, u"CmbBoxPerson"_s, u"使用者"_s);
    filter(CmbBoxKouza, u"CmbBoxKouza"_s, u"口座"_s);
    filters->addStretch(1);
    // The bar starts hidden; the pages show it when 条件集計 is on.
    PnlBarJyouken->hide();
    return labels;
}

void TNenSyukeiControls::showSwitches(const TNenSyukeiSwitches &s, const TBook &book) const
{
    // 予約 and 特別 are read from the book's values, not from the switches, so both pages show the
    // book's current choice.
    SpBtnReserve->SetDown(book.values->IncludeReservedFlag);
    SpBtnTokubetu->SetDown(book.values->TokubetuShowFlag);
    (s.Hassei ? FrBtnHassei : FrBtnRuikei)->SetDown(true);
    (s.Getuji ? FrBtnGetuji : FrBtnNenji)->SetDown(true);
    (s.Getudo ? FrBtnGetudo : FrBtnKoyomi)->SetDown(true);
    // The quantity switch is shared with the other page, which may have changed it.
    FrBtnSuryou->SetDown(s.Suryou);
    // Only the button's state is set here; the filter bar's visibility is left to the page.
    FrBtnJyouken->SetDown(s.JyoukenOn);
}

int FilterComboCode(QComboBox *combo)
{
    // An empty box, or one with nothing chosen (index -1), gives 0, the same as "all".
    return combo->currentIndex() >= 0 ? combo->currentData().toInt() : 0;
}

void TNenSyukeiControls::storeFilters(TNenSyukeiSwitches &d) const
{
    d.HimokuCode = FilterComboCode(CmbBoxHimoku);
    d.KouzaCode = FilterComboCode(CmbBoxKouza);
    d.HinmeiCode = FilterComboCode(CmbBoxHinmei);
    d.ShopCode = FilterComboCode(CmbBoxShop);
    d.PersonCode = FilterComboCode(CmbBoxPerson);
    d.HimokuText = CmbBoxHimoku->currentText();
    d.KouzaText = CmbBoxKouza->currentText();
    d.HinmeiText = CmbBoxHinmei->currentText();
    d.ShopText = CmbBoxShop->currentText();
    d.PersonText = CmbBoxPerson->currentText();
}

QList<QComboBox *> TNenSyukeiControls::filterBoxes() const
{
    // Same order as the bar: category, item, shop, person, account.
    return {CmbBoxHimoku, CmbBoxHinmei, CmbBoxShop, CmbBoxPerson, CmbBoxKouza};
}

void DropHiddenKouzaFilter(TNenSyukeiSwitches &switches, const TBook &book)
{
    // When accounts are in use the account filter is kept as it stands.
    if (book.values->KouzaUseFlag)
        return;
    switches.KouzaCode = 0;
    switches.KouzaText = AllChoiceText;
}

void StoreIncludeReserved(const TBook &book, bool include)
{
    // The value in memory changes even when the book has no state file; the file is written only
    // when there is one.
    book.values->IncludeReservedFlag = include;
    if (TMyMemIniFile *ini = BookIniOf(book))
        ini->WriteBoolAndUpdate(u"State"_s, u"IncludeReseved"_s, include);
}

void StoreTokubetuShow(const TBook &book, bool show)
{
    book.values->TokubetuShowFlag = show;
    if (TMyMemIniFile *ini = BookIniOf(book))
        ini->WriteBoolAndUpdate(u"State"_s, u"TokubetuShow"_s, show);
    // A closed book only keeps the flag; the category caches are reloaded for an open one.
    if (book.isOpen())
        LoadHimokuCaches(*book.caches, book.db(), show);
}
