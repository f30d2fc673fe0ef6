#pragma once

#include <QString>
#include <QStringList>

class TEngineWindows;
class TMyMemIniFile;

// The copies of a book the program keeps beside it (the automatic generations
// and the damaged book's archive in the generation folder, the safety copies
// a restore leaves beside the book folder; DatModBackUp.h) follow the book's
// data password: once the book has a key, every copy is written again under
// it. A copy that cannot be (under a password nobody gives, damaged, the
// work stopped by the user) stays as it is and is named with the password it
// needs; only one readable without any password may go, and only when the
// user, told which copies, chooses it. A copy is never removed to finish or
// to stop the work.
//
// A password change writes the book first and its copies after it, which on a
// book of twenty years and a dozen copies takes a while; a kill, a crash or a
// power cut can stop it between the two. The change therefore marks the book
// as owing its copies before it starts (MarkKeptCopiesPending), and only the
// end of the copies' rewrite takes the mark away: the next opening of the
// book finds the mark and finishes the work before the book is shown
// (FinishKeptCopies).

// What the rewrite of the kept copies came to. The lists hold the copies' paths.
struct KeptCopiesOutcome
{
    // What a copy is: readable without a password, under an older password
    // the rewrite knew, under a password no key known opens (an older one
    // not given), or never looked into (it could not be unpacked: damaged).
    enum class Was { Plain, Keyed, Unopened, Unknown };
    struct Copy
    {
        QString path;
        Was was = Was::Plain;
        QString why; // why it could not be removed, for a copy stuck
    };
    QStringList rewritten;
    // Not written under the new key, and left as they are (the user stopped
    // the work, no key opened them, their rewrite failed, or, readable
    // without a password, the user chose to keep them).
    QList<Copy> left;
    // Readable without a password, removed as the user chose.
    QList<Copy> removed;
    // Readable without a password, chosen to go, and could not be removed.
    QList<Copy> stuck;
    bool stopped = false;
};

// Writes every kept copy of the book again under newKey, under one bar with
// キャンセル. A copy is read with the first of keys that opens it ("" for
// none); one that opens with newKey already is left as it is; when none of
// them opens a copy and askWhy is not empty (why the copies are rewritten,
// a clause ending before "、"), windows are asked the key (askKeptCopyKey,
// naming the copy and how far the work has come) until they give a key that
// opens it or cancel, and a key they gave is tried on the copies after too;
// cancelled, the copies no key opens stay as they are. When the user presses
// キャンセル (and confirms), the copies not yet rewritten stay as they are.
// Those left that are readable without a password are named to the user,
// who chooses whether they go. Says nothing else itself.
KeptCopiesOutcome RekeyKeptCopies(const TEngineWindows &windows, const QString &generationFolder, const QString &bookName,
                                  const QString &bookFolder, const QStringList &keys, const QString &newKey,
                                  const QString &askWhy = {});

// Why the kept copies of the book could neither be written again nor
// removed: the first folder holding one that refuses a new file, with the
// system's reason; empty when every such folder takes them.
QString KeptCopiesFault(const QString &generationFolder, const QString &bookName, const QString &bookFolder);

// The user's message on the outcome after lead (a line saying what the work
// was): each copy left named with the password it needs (olderPassword, the
// words for the password the keys known opened it with), and those removed
// or stuck; nothing is said when every copy was rewritten.
void SayKeptCopiesOutcome(const TEngineWindows &windows, const KeptCopiesOutcome &outcome, const QString &lead, const QString &olderPassword);

// The mark in the book's settings file. The mark holds the identity of the
// book file as it was before the change, so that the next opening tells a
// change cut short before the book got its new key from one cut short after.
// Both write it as ChangeBookSettings does, through openBookStore when that
// is the book's store, and raise Exception when the file cannot be written.
void MarkKeptCopiesPending(TMyMemIniFile *openBookStore, const QString &bookFolder);
void ClearKeptCopiesPending(TMyMemIniFile *openBookStore, const QString &bookFolder);
bool KeptCopiesPending(const QString &bookFolder);
// Marks a change that ran to its end but left copies that could neither
// follow nor be removed: the book has its key, and only those copies are
// owed. Written as the mark above.
void MarkKeptCopiesLeft(TMyMemIniFile *openBookStore, const QString &bookFolder);

// Finishes a password change the mark says was cut short or left copies
// behind, at the opening of the book with the key it was opened with ("" for
// none), while no other process has the book open: the book never got its new
// key (said, the copies are as they were), or every copy is written again
// under the book's key, windows asked for the key of the copies the change had
// not reached; what could not follow stays, named with the password it
// needs. Says what it did; the mark goes once no copy the user chose to
// remove is left, through openBookStore as above.
void FinishKeptCopies(const TEngineWindows &windows, TMyMemIniFile *openBookStore, const QString &bookFolder, const QString &generationFolder,
                      const QString &bookName, const QString &key);
