#pragma once

#include <QString>
#include <QtGlobal>

class Database;

// One state of an open book, as the figures kept from it are keyed: a page
// that computed its figures from one state shows them again without reading
// anything while the state is the same, and reads afresh once anything may
// have changed. Every road into the book changes it:
//   - a write of the program's own connection (a save on any page, an
//     import, the data operations, the user's own SQL, a rolled-back write
//     too) counts in the connection's changes;
//   - a commit of any other connection, in this process or another program,
//     moves the book's data version;
//   - a change of the tables themselves (a dropped trigger, an added
//     column) moves the schema version;
//   - another book, a restore or a flush that opened the book again is
//     another opening of the connection.
// While the connection is inside a transaction nothing it reads is kept: the
// transaction may still roll back to what the count of changes would not tell.
// Whether the kept totals may be trusted after another program's commit is
// not part of the state: the totals' own watch (MasterTotals::InPlace) looks
// at the same data version, and a computation takes the state before it asks
// the totals, so a commit between the two is read afresh the next time.
struct TBookStamp
{
    quint64 opening = 0;
    QString path;
    qint64 dataVersion = -1;
    qint64 schemaVersion = -1;
    qint64 changes = -1;

    // The book's state now; a stamp that matches nothing when the connection
    // is closed or inside a transaction.
    static TBookStamp of(Database &db);

    // Whether figures kept at `kept` still hold now: never for a stamp that
    // matches nothing.
    bool sameAs(const TBookStamp &kept) const { return opening != 0 && *this == kept; }
    bool operator==(const TBookStamp &) const = default;
};
