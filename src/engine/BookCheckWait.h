#pragma once

#include <QObject>

class TDatMod;

// Tells the window when it waits for the check aside of its book under the
// check's bar (its first figures, a save): what the user presses meanwhile
// is for the window to keep and carry out or refuse once the wait is over,
// not for the bar to throw away. One for the program; each window listens
// for its own session.
class TBookCheckWait : public QObject
{
    Q_OBJECT

public:
    static TBookCheckWait &instance()
    {
        static TBookCheckWait wait;
        return wait;
    }

signals:
    // The wait begins; the bar comes soon.
    void begins(TDatMod *session);
    // The wait is over and its bar gone; bookGoes: the check found the shown
    // book damaged and it is about to be let go for its mend
    // (TDatMod::bookAboutToGo follows), so what was pressed goes with it.
    void ended(TDatMod *session, bool bookGoes);
};
