// The session's check of a book after an unclean end, run aside of the
// shown book (TBookCheckRun), and of damage the window's own reading meets:
// what waits for the verdict and how, and what a verdict of damage does with
// the book and with what the user typed.

#include "session/CrashCheck.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <sqlcipher/sqlite3.h>

#include "engine/BookCheck.h"
#include "session/BookCheckRun.h"
#include "session/OwedNotes.h"
#include "engine/BookData.h"
#include "engine/BookParts.h"
#include "session/DatModBackUp.h"
#include "engine/DatModSchema.h"
#include "engine/DerivedData.h"
#include "engine/EngineWindows.h"
#include "engine/MasterTotals.h"
#include "engine/Utils.h"
#include "engine/WorkProgress.h"
#include "platform/prompt/WaitBars.h"
#include "platform/system/Exception.h"
#include "platform/system/FileOps.h"

namespace {

// How long after the opening the check aside starts reading at the latest.
constexpr int CheckStartsAtTheLatestMs = 300;
// How soon a verdict or a damage met looks again whether the window is free.
constexpr int LookAgainMs = 100;
// How long a wait for the check goes before its bar comes up: the user has
// just clicked, and the page waits for something not in sight.
constexpr int BarAfterMs = 100;
// How long after a shown book found damaged is let go the bar of what is
// done with it comes up at the latest: the window has stopped answering
// without a word, as a click waits on the check (BarAfterMs). The bar shows
// at the work's next step after it, and the steps of a busy machine, the
// bar's own showing and the letting go before it leave the rest of half a
// second as margin.
constexpr int AwayBarAfterMs = BarAfterMs;

} // namespace

bool TCrashCheck::CheckStartsWhenIdle = true;

TCrashCheck::TCrashCheck(TCrashCheckSession &session) : m_session(session) {}

TCrashCheck::~TCrashCheck() = default;


// ---- the check aside of the shown book ----------------------------------------

TCheckBeforeShowing TCrashCheck::takeCheckBeforeShowing()
{
    return std::exchange(m_checkBeforeShowing, {});
}

void TCrashCheck::start(bool whenIdle)
{
    const quint64 serial = ++m_checkSerial;
    m_check = std::make_unique<TBookCheckRun>(
        m_session.bookFile(), m_session.bookKey(), m_session.bookData().MainDatabase.cipher(), [this, serial] {
            // On the check's thread: the window's thread takes the verdict up.
            QMetaObject::invokeMethod(
                this, [this, serial] { takeUp(serial); }, Qt::QueuedConnection);
        });
    m_session.bookData().MainDatabase.setWriterHold([this] { return holdForTheCheck(); });
    // Whatever writes waits for the verdict before it begins, under the
    // check's bar; the figures of the kept totals wait for it too when the
    // journal's sum cannot be had, and then read the totals instead of
    // adding up every line of the journal.
    m_session.bookData().MainDatabase.setBeforeWrite([this] { awaitCheckBeforeWrite(); });
    TKeptTotalsTrust &trust = m_session.bookData().parts().keptTrust;
    trust.setComparisonWaiter([this](Database &db) { awaitCheckForFigures(db); });
    // The figures do not wait for all of it: the journal's sum the check
    // compares the totals with is the lines' own figures, and it is read
    // first.
    trust.setJournalSumWaiter([this](Database &db, bool wait) { return journalSumForFigures(db, wait); });
    // The check reads the book once the window has shown it and has nothing
    // more to do (its event loop is about to wait), so that it takes nothing
    // from the start; at the latest a moment later, should the loop not wait.
    const auto letItRead = [this, serial] {
        if (serial == m_checkSerial && m_check)
            m_check->go();
    };
    auto *dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher && whenIdle) {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [once, letItRead] {
            QObject::disconnect(*once);
            letItRead();
        });
    }
    if (dispatcher) {
        // While the window answers the user (from its loop's waking to its
        // next wait) the check gives way to it.
        m_checkWatch << connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this, serial] {
            if (serial == m_checkSerial && m_check)
                m_check->setWindowBusy(true);
        });
        m_checkWatch << connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this, serial] {
            if (serial == m_checkSerial && m_check)
                m_check->setWindowBusy(false);
        });
    }
    if (whenIdle)
        QTimer::singleShot(CheckStartsAtTheLatestMs, this, letItRead);
}

