#include "platform/ui/ClosingKeyGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

// Watches the whole application: while the dialog runs it notes the key held
// down in it; once the dialog is gone it eats that key until its release.
class ClosingKeyGuard::Filter : public QObject
{
public:
    explicit Filter(QWidget *dialog) : QObject(qApp), m_dialog(dialog) { qApp->installEventFilter(this); }

    // The dialog has closed: with no key of it still down there is nothing to keep.
    void arm()
    {
        m_armed = true;
        if (m_key == 0)
            finish();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        const bool keyEvent =
            type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
        if (!m_armed) {
            if (keyEvent && type != QEvent::ShortcutOverride && insideDialog(watched)) {
                const auto *key = static_cast<QKeyEvent *>(event);
                if (type == QEvent::KeyPress && !key->isAutoRepeat())
                    m_key = key->key();
                else if (type == QEvent::KeyRelease && !key->isAutoRepeat() && key->key() == m_key)
                    m_key = 0;
            }
            return false;
        }
        if (type == QEvent::MouseButtonPress) {
            finish();
            return false;
        }
        if (!keyEvent)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != m_key) {
            if (type == QEvent::KeyPress)
                finish();
            return false;
        }
        // A fresh press of the same key is the user's next one: its release got lost.
        if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
            finish();
            return false;
        }
        if (type == QEvent::KeyRelease && !key->isAutoRepeat())
            finish();
        return true;
    }

private:
    bool insideDialog(QObject *watched) const
    {
        auto *w = qobject_cast<QWidget *>(watched);
        return w && m_dialog && (w == m_dialog || m_dialog->isAncestorOf(w));
    }

    void finish()
    {
        if (m_done)
            return;
        m_done = true;
        qApp->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWidget> m_dialog;
    int m_key = 0;
    bool m_armed = false;
    bool m_done = false;
};

ClosingKeyGuard::ClosingKeyGuard(QWidget *dialog) : m_filter(new Filter(dialog)) {}

ClosingKeyGuard::~ClosingKeyGuard()
{
    m_filter->arm();
}
