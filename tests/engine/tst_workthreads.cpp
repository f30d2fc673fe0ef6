#include <thread>
#include <vector>

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QtTest>

#include "JournalBook.h"
#include "engine/BookCheck.h"
#include "session/DatModLock.h"
#include "engine/EngineWindows.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

namespace {

// The threads that ran a statement on a connection, as the engine reports
// each statement it starts.
class StatementThreads
{
public:
    explicit StatementThreads(Database &db) : m_db(db)
    {
        sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &StatementThreads::started, this);
    }
    ~StatementThreads() { sqlite3_trace_v2(m_db.handle(), 0, nullptr, nullptr); }
    const std::vector<std::thread::id> &threads() const { return m_threads; }

private:
    static int started(unsigned, void *self, void *, void *)
    {
        static_cast<StatementThreads *>(self)->m_threads.push_back(std::this_thread::get_id());
        return 0;
    }
    Database &m_db;
    std::vector<std::thread::id> m_threads;
};

} // namespace

// The work the program hands to other threads (the compression of a backup
// archive, the sweep that reads the book file ahead of the whole-file check,
// the check aside of the window after an unclean end) uses no connection of
// the window's thread: while it runs, every statement on the open book's
// connection comes from that thread, and a use from another one would be
// refused (see the platform's connection tests).
class TestWorkThreads : public QObject
{
    Q_OBJECT

    JournalBook m_book;

private slots:
    void init() { m_book.open(); }
    void cleanup() { m_book.close(); }

    void backUpAndCheckLeaveTheConnectionToItsThread()
    {
        TDatMod &dm = *m_book.dm;
        {
            Transaction t(dm.bookData().MainDatabase);
            for (int i = 0; i < 2000; ++i)
                dm.bookData().MainDatabase.exec(u"INSERT INTO Memo (DATANO, RECDATE, MEMO) VALUES (%1, '2026-01-01', '%2')"_s.arg(
                    i + 1).arg(QString(200, QChar(u'a' + i % 26))));
            t.commit();
        }
        m_book.book().reg->WriteIntegerAndUpdate(u"BackUp"_s, u"AutoBackUpCount"_s, 3);
        const StatementThreads seen(dm.bookData().MainDatabase);
        QVERIFY(dm.WriteAutoBackUp());
        QVERIFY(!QDir(dm.AutoBackUpFolder()).entryList({u"*.pbk"_s}).isEmpty());
        QCOMPARE(CheckBookIntegrity(TEngineWindows::none(), dm.bookData().MainDatabase.path(), QString()), QStringList{u"ok"_s});
        // The open connection went on serving its own thread meanwhile.
        QCOMPARE(dm.bookData().MainDatabase.scalar(u"SELECT COUNT(*) FROM Memo"_s).toInt(), 2000);
        QVERIFY(!seen.threads().empty());
        for (const std::thread::id &id : seen.threads())
            QVERIFY(id == std::this_thread::get_id());
    }

    // The check after a session that did not end reads the book aside of the
    // window, on connections of its own threads: the book's own connection
    // goes on serving its thread alone meanwhile.
    void checkAsideLeavesTheConnectionToItsThread()
    {
        TDatMod &dm = *m_book.dm;
        {
            Transaction t(dm.bookData().MainDatabase);
            for (int i = 0; i < 3000; ++i)
                dm.bookData().MainDatabase.exec(u"INSERT INTO Memo (DATANO, RECDATE, MEMO) VALUES (%1, '2026-01-01', 'x')"_s.arg(i + 1));
            t.commit();
        }
        const QString folder = dm.dataFolder();
        const QString name = dm.bookName();
        dm.CloseAndBackUp(false);
        {
            TDatModLock killed;
            QVERIFY(killed.acquireShared(folder) && killed.tryExclusive());
            killed.markOpen();
        }
        QString f = folder;
        QVERIFY(dm.OpenBook(name, f));
        const StatementThreads seen(dm.bookData().MainDatabase);
        QCOMPARE(dm.bookData().MainDatabase.scalar(u"SELECT COUNT(*) FROM Memo"_s).toInt(), 3000);
        QVERIFY(dm.crashCheck().settleForSave());
        QVERIFY(dm.bookData().DataOpen);
        QVERIFY(!seen.threads().empty());
        for (const std::thread::id &id : seen.threads())
            QVERIFY(id == std::this_thread::get_id());
    }
};

QTEST_MAIN(TestWorkThreads)
#include "tst_workthreads.moc"
