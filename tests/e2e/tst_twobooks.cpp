#include <cstring>
#include <optional>

#include <sqlcipher/sqlite3.h>

#include <QtTest>

#include "JournalLine.h"
#include "SelectorPageDriver.h"
#include "annual/FrameNenSyusi.h"
#include "chart/FrameChart.h"
#include "chooser/FormFukuHinmei.h"
#include "controls/FrameBtn.h"
#include "engine/JournalRules.h"
#include "engine/MasterCodes.h"
#include "figures/NenSyukeiData.h"
#include "platform/db/Database.h"
#include "platform/db/KeptTotalsNames.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Food = 107; // 食費 of the template
constexpr int Cash = 100; // 現金

// Counts the rows read from the totals a book keeps of its journal (the
// totals and their log) on one connection while it lives.
class KeptTotalsReads
{
public:
    explicit KeptTotalsReads(Database &db) : m_db(db)
    {
        sqlite3_trace_v2(db.handle(), SQLITE_TRACE_ROW, &KeptTotalsReads::row, this);
    }
    ~KeptTotalsReads() { sqlite3_trace_v2(m_db.handle(), 0, nullptr, nullptr); }
    int rows() const { return m_rows; }

private:
    static int row(unsigned, void *self, void *statement, void *)
    {
        static const QByteArray from = "FROM " + KeptTotalsNames::table().toLatin1();
        const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
        if (sql && std::strstr(sql, from.constData()))
            ++static_cast<KeptTotalsReads *>(self)->m_rows;
        return 0;
    }
    Database &m_db;
    int m_rows = 0;
};

// The year's expense on food in figures of the annual totals.
Currency foodOfYear(const TNenSyukeiData &figures)
{
    for (const TNenSyukeiRec &row : figures.Rows(THimokuKind::Expense))
        if (row.Code == Food)
            return row.Kingaku[size_t(figures.ColCount)];
    return Currency::fromDouble(-1);
}

} // namespace

// Two books open at once in one program, each on its own session and in
// its own window, as the program could hold them: what one book's rules and
// figures hold is its own, whatever the other book does meanwhile.
class TestTwoBooks : public QObject
{
    Q_OBJECT

    SelectorPageDriver a;
    SelectorPageDriver b;

    Database &dbOf(JournalPageDriver &d) { return d.dm->bookData().MainDatabase; }

    template <class Page> static Page *show(JournalPageDriver &d, TPageNo pageNo)
    {
        if (!d.window->SelectPage(pageNo))
            return nullptr;
        auto *page = qobject_cast<Page *>(d.window->frameOf(pageNo));
        return page && page->isVisible() ? page : nullptr;
    }

private slots:
    void init()
    {
        a.makeBook();
        a.openPage();
        b.makeBook();
        b.openPage();
    }
    void cleanup()
    {
        for (SelectorPageDriver *d : {&b, &a}) {
            d->page = nullptr;
            d->dropWorld();
        }
    }

    // Each book's line of 2024-05-01 lies on or before one book's lock date
    // and after the other's. Whichever book's rules are made last, and
    // whichever locks the later date, a delete through a book's connection
    // keeps that book's lock: its locked line stays, its open line goes.
    void eachBookKeepsItsOwnLock_data()
    {
        QTest::addColumn<bool>("aLocksLater");
        QTest::addColumn<bool>("aRulesLast");
        QTest::newRow("A locks later, B's rules made after A's") << true << false;
        QTest::newRow("B locks later, A's rules made after B's") << false << true;
        QTest::newRow("A locks later, A's rules made after B's") << true << true;
        QTest::newRow("B locks later, B's rules made after A's") << false << false;
    }
    void eachBookKeepsItsOwnLock()
    {
        QFETCH(bool, aLocksLater);
        QFETCH(bool, aRulesLast);
        const QDate lineDay(2024, 5, 1);
        for (JournalPageDriver *d : {&a, &b})
            InsertJournalLine(dbOf(*d), {.dataNo = 9001, .date = lineDay, .amount = 500, .debit = Food, .credit = Cash});
        a.book().values->CurLockDate = aLocksLater ? QDate(2024, 6, 30) : QDate(2024, 3, 31);
        b.book().values->CurLockDate = aLocksLater ? QDate(2024, 3, 31) : QDate(2024, 6, 30);

        std::optional<TJournalWriteRules> rulesA, rulesB;
        if (aRulesLast) {
            rulesB.emplace(b.book(), dbOf(b));
            rulesA.emplace(a.book(), dbOf(a));
        } else {
            rulesA.emplace(a.book(), dbOf(a));
            rulesB.emplace(b.book(), dbOf(b));
        }
        const auto deleteLine = [&](JournalPageDriver &d) {
            try {
                dbOf(d).exec(u"DELETE FROM Master WHERE DATANO = 9001"_s);
                return true;
            } catch (const EDatabaseError &) {
                return false;
            }
        };
        const auto lineLeft = [&](JournalPageDriver &d) {
            return dbOf(d).scalar(u"SELECT COUNT(*) FROM Master WHERE DATANO = 9001"_s).toInt() == 1;
        };
        JournalPageDriver &locking = aLocksLater ? a : b;
        JournalPageDriver &open = aLocksLater ? b : a;
        TJournalWriteRules &lockingRules = aLocksLater ? *rulesA : *rulesB;
        TJournalWriteRules &openRules = aLocksLater ? *rulesB : *rulesA;

        QVERIFY(!deleteLine(locking));
        QVERIFY(lineLeft(locking));
        QCOMPARE(lockingRules.refusal(), QString::fromUtf16(kLockedDeleteMessage));
        QVERIFY(deleteLine(open));
        QVERIFY(!lineLeft(open));
        QVERIFY(openRules.refusal().isEmpty());
    }

