#pragma once

#include <QString>

// What an opening of a book came to: the book open, or why not. Used as a
// truth value, whether it opened.
struct TBookOpening
{
    enum class Outcome {
        Opened,              // the book is open (for the probe: it can be read)
        Failed,              // not opened: said, or nothing to say
        PasswordCancelled,   // the user cancelled the data-password dialog
        SchemaUpgradeFailed, // the book could not be brought to the current schema level (said)
        // Damaged beyond what making the derived parts again mends (said
        // once, with how to restore it).
        DamagedBookRefused,
    };
    Outcome outcome = Outcome::Failed;

    explicit operator bool() const { return outcome == Outcome::Opened; }
    bool passwordCancelled() const { return outcome == Outcome::PasswordCancelled; }
};

class TBookData;
class TEngineWindows;
class TMyRegistryIniFile;

// What the rooms that open, close, switch, back up and restore books use of
// the session that holds the book: the book management, the backup and
// restore, the first version's conversion, the dialogs that choose and make
// books, and the start-up, which decides what opens. They are handed it by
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
    // A registered book was renamed in the list (the open book's name
    // follows).
    virtual void bookRenamed(const QString &from, const QString &to) = 0;
    // Whether the password question hides what is typed (the first entry of
    // a new password is shown).
    virtual bool passwordMasked() const = 0;

    // Points the session at a book folder: checks it (offering to pick a
    // moved folder, handed back in folder), takes the shared lock and opens
    // the database. True when the folder is ready.
    virtual bool OpenDataFolder(const QString &name, QString &folder, bool skipTableCheck = false) = 0;
    // Logs in, repairs, opens the tables and reads the book's settings; true
    // when the book is open, otherwise why not.
    virtual TBookOpening LoginAndOpen() = 0;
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
    // The backup the last advice to restore a damaged book named (empty:
    // none), where the restore starts.
    virtual QString advisedRestore() const = 0;

protected:
    ~TBookOpener() = default;
};
