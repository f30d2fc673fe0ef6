#include <QtTest>

#include <functional>
#include <memory>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTabWidget>
#include <QThread>
#include <QThreadPool>

#include "platform/ui/GuiThreadFills.h"

using namespace Qt::StringLiterals;

namespace {

// The threads of this process that a thread pool started, by the name the
// pool gives them; a pool keeps its threads a while after their work.
int pooledThreads()
{
    int n = 0;
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + u"/comm"_s));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Thread (pooled)")
            ++n;
    }
    return n;
}

// What a window paints over and over: the frame around a page control's
// sheets, a tall scroll bar, and a large translucent fill.
QImage paintWindowParts()
{
    QTabWidget pages;
    pages.addTab(new QLabel(u"頁"_s), u"通帳"_s);
    pages.resize(1200, 700);
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 1000);
    bar.resize(14, 660);
    QImage image(1200, 700, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    pages.render(&image);
    bar.render(&image, QPoint(1180, 20));
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(10, 20, 30, 100));
    return image;
}

// Runs ask on a thread of its own, no pool's, and gives its answer.
bool askedOnAnotherThread(const std::function<bool()> &ask)
{
    bool answer = false;
    std::unique_ptr<QThread> thread(QThread::create([&] { answer = ask(); }));
    thread->start();
    thread->wait();
    return answer;
}

} // namespace

class TestGuiThreadFills : public QObject
{
    Q_OBJECT

private slots:
    // Kept, the window's painting starts no thread of a pool and draws the
    // same pixels; not kept, the same painting hands its fills to the pool,
    // which the count of pooled threads shows.
    void windowFillsStayOnTheWindowsThread()
    {
        QCOMPARE(pooledThreads(), 0);
        GuiThreadFills::Keep(true);
        const QImage kept = paintWindowParts();
        QCOMPARE(pooledThreads(), 0);
        GuiThreadFills::Keep(false);
        const QImage pooled = paintWindowParts();
        QVERIFY(pooledThreads() > 0);
        QCOMPARE(kept, pooled);
    }

    // Only the window's thread asking about itself is answered for the pool:
    // a pool's own thread is still its own, another thread is not, and the
    // window's thread asking about another thread gets the pool's answer.
    void otherQuestionsGetThePoolsAnswer()
    {
        GuiThreadFills::Keep(true);
        QThreadPool *global = QThreadPool::globalInstance();
        QVERIFY(global->contains(QThread::currentThread()));
        QThreadPool pool;
        bool own = false;
        pool.start([&] { own = pool.contains(QThread::currentThread()); });
        QVERIFY(pool.waitForDone(60000));
        QVERIFY(own);
        QVERIFY(!askedOnAnotherThread([global] { return global->contains(QThread::currentThread()); }));
        QThread other;
        QVERIFY(!global->contains(&other));
        GuiThreadFills::Keep(false);
        QVERIFY(!global->contains(QThread::currentThread()));
    }
};

QTEST_MAIN(TestGuiThreadFills)
#include "tst_guithreadfills.moc"
