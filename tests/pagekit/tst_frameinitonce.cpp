#include <stdexcept>

#include <QtTest>

#include "pagekit/FrameInterface.h"

namespace {

// A page that writes down what its own parts were asked to do.
class Page : public IFrameInitOnce
{
public:
    QStringList calls;
    bool initThrows = false;
    bool initRefreshes = false;

    TReleaseOrder ReleaseOrder() override { return TReleaseOrder::Tail; }
    bool LeavePage() override { return true; }
    TPageNo PageNo() override { return TPageNo::Yosan; }

protected:
    void initPage() override
    {
        calls << QStringLiteral("init");
        if (initThrows)
            throw std::runtime_error("the book is busy");
        if (initRefreshes)
            RefreshPage();
    }
    void refreshPage() override { calls << QStringLiteral("refresh"); }
};

} // namespace

// The window initialises a page once and refreshes it each time it is shown
// again; a refresh that comes first initialises it instead.
class TestFrameInitOnce : public QObject
{
    Q_OBJECT

private slots:
    void initialisedOnceWhicheverComesFirst_data()
    {
        QTest::addColumn<bool>("refreshFirst");
        QTest::addColumn<bool>("initRefreshes");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("init, then refreshes") << false << false << QStringList{"init", "refresh", "refresh"};
        QTest::newRow("a refresh first") << true << false << QStringList{"init", "refresh", "refresh"};
        QTest::newRow("an init that refreshes") << false << true
                                                << QStringList{"init", "refresh", "refresh", "refresh"};
    }
    void initialisedOnceWhicheverComesFirst()
    {
        QFETCH(bool, refreshFirst);
        QFETCH(bool, initRefreshes);
        QFETCH(QStringList, calls);
        Page page;
        page.initRefreshes = initRefreshes;
        refreshFirst ? page.RefreshPage() : page.InitPage();
        page.RefreshPage();
        page.RefreshPage();
        QCOMPARE(page.calls, calls);
    }

    // A page whose initialisation failed is not initialised again by the
    // next refresh: it is refreshed as it stands.
    void failedInitIsNotRunAgain()
    {
        Page page;
        page.initThrows = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, page.RefreshPage());
        page.RefreshPage();
        QCOMPARE(page.calls, (QStringList{"init", "refresh"}));
    }
};

QTEST_GUILESS_MAIN(TestFrameInitOnce)
#include "tst_frameinitonce.moc"
