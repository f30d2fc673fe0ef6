#pragma once

// What a test of the data password looks at in the files the program keeps of
// a book: each copy unpacked as a user would restore it, opened with a key or
// without one, and the hidden files a write cut short would leave.

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "engine/BackUp.h"
#include "session/BookFolders.h"
#include "session/DatModBackUp.h"
#include "engine/EngineWindows.h"
#include "platform/db/Database.h"

namespace KeptCopyCheck {

// The database of every copy kept of the book: each safety copy's, and each
// archive's unpacked into a folder of its own under scratch. An archive that
// does not unpack stands as itself, so that it fails any key.
inline QStringList keptDatabases(const QString &generations, const QString &bookName, const QString &bookFolder,
                                 const QString &scratch)
{
    QStringList databases;
    for (const QString &copy : SafetyCopiesOf(bookFolder))
        databases << copy + QStringLiteral("/PomuZenitData.db");
    for (const QString &archive : KeptArchivesOf(generations, bookName)) {
        const QString folder = scratch + QLatin1Char('/') + QFileInfo(archive).fileName();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        TBackUp r(TEngineWindows::none());
        r.NoMessage = true;
        r.CheckOverWrite = false;
        r.BackUpFileName = archive;
        r.DataKind = BookArchiveKind;
        r.RestoreDir = folder;
        bool restored = false;
        try {
            restored = r.Restore();
        } catch (const EBackUpError &) {
        }
        databases << (restored ? folder + QStringLiteral("/PomuZenitData.db") : archive);
    }
    return databases;
}

// Whether key ("" for none) reads the database.
inline bool opensWith(const QString &database, const QString &key)
{
    try {
        Database db;
        db.open(database, key);
        return db.canRead();
    } catch (const EDatabaseError &) {
        return false;
    }
}

// The hidden files and folders in folder, and a book written anew beside the
// book: what a write cut short leaves there.
inline QStringList leftovers(const QString &folder)
{
    QStringList names;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (name.startsWith(QLatin1Char('.')) || name.contains(QStringLiteral(".db.new")))
            names << name;
    return names;
}

} // namespace KeptCopyCheck