void TCrashCheck::drop()
{
    for (const QMetaObject::Connection &c : std::as_const(m_checkWatch))
        disconnect(c);
    m_checkWatch.clear();
    if (m_check) {
        m_session.bookData().parts().keptTrust.setComparisonWaiter({});
        m_session.bookData().parts().keptTrust.setJournalSumWaiter({});
    }
    // A check still running is stopped, and lets the writers in.
    m_check.reset();
    m_session.bookData().MainDatabase.setBeforeWrite({});
}

bool TCrashCheck::windowIsBusy() const
{
    const auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // A bar of work is up over the window as a modal dialog would be.
    return QThread::currentThread()->loopLevel() > 1 || (gui && QGuiApplication::modalWindow()) || WaitBars::up()
        || m_session.bookData().MainDatabase.inTransaction() || m_session.bookData().MainDatabase.working() || m_settlingCheck || m_awaitingVerdict;
}

template<class Wait>
auto TCrashCheck::underTheBar(Wait wait)
{
    // A wait already under way (this one was reached from its bar's paint)
    // shows the bar; this one only waits with it.
    const bool outer = !m_awaitingVerdict;
    m_awaitingVerdict = true;
    const auto done = qScopeGuard([this, outer] {
        if (outer)
            m_awaitingVerdict = false;
    });
    // The check reads at full speed before the bar comes up: the bar lets
    // the window's events in, and what they do must not hold it back.
    m_check->hurry();
    m_check->go();
    // The window keeps what is pressed under the bar, from before the bar
    // comes until after it has gone, and carries it out or refuses it once
    // the wait is over.
    const bool barComes = outer && !m_check->ended();
    if (barComes)
        m_session.checkWaitBegins();
    const auto waitEnded = qScopeGuard([this, barComes] {
        if (barComes)
            m_session.checkWaitEnded(bookGoesAfterTheWait());
    });
    std::optional<WorkProgress> bar;
    if (barComes) {
        // Someone clicked and waits: the bar comes soon.
        bar.emplace(m_session.windows(), BookCheckCaption(), WorkProgress::Cancel::No, BarAfterMs);
        bar->step(m_check->permille(), 1000);
    }
    return wait([&bar](int permille) {
        if (bar)
            bar->step(permille, 1000);
    });
}

bool TCrashCheck::bookGoesAfterTheWait() const
{
    // A book left or closed (a settle for that) goes without being shown
    // again; a wait for the journal alone has no verdict yet.
    if (!m_check || !m_check->ended() || m_leavingBook || !m_session.bookData().DataOpen)
        return false;
    return !m_check->wait().sound()
        && SamePath(m_check->file(), m_session.bookFile());
}

TBookCheckVerdict TCrashCheck::waitForVerdict()
{
    return underTheBar([this](const std::function<void(int)> &step) { return m_check->wait(step); });
}

Database::WriterHold TCrashCheck::holdForTheCheck() const
{
    // A write that came past the wait before it (awaitCheckBeforeWrite)
    // while the check holds the book's write lock waits for the verdict in
    // the engine, however long the check takes on a busy machine and
    // whatever wait the saving code set for itself: the connection's own
    // wait would give up after a few seconds and call the book busy with
    // another program. After a verdict of damage it is not let in at all.
    if (!m_check)
        return Database::WriterHold::None;
    if (!m_check->ended()) {
        // The window waits for the check: it has nothing else to do.
        m_check->hurry();
        m_check->go();
        return Database::WriterHold::Wait;
    }
    return m_check->wait().sound() ? Database::WriterHold::None : Database::WriterHold::Refuse;
}

void TCrashCheck::awaitCheckBeforeWrite()
{
    if (!m_check)
        return;
    const TBookCheckVerdict verdict = waitForVerdict();
    if (verdict.sound())
        return;
    // Nothing more is written into a book found damaged; it is let go, and
    // what was found said, once the window is free (takeUp).
    throw EDatabaseError::own(QStringLiteral("家計簿を点検したところ、データベースが壊れていることがわかったため、"
                                             "書き込みませんでした。"),
                              SQLITE_CORRUPT);
}

