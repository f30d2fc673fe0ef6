#pragma once

#include <memory>

#include <QIcon>
#include <QObject>
#include <QString>

#include "engine/Book.h"
#include "platform/ui/Application.h"

class SingleInstance;
class TDatMod;
class TDatModSql;
class TMainForm;
class TProgramWindows;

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
