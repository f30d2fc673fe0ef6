#pragma once

#include <functional>
#include <memory>

#include <QIcon>
#include <QObject>
#include <QString>

#include "engine/Book.h"
#include "platform/ui/Application.h"

class SingleInstance;
class TBookOpener;
class TDatMod;
class TDatModSql;
class TMainForm;
class TProgramWindows;
struct TStartupOpening;

// The book steps a start may show, which the start-up runs as it decides what
// opens (OpenBookAtStart): with no book registered the first-book steps (true
// when they left the session pointed at a book they made), with several the
// chooser (which opens the book chosen itself). Unset: none is shown.
struct StartupBookSteps
{
    std::function<bool(TBookOpener &books)> firstBook;
    std::function<void(TBookOpener &books)> chooser;
};
// The program's: the first-book wizard and the chooser of its dialogs, the
// wizard reading the first version's data through importVer1 (unset: that
// choice of the wizard ends like a cancel).
StartupBookSteps ProgramBookSteps(std::function<int()> importVer1 = {});

// The start-up opening, run once when the main window is first shown. The
// start-up decides what opens and the session opens what it is told: with one
// book registered that book (whatever the current name says), with none the
// first-book steps and
// the book they made, with several the chooser's choice. A start ended by the
// user without a book (the first-book steps or the chooser closed without
// one) failed in nothing: it comes to cancelled. An error is said.
TStartupOpening OpenBookAtStart(TDatMod &session, const StartupBookSteps &steps);

// The program's start-up, step by step, so that main() and the tests run the
// same code: refuse a second copy (it raises the first copy's window and ends),
// fix the formats for the whole run, name the application, make the modules and
// the main window in order, run the event loop, let go of the instance lock.
// As the owner of the session, it answers the application object whether an
// error that reached the event loop was said by the session already.
class Startup : public QObject, private ErrorSaidElsewhere
{
    Q_OBJECT
public:
    // The single-instance name ("mutex") and the application title.
    static QString mutexName();
    static QString applicationTitle();
    // The name of the installed desktop entry and of the program's icon in the
    // icon theme, and the icon every window carries.
    static QString desktopFileName();
    static QIcon programIcon();

    explicit Startup(QObject *parent = nullptr);
    ~Startup() override;

    // True for the first copy, which now holds the instance lock. False when
    // this copy must end without making any window: another copy runs and has
    // been asked to come to the front (exit code 0), or the running copy could
    // not be reached or the lock not be made, which is said (exit code 1).
    bool claimInstance();
    // The exit code of a copy that claimInstance() turned away.
    int exitCode() const { return m_exitCode; }
    // Formats of the whole run ("yy/MM/dd", two-digit-year window 50, no currency
    // symbol, 0 currency decimals) and the application title.
    void prepareApplication();
    // Loads Qt's Japanese translation for its standard dialogs; false when it
    // is not installed (the dialogs then stay in Qt's own language).
    static bool installQtTranslation();
    // The session, the query module and the main window, in that order.
    void createModules();
    // Shows the main window, runs the event loop until it closes, lets go of the
    // lock; the exit code.
    int run();
    // All of the above; what main() calls.
    int execute();

    TMainForm *mainForm() const;
    // The book the start-up made and handed on (empty before createModules()).
    const TBook &book() const { return m_book; }
    // The session the start-up made (null before createModules()).
    TDatMod *session() const { return m_datMod.get(); }

signals:
    // Another start asked this copy to come to the front, and its window did.
    void mainWindowRaised();

private:
    void raiseMainWindow();
    bool saidElsewhere(const std::exception &error) const override;

    std::unique_ptr<SingleInstance> m_instance;
    int m_exitCode = 0;
    // Freed in reverse order of creation: main window, query module,
    // session, and last the windows the session asks through.
    std::unique_ptr<TProgramWindows> m_windows;
    std::unique_ptr<TDatMod> m_datMod;
    std::unique_ptr<TDatModSql> m_datModSql;
    // The book every part is handed, made once the session and the query module are.
    TBook m_book;
    std::unique_ptr<TMainForm> m_mainForm;
};
