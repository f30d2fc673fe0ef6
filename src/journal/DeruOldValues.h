#pragma once

#include <QObject>

#include "journal/LastEnteredValues.h"

class QPoint;
class TFrameDeru;
class TOldValueHeader;

// The header over a journal page's detail grid that shows the value last
// entered in each column (LastEntered keeps them); a click on a section writes
// its value into the current line, a new line or every line by the
// selector's write mode. It works on the lines of the page it serves.
class TDeruOldValues : public QObject
{
    Q_OBJECT
public:
    explicit TDeruOldValues(TFrameDeru &page);

    // The header, over the detail grid.
    void SetUpOldValueHeader();
    // A click on a section of the header: by the write mode, or into every line with 一括.
    void HdCtrOldValueMouseDown(int section, const QPoint &pos);
    // Writes a section's previous value into the current or a new line by the mode.
    void ApplyOldValue(int section, int mode);
    void ApplyOldValueToAllLines(int section);
    // Ctrl+Enter: the previous value of the current column into the current line.
    void ApplyOldValueToCurrentColumn();
    // Puts the current line into edit state; refuses slips' lines in table mode.
    bool EditLineIfAllowed();

    TOldValueHeader *HdCtrOldValue = nullptr;
    TLastEnteredValues LastEntered;

private:
    TFrameDeru &m_page;
};
