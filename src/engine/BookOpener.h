#pragma once

#include <QString>

class TBookData;
class TEngineWindows;
class TMyRegistryIniFile;

// What the rooms that open, close, switch, back up and restore books use of
// the session that holds the book: the book management, the backup and
// restore, the first version's conversion, the dialogs that choose and make
// books, and the start-up's first book and chooser. They are handed it by
// whoever made them; every other page is handed the book alone (TBook).
class TBookOpener
{
public:
    // The book object the session points at the book it opens.
    virtual TBookData &bookData() = 0;
    // The user's settings store: the registered books and their places.
    virtual TMyRegistryIniFile *UserIni() const = 0;
    // The windows the session asks through.
    virtual const TEngineWindows &Windows() const = 0;
    // The name and folder of the open (or pointed-at) book.
    virtual QString bookName() const = 0;
    virtual QString dataFolder() const = 0;
    // Whether the last folder opening reached an open database.
    virtual bool folderReady() const = 0;
    // Whether no book was opened by the start-up (the chooser closed); the
    // chooser says whether it opened one.
    virtual bool startupCancelled() const = 0;
    virtual void setStartupCancelled(bool cancelled) = 0;
    // Whether the password question hides what is typed (the first entry of
    // a new password is shown).
    virtual bool passwordMasked() const = 0;

    // Points the session at a book folder: checks it (offering to pick a
    // moved folder, handed back in folder), takes the shared lock and opens
    // the database. True when the folder is ready.
    virtual bool OpenDataFolder(const QString &name, QString &folder, bool skipTableCheck = false) = 0;
    // Logs in, repairs, opens the tables and reads the book's settings; true
    // when the book is open.
    virtual bool LoginAndOpen() = 0;
    // Closes the book (removePasswords: the next log-in asks again).
    virtual void CloseData(bool removePasswords) = 0;
    // Closes the book, writes the automatic generation when asked and lets
    // go of the folder; a failure is said, or handed back unsaid.
    virtual void CloseAndBackUp(bool writeBackUp, QString *backUpFailure = nullptr) = 0;
    // Writes the automatic generation of the book; false when it failed.
    virtual bool WriteAutoBackUp(bool asDamaged = false, QString *failure = nullptr) = 0;
    // The parent folder of new books.
    virtual QString GetDataPlace() = 0;
    // Asks a data password with prompt; false when cancelled.
    virtual bool AskDataPassword(const QString &prompt, QString &password) = 0;
    // A password the user gave for the book about to be opened.
    virtual void RememberDataPassword(const QString &password) = 0;
    // Sets, changes or removes the data password of the open book.
    virtual bool ChangeDataPassword() = 0;
    // Text in the main window's caption.
    virtual void setCaption(const QString &text) = 0;

protected:
    ~TBookOpener() = default;
};