bool TCrashCheck::figuresMayWait(Database &db) const
{
    // Figures asked on another connection, inside a write of this one (the
    // fold before its commit), or while a wait or a settle is under way come
    // from the lines as before.
    Database &own = m_session.bookData().MainDatabase;
    return m_check && &db == &own && !m_settlingCheck && !m_awaitingVerdict && !own.inTransaction() && !own.working();
}

std::shared_ptr<const TMasterTotalsFreshSum> TCrashCheck::journalSumForFigures(Database &db, bool wait)
{
    // A verdict already there is taken up instead (awaitCheckForFigures),
    // and the totals are read.
    if (!figuresMayWait(db) || m_check->ended())
        return nullptr;
    // A sum already read is taken without a wait: a wait lets the window's
    // events in under its bar, and here it would be for nothing.
    if (auto sum = m_check->journalSum(); sum || !wait)
        return sum;
    return underTheBar(
        [this](const std::function<void(int)> &step) { return m_check->waitForJournal(step); });
}

void TCrashCheck::awaitCheckForFigures(Database &db)
{
    if (!figuresMayWait(db))
        return;
    // A sound verdict is taken up at once (the totals trusted again, or made
    // again should they differ from the lines), so that the figures read
    // them; a damaged book is let go once the window is free.
    if (waitForVerdict().sound()) {
        settle(true);
        return;
    }
    // The page that asked for the figures says nothing of damage its reading
    // meets: the session says it once the window is free.
    holdDamagedBook();
    damageMet();
}

void TCrashCheck::holdDamagedBook()
{
    // Before any box waits on the user (a kill meanwhile must not bring the
    // book back as after a crash): the lock file says damaged, and the book
    // as found is kept beside the generations.
    if (m_session.bookDamaged())
        return;
    m_session.setBookDamaged(true);
    m_session.markBookDamaged();
    m_session.writeDamagedBackUp(nullptr);
}

void TCrashCheck::takeUp(quint64 serial)
{
    if (serial != m_checkSerial || !m_check || m_settlingCheck)
        return;
    // A book found damaged is let go, and totals that differ are made again:
    // neither may happen under a dialog or a message that works on the book,
    // nor inside a transaction of its connection, nor inside a wait for this
    // very verdict. Such a verdict waits for the window's own loop; the check
    // keeps every writer out of a damaged book meanwhile. A sound book with
    // its totals right is only trusted again, which may happen anywhere but
    // inside a wait.
    const TBookCheckVerdict verdict = m_check->wait();
    const bool quiet = verdict.sound() && verdict.totalsDifferences == 0;
    if ((!quiet && windowIsBusy()) || m_awaitingVerdict) {
        QTimer::singleShot(LookAgainMs, this, [this, serial] { takeUp(serial); });
        return;
    }
    settle(true);
}

bool TCrashCheck::running() const
{
    return m_check && !m_check->ended();
}

void TCrashCheck::letRead()
{
    if (m_check)
        m_check->go();
}

