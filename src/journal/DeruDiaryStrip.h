#pragma once

#include <QDate>
#include <QObject>

#include "engine/Book.h"

class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QVBoxLayout;
class QWidget;
class TDeruPageSettings;
class TMySpeedButton;

// The diary strip under a journal page's table and detail panel (table entry
// only): the shown day's diary text, kept in the book's table Memo, its file
// menu (a text file into the box, the box into a file) and the strip's
// height, which the user drags and the page's settings keep.
class TDeruDiaryStrip : public QObject
{
    Q_OBJECT
public:
    TDeruDiaryStrip(const TBook &book, TDeruPageSettings &settings, QWidget *page);

    // The strip under `above` (the splitter of table and detail panel), in a
    // splitter of its own that takes the page's main layout.
    void Build(QWidget *above, QVBoxLayout *main);
    // The strip at the height the user left it.
    void Place();
    void SetShown(bool shown);

    // The day's text into the box, read-only (and navy) on or before the lock date.
    void Load(const QDate &day);
    // The box's text as the day's diary when it was changed; an emptied text
    // removes the day's row. Nothing on or before the lock date.
    void Save(const QDate &day);
    // A text file into the box (stored as the shown day's diary at the next
    // save); false, with a message, when the day is locked or the file unread.
    bool OpenFile(const QString &path);
    bool SaveFileAs(const QString &path);

    QSplitter *SplitKondate = nullptr;
    QWidget *PnlKondate = nullptr;
    QLabel *LbMemo = nullptr;
    QPlainTextEdit *Memo = nullptr;
    TMySpeedButton *MySpdBtnPopMenuMemo = nullptr;
    QMenu *PopMenuMemo = nullptr;

private:
    void installMenu();
    void storeHeight();
    TBook m_book;
    TDeruPageSettings &m_settings;
    QWidget *m_page;
};
