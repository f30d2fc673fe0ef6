#pragma once

// Runs `act` on the next modal window as soon as it is up (polled from the event
// loop the modal window runs), for a test that opens a form with exec(). The
// watch ends with the window or when the returned pointer is deleted.

#include <functional>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

inline QPointer<QTimer> onNextModal(const std::function<void(QWidget *)> &act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
    return timer;
}