bool TCrashCheck::settle(bool bookShown)
{
    if (!m_check)
        return true;
    // Reached again from inside the wait below (an event let in by the
    // progress window's paint): the outer wait settles the check, which must
    // not be freed under it.
    if (m_settlingCheck)
        return !m_session.bookDamaged();
    TBookCheckVerdict verdict;
    {
        m_settlingCheck = true;
        m_leavingBook = !bookShown;
        const auto settled = qScopeGuard([this] { m_settlingCheck = m_leavingBook = false; });
        verdict = waitForVerdict();
    }
    const QString file = m_check->file();
    const CipherSettings cipher = m_session.bookData().MainDatabase.cipher();
    const bool ofTheBook = SamePath(file, m_session.bookFile());
    const auto ownWait = qScopeGuard([this] { m_session.bookData().MainDatabase.setWriterHold({}); });
    if (verdict.sound()) {
        drop();
        if (ofTheBook && m_session.bookData().MainDatabase.isOpen())
            MasterTotals::SettleComparison(m_session.bookData().MainDatabase, m_session.bookData().parts().keptTrust,
                                           verdict.totalsDifferences);
        return true;
    }
    // Nothing more is written into a damaged book: it is let go before the
    // check lets the writers in, its backup at close is kept apart from the
    // generations, and its next opening checks it before it is shown.
    const bool shown = bookShown && ofTheBook && m_session.bookData().DataOpen;
    if (ofTheBook) {
        m_session.setBookDamaged(true);
        m_session.markBookDamaged();
        if (shown) {
            m_awaySince.start();
            m_session.bookAboutToGo();
            keepTypedLines();
        }
        if (m_session.bookData().DataOpen || m_session.bookData().MainDatabase.isOpen())
            m_session.letGoOfBook();
    }
    drop();
    if (!shown) {
        QString notMended;
        if (ofTheBook && mendLeftBook(file, cipher, &notMended))
            return true;
        // Kept as found before the message waits on the user.
        const QString notKept = ofTheBook ? keepFoundDamaged() : QString();
        sayDamaged(file, verdict.findings(),
                   notMended.isEmpty() || notKept.isEmpty() ? notMended + notKept
                                                            : notMended + QStringLiteral("\r\r") + notKept,
                   notMended.isEmpty());
        return false;
    }
    return checkAgainOrRefuse(file, verdict.findings());
}

bool TCrashCheck::mendLeftBook(const QString &file, const CipherSettings &cipher, QString *notMended)
{
    // As the book's next start would: what the program derives from the
    // lines made again from them, the book as found kept beside the
    // generations first; the close then keeps a generation with every line.
    if (m_session.bookName().isEmpty())
        return false;
    const QString keptAs = JoinPath(m_session.autoBackUpFolder(), DamagedBackUpName(m_session.bookName()));
    QString why;
    const DerivedMend mend = MendDerivedData(
        m_session.windows(), file, m_session.bookKey(), cipher,
        [this](QString *failure) { return m_session.writeDamagedBackUp(failure); }, &why);
    if (mend == DerivedMend::Failed)
        *notMended = DerivedDataNotMendedText(why);
    if (mend != DerivedMend::Mended)
        return false;
    m_session.setBookDamaged(false);
    m_session.markBookOpen();
    sayMended(keptAs);
    return true;
}

bool TCrashCheck::settleForSave()
{
    const QScopedValueRollback<bool> saving(m_saveWaits, true);
    return settle(true);
}

QString TCrashCheck::keepFoundDamaged()
{
    m_session.markBookDamaged();
    QString notKept;
    if (!m_session.writeDamagedBackUp(&notKept))
        return QStringLiteral("自動バックアップを作成できませんでした。\r") + notKept;
    return QString();
}

int TCrashCheck::barAfterMs() const
{
    if (!m_awaySince.isValid())
        return -1;
    return int(std::max<qint64>(0, AwayBarAfterMs - m_awaySince.elapsed()));
}

bool TCrashCheck::checkAgainOrRefuse(const QString &file, const QStringList &findings)
{
    // As its next opening would: archived as found and what the program
    // derives from the lines made again, when that is the damage; shown
    // again when that mends it, refused with how to restore it otherwise
    // (said by the opening's check).
    m_checkBeforeShowing = {true, findings};
    const bool reopened = m_session.openBookAgain();
    m_checkBeforeShowing = {};
    m_awaySince.invalidate();
    if (reopened && !m_session.bookDamaged()) {
        typedLinesAfterReopen();
        return true;
    }
    if (m_session.bookData().DataOpen) {
        // Another process had the book, and the check before the opening
        // did not run.
        m_session.letGoOfBook();
        sayDamaged(file, findings);
    }
    m_keptLinesFile.clear();
    m_keptLines = {};
    m_keptLinesNote.clear();
    // The book as it was found is kept beside the backups, never in place of
    // a generation that can bring it back.
    m_session.writeDamagedBackUp(nullptr);
    m_session.bookLost();
    return false;
}

// ---- damage the window's reading meets ------------------------------------------

