#include <algorithm>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProgressDialog>
#include <QTimer>

#include "BenchParts.h"
#include "app/MainForm.h"
#include "engine/BookData.h"
#include "platform/db/Database.h"
#include "platform/prompt/DialogScript.h"
#include "platform/prompt/Messages.h"
#include "session/DatMod.h"
#include "session/DatModLock.h"

using namespace Qt::StringLiterals;

// A start after a kill on a book whose kept totals alone are damaged, as the
// user meets it: the book is shown and checked aside of the window; the
// check's verdict lets the book go (the window stops answering then), the
// book as found is archived, the totals are made again from the lines and
// the book is shown again. Timed from the moment the book is let go: until a
// bar is up over the window (the user sees nothing and clicks in vain
// before), and until the book is shown again.
namespace {

// Notes the moment the book is let go and the first bar shown after it.
class MendWatch : public QObject
{
public:
    explicit MendWatch(const QElapsedTimer &timer) : m_timer(timer) {}
    double letGo = -1;
    double bar = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (letGo >= 0 && bar < 0 && event->type() == QEvent::Show && qobject_cast<QProgressDialog *>(watched))
            bar = elapsedMs(m_timer);
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer &m_timer;
};

// The book copied beside the work, its kept totals' first page torn, and its lock file saying open as a kill leaves it;
// the copy's folder.
QString damagedCopy(const BenchChild &child)
{
    const QString folder = child.work + u"/mend-book"_s;
    QDir(folder).removeRecursively();
    QDir(child.work + u"/AutoBackUp"_s).removeRecursively();
    QDir().mkpath(folder);
    for (const QString &name : QDir(child.book).entryList(QDir::Files))
        if (name.endsWith(u".db"_s) || name.endsWith(u".ini"_s))
            QFile::copy(child.book + u'/' + name, folder + u'/' + name);
    const QString database = folder + u"/PomuZenitData.db"_s;
    qint64 root = 0, pageSize = 0;
    {
        Database db;
        db.open(database, child.key);
        root = db.scalar(u"SELECT rootpage FROM sqlite_master WHERE name = 'MasterTotals'"_s).toLongLong();
        pageSize = db.scalar(u"PRAGMA page_size"_s).toLongLong();
    }
    // A page kind no tree has: a large book's root is an inner page whose
    // few cells a tear past its header would miss.
    QFile file(database);
    if (root < 2 || !file.open(QIODevice::ReadWrite) || !file.seek((root - 1) * pageSize)
        || file.write(QByteArray(12, char(0xff))) != 12)
        throw std::runtime_error("cannot damage the copy's kept totals");
    file.close();
    TDatModLock lock;
    if (!lock.acquireShared(folder) || !lock.tryExclusive())
        throw std::runtime_error("cannot take the copy's lock");
    lock.markOpen();
    return folder;
}

struct Mend
{
    double bar = -1; // the first bar up, after the book was let go
    double back = 0; // the book shown again, after it was let go
};

Mend mendOnce(const BenchChild &child)
{
    BenchChild copy = child;
    copy.book = damagedCopy(child);
    prepareProgramSettings(copy);
    // The mend's message, answered as the user does.
    DialogScript::push({DialogScript::Kind::Message, mrOk, QString(), u"入力した明細から作り直しました"_s});
    QElapsedTimer timer;
    timer.start();
    MendWatch watch(timer);
    qApp->installEventFilter(&watch);
    TMainForm *window = launchProgram();
    Q_UNUSED(window);
    TDatMod *session = benchSession();
    double back = -1;
    QObject listening;
    QObject::connect(session, &TDatMod::bookAboutToGo, &listening, [&] { watch.letGo = elapsedMs(timer); });
    QObject::connect(session, &TDatMod::bookShown, &listening, [&] {
        if (watch.letGo >= 0 && back < 0)
            back = elapsedMs(timer);
    });
    QTimer wake;
    wake.start(1);
    while (back < 0 || DialogScript::pending() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (timer.elapsed() > 120000) {
            QStringList said;
            for (const DialogScript::Shown &shown : DialogScript::shown())
                said << shown.text;
            throw std::runtime_error(
                QStringLiteral("the damaged book was not mended and shown again (let go: %1; said: %2)")
                    .arg(watch.letGo >= 0 ? u"yes"_s : u"no"_s, said.join(u" / "_s))
                    .toStdString());
        }
    }
    qApp->removeEventFilter(&watch);
    stopProgram();
    return {watch.bar < 0 ? -1 : watch.bar - watch.letGo, back - watch.letGo};
}

void measure(const BenchChild &child)
{
    // The empty book's kept totals hold nothing a torn page would lose: the
    // check finds nothing to mend.
    if (child.emptyBook) {
        report("bar", -1);
        report("slowestbar", -1);
        report("back", 0);
        return;
    }
    std::vector<double> bars, backs;
    for (int round = 0; round < 3; ++round) {
        const Mend m = mendOnce(child);
        bars.push_back(m.bar);
        backs.push_back(m.back);
    }
    report("bar", median(bars));
    // The slowest round: the user waits without a bar in any of them.
    report("slowestbar", *std::max_element(bars.begin(), bars.end()));
    report("back", median(backs));
}

void print(const Figures &, const Figures &l)
{
    row(u"(e) damaged kept totals after a kill: let go until shown again, mended"_s, u"n/a"_s, ms(l[u"back"_s]));
    // -1: no bar came, the book was back before one was due.
    const double bar = l[u"slowestbar~max"_s];
    row(u"    a bar up after the book was let go (median of the rounds)"_s, u"n/a"_s, ms(l[u"bar"_s]));
    row(u"    a bar up after the book was let go (the slowest round)"_s, u"n/a"_s, ms(bar),
        QString(), u"<= 500 ms"_s, l[u"back"_s] <= 500 ? QString() : verdict(bar >= 0 && bar <= 500));
}

} // namespace

BenchPart benchMend()
{
    return {u"mend"_s, measure, print};
}
