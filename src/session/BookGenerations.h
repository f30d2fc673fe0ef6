#pragma once

#include <QString>

class TBookData;
class TDatMod;
class TEngineWindows;

// The automatic generations of the session's book (DatModBackUp.h: their
// names and rotation): the generation written at each close, or the damaged
// book's archive apart from them, and the advice how to bring a damaged book
// back from them with the generation that advice proposes to restore. Where
// they live and how many are kept are the user's settings the session reads
// (TDatMod::AutoBackUpFolder, AutoBackUpCount). The session holds one for its
// whole life and works on the book it has pointed at.
class TBookGenerations
{
public:
    explicit TBookGenerations(TDatMod &session);

    // Writes the automatic backup generation of the closed book (a damaged
    // book's archive apart from the generations, as also with asDamaged);
    // false when it failed, and the user told, or the reason handed back in
    // *failure when given.
    bool WriteAutoBackUp(bool asDamaged = false, QString *failure = nullptr);
    // How to bring the book back from a backup: the newest automatic
    // generation that is itself whole (newer ones found damaged are named),
    // its date and the lines saved after it that a restore loses (or what to
    // do when there is none). barAfterMs: how soon the bar of its comparison
    // comes up (-1: the bar's own time).
    QString RestoreAdvice(int barAfterMs = -1);
    // The generation the last advice named, while it is there and no book
    // has opened since: the restore starts at it.
    QString advisedRestore() const;
    // A book opened: the advice given before it proposes nothing any more.
    void forgetAdvice() { m_advisedRestore.clear(); }

private:
    const TEngineWindows &Windows() const;

    TDatMod &m_dm;
    // The session's book object.
    TBookData &m_data;
    // The generation the last advice to restore named.
    QString m_advisedRestore;
};