void TCrashCheck::damageMet()
{
    // The opening and the check's own roads say what they meet themselves;
    // a book shown meets it once, and says it as the check would.
    if (m_damagePending || !m_session.bookData().DataOpen)
        return;
    m_damagePending = true;
    const quint64 session = m_bookSession;
    // Before any box waits on the user (the refusal of the page whose save
    // met the damage among them), so that a kill meanwhile neither brings
    // the book back as after a crash nor loses it as found: the lock file
    // says damaged at once, and the book is archived as found once the
    // connection holds no write of it (at once, or when the transaction the
    // damage broke has rolled back), without a word (a failure is said when
    // the book is refused, which archives it again).
    m_session.markBookDamaged();
    const auto hold = [this, session] {
        if (session != m_bookSession || !m_session.bookData().DataOpen || m_session.bookDamaged())
            return;
        m_session.setBookDamaged(true);
        QString failure;
        m_session.writeDamagedBackUp(&failure);
    };
    Database &db = m_session.bookData().MainDatabase;
    if (db.inTransaction())
        db.afterCommit(hold, hold);
    else
        hold();
    QTimer::singleShot(0, this, [this, session, hold] {
        hold();
        takeUpDamage(session);
    });
}

void TCrashCheck::takeUpDamage(quint64 session)
{
    if (!m_damagePending)
        return;
    if (session != m_bookSession || !m_session.bookData().DataOpen) {
        m_damagePending = false;
        return;
    }
    if (windowIsBusy()) {
        QTimer::singleShot(LookAgainMs, this, [this, session] { takeUpDamage(session); });
        return;
    }
    m_damagePending = false;
    const QString file = m_session.bookFile();
    // A check aside still running is no longer wanted: the book is checked
    // again at once, before it is shown again.
    m_session.setBookDamaged(true);
    m_session.markBookDamaged();
    m_awaySince.start();
    m_session.bookAboutToGo();
    keepTypedLines();
    m_session.letGoOfBook();
    drop();
    m_session.bookData().MainDatabase.setWriterHold({});
    checkAgainOrRefuse(file, {});
}

// ---- what the user is told --------------------------------------------------------

void TCrashCheck::typedLinesAfterReopen()
{
    // A save waiting for the verdict writes the lines on its page into the
    // book shown again: the copy kept of them is then not wanted, and is gone
    // for good (its folder synced) before they can be saved, so that no power
    // cut leaves them both in the book and in the file. Anything else reads
    // the book again under the page, and the lines typed are in the file
    // alone, which the message names.
    if (m_saveWaits && !m_keptLinesFile.isEmpty()) {
        if (QFile::remove(m_keptLinesFile))
            FileOps::syncFolder(QFileInfo(m_keptLinesFile).absolutePath());
        keptLinesSaid();
    } else if (const QString note = mendedBookNote(); !note.isEmpty()) {
        m_session.windows().message(note, MsgDlgType::Warning, mbOK);
        keptLinesSaid();
    }
    m_keptLinesFile.clear();
    m_keptLines = {};
    m_keptLinesNote.clear();
}

QString TCrashCheck::mendedBookNote()
{
    if (m_saveWaits || (m_keptLinesFile.isEmpty() && m_keptLinesNote.isEmpty()))
        return QString();
    QString note = m_keptLinesFile.isEmpty()
        ? m_keptLinesNote
        : KeptEditsPhrase(m_keptLines)
            + QStringLiteral("は、家計簿に書き込まずに次のファイルに残しました。"
                             "管理の「インポート／エクスポート」で取り込んでください。\r")
            + m_keptLinesFile;
    // Said once: the file stays where the note says.
    m_keptLinesFile.clear();
    m_keptLines = {};
    m_keptLinesNote.clear();
    return note;
}

