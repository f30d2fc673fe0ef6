#pragma once

// Page numbers of the main window (the tags of the page actions and the index
// of each page's tab). The numbers are stored in the settings (the page shown
// last, the order of the tabs), so they never change: a new page takes the
// next number, and PageCount follows it.
enum class TPageNo : int {
    Iri = 0,
    Deru = 1,
    Kouza = 2,
    Yosan = 3,
    Tutyo = 4,
    Syukei = 5,
    Nikki = 6,
    Tyusyutu = 7,
    Chart = 8,
    Reserve = 9,
    Kanri = 10,
};

inline constexpr int PageCount = 11;

// A tab index or a number read from the settings as a page; the caller has
// checked the range with IsPageIndex.
constexpr TPageNo PageAt(int index)
{
    return static_cast<TPageNo>(index);
}

constexpr bool IsPageIndex(int index)
{
    return index >= 0 && index < PageCount;
}

// The page's tab index (the number the settings keep).
constexpr int PageIndex(TPageNo page)
{
    return static_cast<int>(page);
}

// How the window offers its pages ("MainForm"/"ViewStyle" in the settings): a
// row of tabs, or a menu of page buttons. Any other stored number reads as tabs.
enum class TViewStyle : int {
    Tabs = 0,
    Menu = 1,
};

constexpr TViewStyle ViewStyleOf(int stored)
{
    return stored == static_cast<int>(TViewStyle::Menu) ? TViewStyle::Menu : TViewStyle::Tabs;
}

// What the running window shows: its view style and whether its tabs carry
// pictures.
struct TWindowLook
{
    TViewStyle viewStyle = TViewStyle::Tabs;
    bool tabImages = true;
};
