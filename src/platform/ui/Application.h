#pragma once

#include <exception>
#include <functional>

#include <QApplication>

// The application object. Every event handler runs inside notify(): an EAbort
// ends the handler silently (the user has seen why already); any other exception
// is shown in the standard error box and the program goes on. No exception ever
// crosses the event loop. A paste with nothing on the clipboard does nothing in
// any text editor (EmptyPaste.h).
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows an exception that no handler caught (the standard error box).
    static void handleException(std::exception_ptr error);
    // An error that reached the event loop and that someone else says (the
    // book's data module says damage a page met once, as its check would):
    // true from saidElsewhere, and no box. An empty function takes it away.
    static void setSaidElsewhere(std::function<bool(const std::exception &error)> saidElsewhere);
};