    // The rows of the kept totals a book's figures read stay that book's: a
    // second page of book A computes its figures without reading them again
    // after book B computed its own in between, and each window shows its
    // own book's figures.
    void eachBookKeepsTheTotalsItsFiguresRead()
    {
        const QDate today = QDate::currentDate();
        const QDate day(today.year(), today.month(), 1);
        InsertJournalLine(dbOf(a), {.dataNo = 9001, .date = day, .amount = 1234, .quantity = 0, .debit = Food, .credit = Cash});
        InsertJournalLine(dbOf(b), {.dataNo = 9001, .date = day, .amount = 5678, .quantity = 0, .debit = Food, .credit = Cash});

        TFrameNenSyusi *annualA = nullptr;
        {
            KeptTotalsReads reads(dbOf(a));
            annualA = show<TFrameNenSyusi>(a, TPageNo::Syukei);
            QVERIFY(annualA);
            // The counter sees the first computation read them.
            QVERIFY(reads.rows() > 0);
        }
        auto *annualB = show<TFrameNenSyusi>(b, TPageNo::Syukei);
        QVERIFY(annualB);
        KeptTotalsReads reads(dbOf(a));
        auto *chartA = show<TFrameChart>(a, TPageNo::Chart);
        QVERIFY(chartA);
        QCOMPARE(chartA->Content(), int(ccDeru));
        QCOMPARE(reads.rows(), 0);

        QCOMPARE(foodOfYear(annualA->figures()), Currency::fromDouble(1234));
        QCOMPARE(foodOfYear(chartA->ChartNenSyukei), Currency::fromDouble(1234));
        QCOMPARE(foodOfYear(annualB->figures()), Currency::fromDouble(5678));
    }

    // The switches the 集計 and グラフ pages share are each window's: 年次
    // clicked on book A's 集計 is the mode of A's グラフ while book B's pages
    // stay monthly, and 数量 clicked on B's leaves A's pages on amounts.
    void eachWindowKeepsItsOwnSwitches()
    {
        auto *annualA = show<TFrameNenSyusi>(a, TPageNo::Syukei);
        auto *annualB = show<TFrameNenSyusi>(b, TPageNo::Syukei);
        QVERIFY(annualA && annualB);
        QTest::mouseClick(annualA->FrBtnNenji, Qt::LeftButton);
        QVERIFY(annualA->FrBtnNenji->down());
        QTest::mouseClick(annualB->FrBtnSuryou, Qt::LeftButton);
        QVERIFY(annualB->FrBtnSuryou->down());

        auto *chartA = show<TFrameChart>(a, TPageNo::Chart);
        auto *chartB = show<TFrameChart>(b, TPageNo::Chart);
        QVERIFY(chartA && chartB);
        QVERIFY(chartA->FrBtnNenji->down());
        QVERIFY(!chartA->FrBtnSuryou->down());
        QVERIFY(chartB->FrBtnGetuji->down());
        QVERIFY(chartB->FrBtnSuryou->down());
        QVERIFY(show<TFrameNenSyusi>(b, TPageNo::Syukei));
        QVERIFY(annualB->FrBtnGetuji->down());
        QVERIFY(!annualA->FrBtnSuryou->down());
    }

    // The sub-list of an item, opened from book B's selector after book A's,
    // lists and keeps B's second level: a name added there is written into
    // B's book, not into A's.
    void eachBooksSubListWritesItsOwnBook()
    {
        const auto subItems = [&](SelectorPageDriver &d, const QString &name) {
            return dbOf(d).scalar(u"SELECT COUNT(*) FROM HinmeiMast WHERE NAME = ?"_s, {name}).toInt();
        };
        for (SelectorPageDriver *d : {&a, &b}) {
            QVERIFY(AddHinmeiListItem(d->dm->bookData(), d->food, -1, u"りんご"_s, 3, 0, Currency::fromInt(150)));
            d->window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(d->window.get()));
            d->openFood();
            d->openColumn(9);
            d->setMode(1);
            d->pick(u"りんご"_s, Qt::RightButton);
            TFormFukuHinmei *sub = ExistingFormFukuHinmei(d->window.get());
            QVERIFY(sub);
            QTRY_VERIFY(sub->isVisible());
            QCOMPARE(sub->parentWidget(), d->window.get());
            // B's りんご has no second level yet, whatever A's has.
            QCOMPARE(sub->rowCount(), 0);
            sub->EditTuika->setText(d == &a ? u"ふじ"_s : u"つがる"_s);
            QTest::keyClick(sub->EditTuika, Qt::Key_Return);
            QCOMPARE(sub->rowCount(), 1);
        }
        QCOMPARE(subItems(a, u"ふじ"_s), 1);
        QCOMPARE(subItems(a, u"つがる"_s), 0);
        QCOMPARE(subItems(b, u"つがる"_s), 1);
        QCOMPARE(subItems(b, u"ふじ"_s), 0);
    }
};

QTEST_MAIN(TestTwoBooks)
#include "tst_twobooks.moc"
