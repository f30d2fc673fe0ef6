#pragma once

#include <QString>

#include "engine/BookOpener.h"

class TBookData;
class TDatMod;
class TEngineWindows;

// The data password of the session's book (DataPassword.h: the book's
// file keyed with it): the key the book was logged in with, the log-in's
// reading of the book and its question for the password while the book
// cannot be read, the record of the book's protection after a log-in, and
// the setting, change and removal of the password with the copies the
// program keeps of the book. The session holds one for its whole life and
// works on the book it has open; this asks the user through the session's
// windows.
class TBookPassword
{
public:
    explicit TBookPassword(TDatMod &session);

    // Whether the logged-in book has a data password.
    bool BookProtected() const { return !m_sessionKey.isEmpty(); }
    // The data password the logged-in book was opened with (empty for
    // none): what is kept of the book outside it is kept under it.
    QString BookKey() const { return m_sessionKey; }
    // A password the user gave for the book about to be opened (a restored
    // one, checked with it): the log-in tries it before asking.
    void RememberDataPassword(const QString &password) { m_sessionKey = password; }
    // Forgets the data password the session holds, the book's copy of it
    // staying (the close that has just taken the generation).
    void clearKey() { m_sessionKey.clear(); }
    // Forgets the data password, the book's copy too.
    void forgetPassword();
    // Whether the password dialog hides what is typed (the first entry of a
    // new password is shown).
    bool passwordMasked() const { return PasswordMasked; }
    // Asks a data password with the prompt through the windows; false when
    // cancelled.
    bool AskDataPassword(const QString &prompt, QString &password);
    // The log-in's question starts again from its first wording.
    void resetPrompt();
    // Tests that the book can be read, asking for the data password while it
    // cannot; Opened when it can, otherwise cancelled or failed (said).
    TBookOpening ProbeAutoInc();
    // After a log-in: records the book's protection in its settings file
    // and puts its notepad where the protection wants it.
    void SettleBookProtection();
    // Sets, changes or removes the data password of the open book: closes it
    // with the automatic generation, asks the current password (when it has
    // one) and the new one twice, and writes the book again under the new key
    // (an empty one leaves it plain), recording it in the book's settings
    // file. A new key also rewrites every copy the program keeps of the book
    // (DataPassword.h). The book stays closed and its password is forgotten:
    // the caller logs in again, which asks for the password the book has now.
    // Refused while another process has the book open. False when cancelled
    // or refused (said); a change refused before it began (the book's folder
    // or settings file refuse writes, too little room for the rewrite)
    // leaves the book open as it was.
    bool ChangeDataPassword();
    // Whether the change just now left kept copies it could not rewrite nor
    // remove, and said so; asked once, by the opening that follows, which
    // then does not try them again.
    bool takeKeptCopiesJustTried();

private:
    // The database engine's password request: asks the windows; false
    // when the user cancelled.
    bool Session1Password();
    // Why the open book's password cannot be changed now, in the user's
    // words naming the folder or file; empty when it can.
    QString PasswordChangeRefusal();
    // ChangeDataPassword once the book is closed; the generation's failure
    // is cleared when a refusal says it for both.
    bool ChangePasswordOfClosedBook(QString &backUpFailure);
    // After the password was removed: names the kept copies of the book
    // (generations, the damaged book's archive, safety copies), which stay
    // under the password removed.
    void SayCopiesUnderOldPassword(const QString &generationFolder);
    const TEngineWindows &Windows() const;

    TDatMod &m_dm;
    // The session's book object.
    TBookData &m_data;
    QString m_sessionKey; // the data password while the book is logged in
    // The prompt the password dialog shows next.
    QString PasswordPrompt;
    bool PasswordMasked = true;
    // The password change just now left kept copies it could not rewrite nor
    // remove, and said so: the log-in after it does not try them again.
    bool m_keptCopiesJustTried = false;
};
