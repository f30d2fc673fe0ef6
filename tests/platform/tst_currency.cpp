/*
 * Checks Currency, a fixed-point amount whose raw value counts ten-thousandths (1200 is raw
 * 12000000): strict and rounding text parsing, sums built from doubles, the four rounding modes,
 * how far an amount survives a REAL column and a double, grouped display, and the Database
 * wrapper's binding, rollback, journal mode, errors and key check. Each test builds its own
 * values, and the database tests open files inside a fresh TestEnv that goes away with the test.
 */
#include <QtTest>

#include "TestEnv.h"
#include "platform/db/Currency.h"
#include "platform/db/Database.h"

class TestCurrency : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        // The raw value is the amount times 10000, so "12.3456" gives 123456; thousands commas are
        // skipped, so "1,200" gives the same raw value as "1200".
        QTest::addColumn<qlonglong>("raw");
        QTest::newRow("plain") << "1200" << true << 12000000LL;
        QTest::newRow("thousands") << "1,200" << true << 12000000LL;
        QTest::newRow("negative") << "-5" << true << -50000LL;
        QTest::newRow("decimals") << "12.3456" << true << 123456LL;
        // An amount keeps four decimals: a text of more is none, unless they are zeros.
        QTest::newRow("fifth decimal refused") << "0.00005" << false << 0LL;
        // Zeros past the fourth decimal carry no value, so "-1.234500" is accepted as raw -12345.
        QTest::newRow("zeros past the fourth decimal") << "-1.234500" << true << -12345LL;
        QTest::newRow("letters") << "12a" << false << 0LL;
        QTest::newRow("empty") << "" << false << 0LL;
        // Only ASCII digits are read: full-width digits make the whole text fail.
        QTest::newRow("full-width digits") << "１２" << false << 0LL;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qlonglong, raw);
        bool good = false;
        const Currency c = Currency::fromString(text, &good);
        QCOMPARE(good, ok);
        // A refused text yields a zero Currency, as the raw column of every refused row shows.
        QCOMPARE(qlonglong(c.raw()), raw);
    }

    // What the calculator's display or a stored text gives is rounded half
    // away from zero at the fifth decimal.
    void roundedStringRounds()
    {
        bool ok = false;
        // A fifth decimal of 5 rounds the fourth up, so 0.00005 becomes raw 1, and ok reports that
        // the text was read.
        QCOMPARE(qlonglong(Currency::fromRoundedString(QStringLiteral("0.00005"), &ok).raw()), 1LL);
        QVERIFY(ok);
        // Negatives also round away from zero: -0.33335 goes to -3334, while 0.33334 drops its
        // last 4 and gives 3333.
        QCOMPARE(qlonglong(Currency::fromRoundedString(QStringLiteral("-0.33335")).raw()), -3334LL);
        QCOMPARE(qlonglong(Currency::fromRoundedString(QStringLiteral("0.33334")).raw()), 3333LL);
    }

    void sumsAreExact()
    {
        // A default-constructed Currency is zero.
        Currency sum;
        for (int i = 0; i < 1000; ++i)
            sum += Currency::fromDouble(0.1);
        // Each fromDouble(0.1) lands on raw 1000, so a thousand of them make raw 1000000, exactly
        // 100, where adding the doubles themselves would drift.
        QCOMPARE(sum, Currency::fromInt(100));
    }

    void rounding_data()
    {
        QTest::addColumn<QString>("text");
        // The mode number is cast to Currency::Rounding; by these rows 0 rounds half away from
        // zero, 1 toward zero, 2 away from zero and 3 toward positive infinity, so -2.9 becomes
        // -2.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half up") << "2.5" << 0 << "3";
        QTest::newRow("half away negative") << "-2.5" << 0 << "-3";
        QTest::newRow("below half") << "2.4999" << 0 << "2";
        QTest::newRow("toward zero") << "2.9" << 1 << "2";
        QTest::newRow("toward zero negative") << "-2.9" << 1 << "-2";
        QTest::newRow("away from zero") << "2.0001" << 2 << "3";
        QTest::newRow("away exact") << "2" << 2 << "2";
        QTest::newRow("up positive") << "2.0001" << 3 << "3";
        QTest::newRow("up negative") << "-2.9" << 3 << "-2";
    }
    void rounding()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        // rounded(0, ...) keeps no decimals, and toString(0) prints the whole-number result.
        const Currency c = Currency::fromString(text).rounded(0, Currency::Rounding(mode));
        QCOMPARE(c.toString(0), expected);
    }

    // A REAL column gives back the amount that was stored, every digit of
    // it, as far as a double tells the amount from its neighbours; beyond
    // that the amount is one a book cannot keep. A computed figure is read
    // the same way.
    void storedAmounts_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("comesBack");
        QTest::newRow("sixteen digits") << "12345678901234.56" << true << "12345678901234.56";
        QTest::newRow("sixteen digits negative") << "-12345678901234.56" << true << "-12345678901234.56";
        QTest::newRow("four decimals") << "12345678901.2345" << true << "12345678901.2345";
        QTest::newRow("largest whole amount") << "99999999999999" << true << "99999999999999";
        // Stored as ...9.90625, whose nearest four decimals (.9063) no one wrote.
        QTest::newRow("fifteen digits, one decimal") << "99999999999999.9" << true << "99999999999999.9";
        QTest::newRow("twelve whole digits with cents") << "987654321098.76" << true << "987654321098.76";
        QTest::newRow("tenth") << "0.1" << true << "0.1";
        QTest::newRow("smallest") << "-0.0001" << true << "-0.0001";
        // .99 and .98 are the same double there: only the one it reads as is kept.
        QTest::newRow("largest with cents") << "99999999999999.99" << false << "99999999999999.98";
        QTest::newRow("its neighbour") << "99999999999999.98" << true << "99999999999999.98";
        // Four decimals on fourteen whole digits are more than a double holds, so the value read
        // back prints with only three decimals.
        QTest::newRow("eighteen digits") << "12345678901234.5678" << false << "12345678901234.568";
    }
    void storedAmounts()
    {
        QFETCH(QString, amount);
        QFETCH(bool, kept);
        QFETCH(QString, comesBack);
        const Currency c = Currency::fromString(amount);
        // isStoredExactly tells whether the amount's double reads back as the same amount.
        QCOMPARE(c.isStoredExactly(), kept);
        const Currency back = Currency::fromDouble(c.toDouble());
        // decimalsNeeded picks how many decimals to print, so the tenth comes back as "0.1" and
        // not with trailing zeros.
        QCOMPARE(back.toString(back.decimalsNeeded()), comesBack);
        // The same from the number the engine reads the text as.
        QCOMPARE(Currency::fromDouble(amount.toDouble()), back);
    }

    void display()
    {
        // The second argument of toString asks for thousands separators, so 1234567 prints as
        // "1,234,567".
        QCOMPARE(Currency::fromInt(1234567).toString(0, true), QStringLiteral("1,234,567"));
        // Two decimals pad -1234.5 to "-1,234.50", with the sign kept ahead of the grouped digits.
        QCOMPARE(Currency::fromString(QStringLiteral("-1234.5")).toString(2, true), QStringLiteral("-1,234.50"));
    }

    void databaseRoundTripAndRollback()
    {
        TestEnv env;
        Database db;
        db.open(env.path(QStringLiteral("t.db")), QString(), true);
        db.exec(QStringLiteral("CREATE TABLE T (A INTEGER PRIMARY KEY, K REAL)"));
        {
            Transaction tr(db);
            Statement st(db, QStringLiteral("INSERT INTO T VALUES (:A, :K)"));
            // Parameter names are accepted both with the colon (":A") and without it ("K").
            st.bind(QStringLiteral(":A"), 1);
            st.bind(QStringLiteral("K"), Currency::fromString(QStringLiteral("12.34")).toDouble());
            st.exec();
            // no commit: the destructor rolls back
        }
        // The insert went away with the uncommitted Transaction, so the table is empty.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM T")).toInt(), 0);
        // A book opened and made this way keeps the delete journal mode.
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
        // An engine error, here an unknown table, comes out as EDatabaseError.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.exec(QStringLiteral("SELECT * FROM Missing")));
    }

    void encryptedBookNeedsItsKey()
    {
        TestEnv env;
        const QString file = env.path(QStringLiteral("k.db"));
        {
            Database db;
            // The book is made with the key "secret"; the closing scope ends this connection
            // before the other two open the file.
            db.open(file, QStringLiteral("secret"), true);
            db.exec(QStringLiteral("CREATE TABLE T (A INTEGER)"));
        }
        Database wrong;
        wrong.open(file, QStringLiteral("other"));
        // A wrong key still opens the file, but canRead reports that nothing can be read.
        QVERIFY(!wrong.canRead());
        Database right;
        right.open(file, QStringLiteral("secret"));
        QVERIFY(right.canRead());
        // tableExists finds table T under the name "t", so its match ignores case.
        QVERIFY(right.tableExists(QStringLiteral("t")));
    }
};

QTEST_GUILESS_MAIN(TestCurrency)
#include "tst_currency.moc"
