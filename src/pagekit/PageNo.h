#pragma once

// Page numbers of the main window (the tags of the page actions). The numbers
// are stored in the settings (the page shown last, the order of the tabs), so
// they never change.
enum TPageNo {
    pgIri = 0, pgDeru, pgKouza, pgYosan, pgTutyo, pgSyukei, pgNikki, pgTyusyutu, pgChart, pgReserve, pgKanri,
    PageCount
};
