#pragma once

#include <exception>

#include <QApplication>

// Whoever owns what may have said an error already (the start-up, for the
// book's session, which says damage a page met once, as its check
// would), answering the application object for an error that reached the
// event loop.
class ErrorSaidElsewhere
{
public:
    virtual ~ErrorSaidElsewhere() = default;
    // True when error has been said to the user already, and no box is due.
    virtual bool saidElsewhere(const std::exception &error) const = 0;
};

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

    // Shows an exception that no handler caught (the standard error box),
    // unless the application object's ErrorSaidElsewhere says it was said.
    static void handleException(std::exception_ptr error);
    // Who is asked whether an error that reached the event loop was said
    // already; null: nobody, every error gets its box. It outlives the
    // setting, or is taken away first.
    void setSaidElsewhere(const ErrorSaidElsewhere *saidElsewhere) { m_saidElsewhere = saidElsewhere; }

private:
    const ErrorSaidElsewhere *m_saidElsewhere = nullptr;
};
