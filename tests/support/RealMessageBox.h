#pragma once

// Lets the program's real message box come up while act runs, and closes it
// with Enter as a user does: the box takes the focus from the window and
// gives it back when it goes, which a scripted answer never does. The window
// is then made active again, as a window manager would (the offscreen
// platform does not). The box's text comes back; empty when none came.

#include <functional>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "platform/prompt/DialogScript.h"

inline QString closeRealMessageBox(QWidget *window, const std::function<void()> &act)
{
    QString shown;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&shown, &closer] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            closer.stop();
            shown = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    closer.start();
    DialogScript::setRefuseUnscripted(false);
    act();
    (void)QTest::qWaitFor([&closer] { return !closer.isActive(); }, 2000);
    DialogScript::setRefuseUnscripted(true);
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window);
    return shown;
}
