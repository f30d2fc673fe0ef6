#pragma once

#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include "platform/ui/InputHold.h"

class QProgressDialog;
class QWidget;

// The window of a long print or export: how far the work got, and キャンセル.
// It comes up once the work has taken a moment, so a one-page print shows no
// flash; every step keeps the program's windows painted. A click on キャンセル
// makes the next step throw EAbort, which the print run and the export catch:
// they drop what they wrote, and the older file of the name stays. While it
// is up the program's other windows are held (TInputHold).
class TPrintProgress
{
public:
    TPrintProgress(const QString &caption, QWidget *parent);
    ~TPrintProgress();
    TPrintProgress(const TPrintProgress &) = delete;
    TPrintProgress &operator=(const TPrintProgress &) = delete;

    // done out of total; cheap to call often. Throws EAbort once キャンセル
    // was clicked.
    void step(qint64 done, qint64 total);
    bool wasCanceled() const;
    // The window while it is up (tests click its button).
    QProgressDialog *dialog() const { return m_dialog.get(); }

    // Milliseconds of work before the window comes up; tests set 0 so that it
    // comes at the first step.
    static int ShowAfterMs;

private:
    QString m_caption;
    QPointer<QWidget> m_parent;
    QElapsedTimer m_timer;
    qint64 m_lastPaint = -1;
    std::unique_ptr<QProgressDialog> m_dialog;
    std::optional<TInputHold::Bar> m_hold;
};
