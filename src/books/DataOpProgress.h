#pragma once

#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include "platform/ui/InputHold.h"

class Database;
class QProgressDialog;
class QWidget;

// Work of the data operations that the engine may take a while over: a
// listing of a long journal, a bulk change over twenty years, a statement
// typed on the SQL page. While it lives, the engine calls back every so many
// of its steps; once the work has taken a moment a bar comes up with
// キャンセル, and every call back repaints the window (some thirty times a
// second), so the program never looks hung. キャンセル interrupts the
// statement the engine is running (it fails with SQLITE_INTERRUPT and its
// transaction is rolled back by the caller) and stops the caller's own loop
// at its next step().
//
// While the bar is up the windows under it are held (TInputHold): the user
// can do nothing but watch or cancel, and the connection refuses to be used from the events it
// pumps (Database::working), so nothing reaches the engine in the middle of a
// statement.
class TDataOpProgress
{
public:
    // over: a widget of the data operations the work runs for; the bar stands
    // over its window while it is shown (they cover the main window).
    TDataOpProgress(Database &db, const QString &caption, QWidget *over = nullptr);
    ~TDataOpProgress();
    TDataOpProgress(const TDataOpProgress &) = delete;
    TDataOpProgress &operator=(const TDataOpProgress &) = delete;

    // For a loop of the caller's own between statements: done of total (a
    // total of 0 shows a moving bar). True once キャンセル was pressed.
    bool step(qint64 done = 0, qint64 total = 0);
    bool cancelled() const { return m_cancelled; }
    // The bar tells the number of rows read so far, as rows holds it at
    // each repaint (nullptr: no count).
    void showRows(const qint64 *rows) { m_rows = rows; }
    // Whether the bar has come up.
    bool shown() const { return m_dialog != nullptr; }

    // Milliseconds of work before the bar comes up (tests set 0).
    static int showAfterMs();
    static void setShowAfterMs(int ms);
    // The bar's caption while one is up (for tests): its dialog's object name.
    static QString dialogObjectName();

private:
    bool tick();
    QWidget *ownerWindow() const;

    Database &m_db;
    QString m_caption;
    QPointer<QWidget> m_over;
    QElapsedTimer m_timer;
    qint64 m_lastPaint = -1;
    qint64 m_done = 0;
    qint64 m_total = 0;
    bool m_cancelled = false;
    const qint64 *m_rows = nullptr;
    std::unique_ptr<QProgressDialog> m_dialog;
    std::optional<TInputHold::Bar> m_hold;
    TDataOpProgress *m_previous = nullptr;
};
