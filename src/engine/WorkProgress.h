#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QString>

// The window of a WorkProgress: shows the work done, in thousandths, and lets
// the screen repaint.
class Database;
class TEngineWindows;

class WorkProgressWindow
{
public:
    virtual ~WorkProgressWindow() = default;
    virtual void setValue(int permille) = 0;
    // The line under the caption that names what is being worked on.
    virtual void setText(const QString &text) { (void)text; }
    // Gives the window a キャンセル button; cancelRequested() says whether
    // it was pressed.
    virtual void offerCancel() {}
    virtual bool cancelRequested() const { return false; }
    // The work goes on after all: the bar shows again, its キャンセル unpressed.
    virtual void resume() {}
};

// The bar shown while the program does long work the user has to wait for
// (the backup at closing, the check of a book after an unclean end). It comes
// up only once the work has taken a moment, so a small book closes and opens
// without a flash, and every step repaints it. Work that can stop between
// its steps offers キャンセル; the work asks cancelRequested() when it may
// stop. The window is made by the engine windows the bar is handed; the ones
// that show nothing (a program without widgets, most tests) leave it a count.
//
// Work made of several pieces shows one bar: while a Part of the bar lives,
// every WorkProgress made (by the routines the work calls) shows nothing of
// its own and fills that part of the bar instead, so that a password change
// over a dozen backups is one bar under one caption, not a bar per routine
// under the routine's own.
class WorkProgress
{
public:
    enum class Cancel { No, Offered };

    // showAfterMs: the moment the window comes up, when sooner than
    // ShowAfterMs (work the user has just asked for and waits on).
    WorkProgress(const TEngineWindows &windows, const QString &caption, Cancel cancel = Cancel::No,
                 int showAfterMs = -1);
    ~WorkProgress();
    WorkProgress(const WorkProgress &) = delete;
    WorkProgress &operator=(const WorkProgress &) = delete;

    // done out of total; cheap to call often.
    void step(qint64 done, qint64 total);
    // Names what is being worked on, under the caption (a bar filling a part
    // of another leaves that one's text as it is).
    void setText(const QString &text);
    // Whether the user pressed キャンセル.
    bool cancelRequested() const;
    // The user chose to go on after pressing キャンセル.
    void resumeAfterCancel();
    // Whether the window has come up (for tests and the benchmark).
    bool shown() const;

    // The share [from, to) of total of a bar that the bars made while this
    // lives fill, each from its start to its end; step() moves within it too.
    class Part
    {
    public:
        Part(WorkProgress &bar, qint64 from, qint64 to, qint64 total);
        ~Part();
        Part(const Part &) = delete;
        Part &operator=(const Part &) = delete;
        void step(qint64 done, qint64 total);

    private:
        WorkProgress &m_bar;
        qint64 m_from;
        qint64 m_to;
        qint64 m_total;
        Part *m_outer;
        friend class WorkProgress;
    };

    // Milliseconds of work before the window comes up (tests set 0).
    static int ShowAfterMs;

private:
    const TEngineWindows &m_windows;
    QString m_caption;
    QString m_text;
    bool m_cancel = false;
    int m_showAfterMs = -1;
    QElapsedTimer m_timer;
    qint64 m_lastPaint = -1;
    std::unique_ptr<WorkProgressWindow> m_window;
    // The part of an outer bar this one fills, when it was made inside one.
    Part *m_fills = nullptr;
};

// Keeps the bar moving while one long statement of the engine runs on db:
// from `from` it creeps towards `to` (of 1000) without ever reaching it,
// until the handler is taken off (db.setProgressHandler({})).
void WatchStatement(Database &db, WorkProgress &bar, qint64 from, qint64 to);
