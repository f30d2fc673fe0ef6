#pragma once

#include <functional>

#include <QAbstractButton>
#include <QList>

class QComboBox;
class QLabel;
class QString;
class QWidget;
class TFrameBtn;
class TShapeBtn;
struct TBook;
struct TNenSyukeiSwitches;

// The switch bar the 集計 and グラフ pages share: both compute with the same
// switches, so both show them alike and a switch or a filter set on one page
// is stored the same way on the other. Each page lays the buttons out in its
// own rows; what they are, how they are made, shown, wired and stored is here.
struct TNenSyukeiControls
{
    TFrameBtn *FrBtnHassei = nullptr;
    TFrameBtn *FrBtnRuikei = nullptr;
    TFrameBtn *FrBtnGetuji = nullptr;
    TFrameBtn *FrBtnNenji = nullptr;
    TFrameBtn *FrBtnGetudo = nullptr;
    TFrameBtn *FrBtnKoyomi = nullptr;
    TFrameBtn *FrBtnSuryou = nullptr;
    TFrameBtn *FrBtnJyouken = nullptr;
    TShapeBtn *SpBtnTokubetu = nullptr;
    TShapeBtn *SpBtnReserve = nullptr;
    QWidget *PnlBarJyouken = nullptr;
    QComboBox *CmbBoxHimoku = nullptr;
    QComboBox *CmbBoxHinmei = nullptr;
    QComboBox *CmbBoxShop = nullptr;
    QComboBox *CmbBoxPerson = nullptr;
    QComboBox *CmbBoxKouza = nullptr;

    // The speed-button groups of the switches on the page's bar (a group is
    // one parent's), and whether 期間発生額 and 累計額 may both be up.
    struct Groups
    {
        int hassei = 1;
        bool hasseiAllUp = false;
        int getuji = 2;
        int getudo = 3;
        int suryou = 4;
        int jyouken = 5;
    };
    // Makes the eight switches on parent, each at least minWidth wide, with
    // 期間発生額, 月次 and 月度 down.
    void makeSwitches(QWidget *parent, int minWidth, const Groups &groups);
    // Makes 特別 and 予約 on parent, in their groups.
    void makeSharedShapes(QWidget *parent, int tokubetuGroup, int reserveGroup);
    // Makes the hidden filter bar on parent with its five boxes; changed runs
    // on every change of a box's choice. Returns the five labels (the
    // account's last).
    QList<QLabel *> makeFilterBar(QWidget *parent, const std::function<void()> &changed);

    // Shows switches and the book's 予約 and 特別 on the buttons.
    void showSwitches(const TNenSyukeiSwitches &switches, const TBook &book) const;
    // The five boxes' codes and texts into switches.
    void storeFilters(TNenSyukeiSwitches &switches) const;
    // The boxes that list a filter, in the bar's order.
    QList<QComboBox *> filterBoxes() const;
};

// Wires the switches to the page's handlers of the same names: a click on
// either button of a pair goes to the pair's handler.
template <class Page>
void ConnectNenSyukeiSwitches(Page *page)
{
    const auto clicked = [page](auto *button, void (Page::*handler)()) {
        QObject::connect(button, &QAbstractButton::clicked, page, handler);
    };
    clicked(page->FrBtnHassei, &Page::HasseiClick);
    clicked(page->FrBtnRuikei, &Page::HasseiClick);
    clicked(page->FrBtnGetuji, &Page::GetujiClick);
    clicked(page->FrBtnNenji, &Page::GetujiClick);
    clicked(page->FrBtnGetudo, &Page::GetudoClick);
    clicked(page->FrBtnKoyomi, &Page::GetudoClick);
    clicked(page->FrBtnSuryou, &Page::SuryouClick);
    clicked(page->FrBtnJyouken, &Page::JyoukenClick);
    clicked(page->SpBtnReserve, &Page::ReserveClick);
    clicked(page->SpBtnTokubetu, &Page::TokubetuClick);
}

// A switch of the pages' tool bars: as wide as its caption needs, and at least
// `minWidth`.
TFrameBtn *MakeSwitchButton(QWidget *parent, const QString &name, const QString &caption, int group, bool allowAllUp,
                            int minWidth);

// The code of the chosen entry of a filter box; 0 (all) when none is chosen.
int FilterComboCode(QComboBox *combo);

// Without account management no account filter may stay in force unseen.
void DropHiddenKouzaFilter(TNenSyukeiSwitches &switches, const TBook &book);

// The 予約 switch: whether reserved lines count, kept in the book's state.
void StoreIncludeReserved(const TBook &book, bool include);

// The 特別 switch: whether special categories show, kept in the book's state;
// the category lists are reloaded to follow it.
void StoreTokubetuShow(const TBook &book, bool show);
