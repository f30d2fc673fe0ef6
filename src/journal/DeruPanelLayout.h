#pragma once

#include <QObject>

class QHBoxLayout;
class QSplitter;
class TFrameDeru;
class TMySpeedButton;

// How a journal page is laid out for its user: the splitter between the left
// side (table or slip list) and the detail panel, the ↓/↑ button that puts the
// panel beside the table or under it at the size the user last gave it in the
// input mode, and the ＋/－ button that shows the extra controls (the save,
// undo and cancel-all buttons, the move button and the day bar).
class TDeruPanelLayout : public QObject
{
    Q_OBJECT
public:
    explicit TDeruPanelLayout(TFrameDeru &page);

    // The splitter, made before the panels it holds.
    QSplitter *BuildSplit();
    // The two buttons at the end of the detail header.
    void BuildButtons(QHBoxLayout *header);
    // What the buttons and a drag of the splitter do.
    void Wire();

    // The detail panel beside the table (4) or under it (1, 2), at the size
    // the user last gave it in the input mode; the place goes to the settings.
    void Place(int align);
    // The panel's size of the input mode into the settings.
    void StoreSize();
    bool AtRight() const;
    int Size() const;
    // The extra controls shown (down) or hidden; the move button and the day
    // bar belong to table entry only.
    void ShowExtraControls(bool down);

    QSplitter *Split = nullptr;
    TMySpeedButton *SpBtnMeisaiPnl = nullptr; // ↓/↑: the detail panel beside or under the table
    TMySpeedButton *SpBtnControl = nullptr;   // ＋/－: the extra controls

private:
    TFrameDeru &m_page;
};