void TCrashCheck::keepTypedLines()
{
    m_keptLinesFile.clear();
    m_keptLines = {};
    m_keptLinesNote.clear();
    if (m_session.bookName().isEmpty())
        return;
    const QString folder = m_session.autoBackUpFolder();
    const QString file = QDir(folder).filePath(KeptLinesFileName(m_session.bookName(), QDateTime::currentDateTime()));
    const QString mark = NewKeptLinesMark();
    try {
        QString made;
        if (!FileOps::makeFolder(folder, &made))
            throw Exception(QStringLiteral("フォルダを作成できません。\r") + made);
        // Recorded before the file is written: whenever a kill comes, the
        // next opening names the file should it be there and its message
        // never answered.
        TOwedNote owed;
        owed.kind = TOwedNote::Kind::KeptLines;
        owed.file = file;
        owed.mark = mark;
        owed.sealed = !m_session.bookKey().isEmpty();
        if (OweNote(folder, m_session.bookName(), owed))
            m_keptLinesOwed = file;
        const TKeptEdits lines = m_session.keepTypedLines(file, mark);
        if (!lines.any()) {
            keptLinesSaid();
            return;
        }
        m_keptLinesFile = file;
        m_keptLines = lines;
        m_keptLinesNote = KeptEditsPhrase(lines)
            + QStringLiteral("は、家計簿に書き込まずに次のファイルに残しました。"
                             "家計簿を復元したあと（または新しい家計簿を作ったあと）で、管理の"
                             "「インポート／エクスポート」で取り込んでください。\r")
            + file;
        if (!m_session.bookKey().isEmpty())
            m_keptLinesNote += QStringLiteral("\rこのファイルは家計簿のパスワードで保護されています。取り込むときに、"
                                              "この家計簿のパスワードを入力してください。");
    } catch (const std::exception &e) {
        keptLinesSaid();
        const auto *own = dynamic_cast<const Exception *>(&e);
        m_keptLinesNote = QStringLiteral("保存していなかった明細をファイルに残せませんでした。\r")
            + (own ? own->message() : QString::fromUtf8(e.what()));
    }
}

void TCrashCheck::keptLinesSaid()
{
    if (!m_keptLinesOwed.isEmpty())
        PayNote(m_session.autoBackUpFolder(), m_session.bookName(), std::exchange(m_keptLinesOwed, {}));
}

void TCrashCheck::sayMended(const QString &keptAsFound, const QString &more)
{
    const QString folder = m_session.autoBackUpFolder();
    TOwedNote owed;
    owed.kind = TOwedNote::Kind::Mended;
    owed.file = keptAsFound;
    const bool recorded = OweNote(folder, m_session.bookName(), owed);
    m_session.windows().message(DerivedDataMendedText(keptAsFound) + (more.isEmpty() ? QString() : QStringLiteral("\r\r") + more),
               MsgDlgType::Information, mbOK);
    if (recorded)
        PayNote(folder, m_session.bookName(), keptAsFound);
    if (!more.isEmpty())
        keptLinesSaid();
}

void TCrashCheck::sayDamaged(const QString &databaseFile, const QStringList &findings, const QString &more,
                             bool linesDamaged, int adviceBarAfterMs)
{
    QString text = damagedBookText(databaseFile, linesDamaged, adviceBarAfterMs);
    if (!more.isEmpty())
        text += QStringLiteral("\r\r") + more;
    const QString detail = ShortFindings(findings);
    if (!detail.isEmpty())
        text += QStringLiteral("\r\r（詳細）") + detail;
    const bool namesKeptLines = !m_keptLinesNote.isEmpty();
    m_session.windows().message(text, MsgDlgType::Error, mbOK);
    if (namesKeptLines)
        keptLinesSaid();
}

QString TCrashCheck::damagedBookText(const QString &databaseFile, bool linesDamaged, int adviceBarAfterMs) const
{
    QString text = QStringLiteral("家計簿のデータベースが壊れています。\r") + databaseFile;
    if (!m_keptLinesNote.isEmpty())
        text += QStringLiteral("\r\r") + m_keptLinesNote;
    // A restore costs the lines saved since the backup: it is advised only
    // where they are lost anyway.
    if (!linesDamaged)
        return text
            + QStringLiteral("\r\r入力した明細は失われていないため、復元する必要はありません。次に家計簿を開くと、"
                             "もう一度作り直します。");
    return text + QStringLiteral("\r\r") + m_session.restoreAdvice(adviceBarAfterMs);
}
