#pragma once

struct TBook;
class TMySpeedButton;

// The switches the pages share through the book's own store ("State"), each
// shown by a page's own toggle button.
enum class TSharedSwitch {
    IncludeReserved, // 予約: scheduled lines count in the figures
    TokubetuShow,    // 特別: the special categories show
};

// A click on a page's toggle of a shared switch: the book's store takes the
// button's state first and the book's values after, so a store that cannot
// be written (it throws) leaves the values as they were and puts the button
// back to them. Turning the special categories on or off reloads the book's
// category caches. The page refreshes what it shows itself.
void StoreSharedSwitch(const TBook &book, TMySpeedButton *button, TSharedSwitch which);
