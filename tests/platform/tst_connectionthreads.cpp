#include <thread>

#include <QtTest>

#include "TestEnv.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;

// A connection is opened without the engine's own lock and belongs to the
// thread that opened it: a statement made or stepped on another thread is
// refused before the engine is entered, and leaves the connection as it was
// for its own thread; a thread of its own opens and uses its own connection.
class TestConnectionThreads : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    Database m_db;

    // The error text of running work on another thread; empty when it ran.
    static QString onAnotherThread(const std::function<void()> &work)
    {
        QString error;
        std::thread t([&] {
            try {
                work();
            } catch (const EDatabaseError &e) {
                error = e.message();
            }
        });
        t.join();
        return error;
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_db.open(m_env->path(u"book.db"_s), QString(), true);
        m_db.exec(u"CREATE TABLE T (X INTEGER)"_s);
        m_db.exec(u"INSERT INTO T VALUES (1), (2), (3)"_s);
    }
    void cleanup()
    {
        m_db.close();
        m_env.reset();
    }

    void refusedOnAnotherThread_data()
    {
        QTest::addColumn<int>("what");
        QTest::newRow("a statement made") << 0;
        QTest::newRow("a statement stepped") << 1;
        QTest::newRow("a statement run at once") << 2;
    }
    void refusedOnAnotherThread()
    {
        QFETCH(int, what);
        Statement made(m_db, u"SELECT X FROM T ORDER BY X"_s);
        QVERIFY(made.next());
        const QString error = onAnotherThread([&] {
            if (what == 0)
                Statement(m_db, u"SELECT 1"_s);
            else if (what == 1)
                made.next();
            else
                m_db.exec(u"DELETE FROM T"_s);
        });
        QCOMPARE(error, u"家計簿のデータベースは、開いたスレッドからしか使えません。"_s);
        // Untouched for its own thread: the walk goes on where it was.
        QVERIFY(made.next());
        QCOMPARE(made.intValue(0), 2);
        QCOMPARE(m_db.scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 3);
    }

    void aThreadOpensItsOwn()
    {
        const QString path = m_db.path();
        int counted = 0;
        const QString error = onAnotherThread([&] {
            Database own;
            own.open(path);
            own.exec(u"INSERT INTO T VALUES (4)"_s);
            counted = own.scalar(u"SELECT COUNT(*) FROM T"_s).toInt();
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(counted, 4);
        QCOMPARE(m_db.scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 4);
    }
};

QTEST_GUILESS_MAIN(TestConnectionThreads)
#include "tst_connectionthreads.moc"
