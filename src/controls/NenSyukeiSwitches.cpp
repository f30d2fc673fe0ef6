/*
 * Helpers for a summary's switches: they create group toggle buttons sized to their caption, build
 * a bar of five filter combos that report changes through one callback, copy the combos' chosen
 * codes and texts into a TNenSyukeiSwitches, and store two flags both in the book's values and in
 * its ini file.
 */
#include "controls/NenSyukeiSwitches.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include "figures/NenSyukeiData.h"
#include "controls/FrameBtn.h"
#include "controls/ListCombos.h"
#include "engine/Book.h"
#include "engine/DatMod.h"
#include "engine/HimokuCache.h"
#include "engine/MyMemIniFile.h"
#include "engine/Vocabulary.h"

using namespace Qt::StringLiterals;

TFrameBtn *MakeSwitchButton(QWidget *parent, const QString &name, const QString &caption, int group, bool allowAllUp,
                            int minWidth)
{
    auto *b = new TFrameBtn(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setGroupIndex(group);
    b->setAllowAllUp(allowAllUp);
    // The width is the caption's advance plus 16 but never below minWidth: a 40-pixel caption with
    // minWidth 64 gives 64, a 60-pixel one gives 76.
    b->setFixedSize(std::max(b->fontMetrics().horizontalAdvance(caption) + 16, minWidth), 24);
    return b;
}

int FilterComboCode(QComboBox *combo)
{
    // With nothing selected the code is 0, the same as the leading all-entry, so the two read
    // alike.
    return combo->currentIndex() >= 0 ? combo->currentData().toInt() : 0;
}

QList<QLabel *> BuildNenSyukeiFilterBar(QWidget *bar, QComboBox *&himoku, QComboBox *&hinmei, QComboBox *&shop,
                                        QComboBox *&person, QComboBox *&kouza, const std::function<void()> &changed)
{
    auto *filters = new QHBoxLayout(bar);
    filters->setContentsMargins(4, 0, 4, 0);
    filters->addWidget(new QLabel(u"条件付き集計"_s, bar));
    QList<QLabel *> labels;
    // The lambda captures the layout and label list by reference, which holds because it runs only
    // within this call.
    auto filter = [&](QComboBox *&combo, const QString &name, const QString &label) {
        auto *lb = new QLabel(label, bar);
        labels << lb;
        filters->addWidget(lb);
        combo = new QComboBox(bar);
        combo->setObjectName(name);
        combo->setMinimumContentsLength(8);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->addItem(AllChoiceText, 0);
        filters->addWidget(combo);
        // Connected after the first item is added, so building the combo fires no change; changed
        // is copied into the slot so it outlives this call.
        QObject::connect(combo, &QComboBox::currentIndexChanged, bar, [changed] { changed(); });
    };
    filter(himoku, u"CmbBoxHimoku"_s, u"費目"_s);
    filter(hinmei, u"CmbBoxHinmei"_s, u"品名"_s);
    filter(shop, u"CmbBoxShop"_s, u"店名"_s);
    filter(person, u"CmbBoxPerson"_s, u"使用者"_s);
    filter(kouza, u"CmbBoxKouza"_s, u"口座"_s);
    filters->addStretch(1);
    // The list holds the five field labels, not the heading label.
    return labels;
}

void StoreNenSyukeiFilters(TNenSyukeiSwitches &d, QComboBox *himoku, QComboBox *hinmei, QComboBox *shop,
                           QComboBox *person, QComboBox *kouza)
{
    d.HimokuCode = FilterComboCode(himoku);
    d.KouzaCode = FilterComboCode(kouza);
    d.HinmeiCode = FilterComboCode(hinmei);
    d.ShopCode = FilterComboCode(shop);
    d.PersonCode = FilterComboCode(person);
    d.HimokuText = himoku->currentText();
    d.KouzaText = kouza->currentText();
    d.HinmeiText = hinmei->currentText();
    d.ShopText = shop->currentText();
    d.PersonText = person->currentText();
}

void StoreIncludeReserved(const TBook &book, bool include)
{
    book.values->IncludeReservedFlag = include;
    // The in-memory flag is always set; the ini is written only when the book has one.
    if (TMyMemIniFile *ini = BookIniOf(book))
        ini->WriteBoolAndUpdate(u"State"_s, u"IncludeReseved"_s, include);
}

void StoreTokubetuShow(const TBook &book, bool show)
{
    book.values->TokubetuShowFlag = show;
    if (TMyMemIniFile *ini = BookIniOf(book))
        ini->WriteBoolAndUpdate(u"State"_s, u"TokubetuShow"_s, show);
    // The himoku caches are reloaded with the new flag only while the book's data is open.
    if (book.dm && book.dm->DataOpen)
        LoadHimokuCaches(*book.caches, book.dm->MainDatabase, show);
}
