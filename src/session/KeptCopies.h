#pragma once

#include <QString>
#include <QStringList>

class TEngineWindows;
class TMyMemIniFile;

// The copies of a book the program keeps beside it (the automatic generations
// and the damaged book's archive in the generation folder, the safety copies
// a restore leaves beside the book folder; DatModBackUp.h) follow the book's
// data password: once the book has a key, no copy may stay readable without
// it. Every copy is written again under the book's key, and one that cannot
// be (under a password nobody gives, damaged, no room) is removed.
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
    // What a copy was before the rewrite: readable without a password, under
    // an older password, opened by no key known (an older password not given,
    // or a damaged copy), or never looked into (it could not be unpacked).
    enum class Was { Plain, Keyed, Unopened, Unknown };
    struct Copy
    {
        QString path;
        Was was = Was::Plain;
        QString why; // why it could not be removed, for a copy left
    };
    QStringList rewritten;
    // Could not be written under the new key: removed.
    QList<Copy> removed;
    // Not yet rewritten when the user stopped the work: removed.
    QStringList abandoned;
    // Could neither follow nor be removed.
    QList<Copy> stuck;
    bool stopped = false;
};

// Writes every kept copy of the book again under newKey, under one bar with
// キャンセル. A copy is read with the first of keys that opens it ("" for
// none); one that opens with newKey already is left as it is; when none of
// them opens a copy and askWhy is not empty, windows are asked the key
// (askKeptCopyKey, the prompt saying askWhy) until they give a key that opens
// it or cancel, and a key they gave is tried on the copies after too.
// When the user presses キャンセル, the copies not yet rewritten are named
// and, once the user confirms, removed. Says nothing else itself.
KeptCopiesOutcome RekeyKeptCopies(const TEngineWindows &windows, const QString &generationFolder, const QString &bookName,
                                  const QString &bookFolder, const QStringList &keys, const QString &newKey,
                                  const QString &askWhy = {});

// Why the kept copies of the book could neither be written again nor
// removed: the first folder holding one that refuses a new file, with the
// system's reason; empty when every such folder takes them.
QString KeptCopiesFault(const QString &generationFolder, const QString &bookName, const QString &bookFolder);

// The user's message on the outcome after lead (a line saying what the work
// was); nothing is said when every copy was rewritten or left as it was.
void SayKeptCopiesOutcome(const KeptCopiesOutcome &outcome, const QString &lead);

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
// not reached, and what could not follow removed. Says what it did; the
// mark goes once no copy is left behind, through openBookStore as above.
void FinishKeptCopies(const TEngineWindows &windows, TMyMemIniFile *openBookStore, const QString &bookFolder, const QString &generationFolder,
                      const QString &bookName, const QString &key);
