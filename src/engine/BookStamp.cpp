#include "engine/BookStamp.h"

#include <array>

#include <sqlcipher/sqlite3.h>

#include "engine/HimokuCache.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

namespace {

// Texts go in whole, behind their length, so that no two lists run together
// into one.
void putText(QByteArray &out, const QString &text)
{
    // The length is widened to qint64 so the prefix is always eight bytes. For example, a
    // 3-character name adds 8 + 6 bytes, since each QChar is two UTF-16 bytes.
    const qint64 size = text.size();
    out.append(reinterpret_cast<const char *>(&size), sizeof size);
    out.append(reinterpret_cast<const char *>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
}

// The numbers of an entry in one block, one append each.
template <size_t N> void putNumbers(QByteArray &out, const std::array<qint64, N> &numbers)
{
    // The numbers go in the machine's own byte order, as they lie in the array's memory.
    out.append(reinterpret_cast<const char *>(numbers.data()), qsizetype(N * sizeof(qint64)));
}

} // namespace

TBookStamp TBookStamp::of(Database &db)
{
    // SQLite's own autocommit flag is asked beside the wrapper's transaction state. Either one
    // showing an open transaction gives the default stamp.
    if (!db.isOpen() || db.inTransaction() || !sqlite3_get_autocommit(db.handle()))
        return {};
    TBookStamp stamp;
    // data_version changes between two reads on the same connection when another connection
    // committed in between. It only means something alongside the same opening.
    stamp.dataVersion = db.scalar(u"PRAGMA data_version"_s).toLongLong();
    stamp.schemaVersion = db.scalar(u"PRAGMA schema_version"_s).toLongLong();
    // sqlite3_total_changes counts the rows this connection has changed since it opened, so the
    // program's own writes move the stamp without any commit.
    stamp.changes = sqlite3_total_changes(db.handle());
    stamp.opening = db.openingNumber();
    stamp.path = db.path();
    return stamp;
}

QByteArray CategoriesKey(const THimokuArray &list)
{
    QByteArray out;
    // About 256 bytes per category: the 23 numbers alone take 184 bytes before the history lines
    // and the name.
    out.reserve(list.size() * 256);
    for (const THimokuData &h : list) {
        // The history's size closes the block, so the history lines that follow cannot be read as
        // the next category's numbers.
        putNumbers(out, std::array<qint64, 23>{h.No,
                                               h.Code,
                                               h.Karigata,
                                               h.ListIndex,
                                               h.Syokizan.raw(),
                                               qint64(h.Kind),
                                               h.Bunrui,
                                               qint64(h.Bu1),
                                               qint64(h.Bu2),
                                               h.Tokubetu,
                                               h.SimeBi,
                                               h.FurikomiBi,
                                               h.Cycle,
                                               h.HolidayShift,
                                               h.AiteCode,
                                               h.SimeHistoryCount,
                                               h.SimeHistroy,
                                               h.SimeShift,
                                               h.SimeHolidayShift,
                                               h.SimeAddDay,
                                               qint64(h.ZeiAtukai),
                                               h.YosanWarn,
                                               h.SimeHistory.size()});
        for (const TSimebiChange &c : h.SimeHistory)
            putNumbers(out, std::array<qint64, 3>{c.StartDate.toJulianDay(), c.SimeBi, c.SimeDate.toJulianDay()});
        putText(out, h.Name);
    }
    return out;
}

QByteArray HolidaysKey(const QList<THoliDayRec> &list)
{
    QByteArray out;
    // About 48 bytes per holiday: 16 for the two numbers, 8 for the name's length and room for a
    // short name.
    out.reserve(list.size() * 48);
    for (const THoliDayRec &h : list) {
        putNumbers(out, std::array<qint64, 2>{h.Date.toJulianDay(), h.Kind});
        putText(out, h.Name);
    }
    return out;
}
