#include <utility>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "TestWindows.h"
#include "BackUpWindow.h"
#include "BookFixture.h"
#include "CrashStates.h"
#include "FileOpLog.h"
#include "FirstBookWizard.h"
#include "JournalLine.h"
#include "KeptCopyCheck.h"
#include "TestEnv.h"
#include "books/FormBackUp.h"
#include "shelf/BookStartup.h"
#include "dialogs/EngineDialogs.h"
#include "session/BookFolders.h"
#include "session/DatMod.h"
#include "session/DatModBackUp.h"
#include "session/DatModLock.h"
#include "session/DataPassword.h"
#include "engine/DerivedData.h"
#include "engine/MasterTotals.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiSave.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "imexport/ExchangeText.h"
#include "imexport/TypedLinesExport.h"
#include "platform/db/Database.h"
#include "platform/prompt/DialogScript.h"
#include "platform/prompt/Messages.h"
#include "platform/system/Folders.h"
#include "platform/system/SafeSaveFile.h"

using namespace Qt::StringLiterals;

// Power cuts during the work whose end the program reports: a save with the
// close and its automatic backup, a close whose rotation meets a generation
// that cannot move, a restore over a book, a change of settings, a change of
// the data password, a new user's first book made by the wizard. Each workload runs in a child process of this program with the
// file-operation recorder preloaded; every state a cut can leave of the
// folders it wrote (CrashStates.h) is written back in place and opened by the
// program's own next start, and what the program had reported done before
// the cut must hold there: no saved line lost, no generation lost, the
// replaced book of a restore somewhere whole, a written setting in place, and
// nothing of the program's own work left over.

namespace {

const QString BookName = u"家計簿"_s;
const char WorkloadEnv[] = "POMU_POWERCUT_WORKLOAD";
// The book's password before and after the change the password workload makes.
const QString OldPassword = u"old1"_s;
const QString NewPassword = u"new2"_s;
// Random choices drawn at every cut beside "all lost" and "all kept".
constexpr int SamplesPerCut = 3;

// ---- in the child -------------------------------------------------------------

void mark(const QString &text)
{
    using Marker = void (*)(const char *);
    static const auto marker = reinterpret_cast<Marker>(dlsym(RTLD_DEFAULT, POMU_FILEOP_MARKER_SYMBOL));
    if (marker)
        marker(text.toUtf8().constData());
}

// A user at the keyboard: yes to replacing the book and its files, OK to
// everything else; every box noted in the log.
void answerAsAUser()
{
    DialogScript::setRefuseUnscripted(false);
    MessageWindows windows;
    windows.message = [](MsgDlgType, const QString &, const QString &text, MsgDlgButtons) {
        mark(u"dialog: "_s + text);
        if (text.contains(u"置き換えていいですか"_s) || text.contains(u"上書きしますか"_s))
            return int(mrYes);
        return int(mrOk);
    };
    windows.plain = [](const QString &, const QString &text) { mark(u"dialog: "_s + text); };
    windows.errorBox = windows.plain;
    windows.input = [](const QString &, const QString &prompt, QString &) {
        mark(u"dialog: "_s + prompt);
        return false;
    };
    windows.folder = [](const QString &, const QString &) { return QString(); };
    SetMessageWindows(windows);
}

// Lines of a batch: their amounts tell the batch and the line.
int batchSize(int batch)
{
    static const int sizes[] = {0, 1, 3, 40};
    return sizes[batch];
}

void addLine(ClientDataSet &c, int batch, int line)
{
    AppendPageLine(c, QDate(2024, 5, 1 + line % 28), batch * 1000 + line, 107, 100); // 食費, 現金 of the template
}

int saveThenCloseWithBackUp(TDatMod &dm, const TBook &book)
{
    for (int batch = 1; batch <= 3; ++batch) {
        TMeisaiClientDataSet &c = *dm.bookData().MeisaiClt;
        c.close();
        c.setCommandText(u"SELECT * FROM MASTER.DB WHERE DATANO < 0"_s);
        c.open();
        for (int line = 0; line < batchSize(batch); ++line)
            addLine(c, batch, line);
        if (!ApplyMeisaiUpdates(book))
            return 4;
        mark(u"saved %1"_s.arg(batch));
    }
    dm.CloseAndBackUp(true);
    mark(u"closed"_s);
    return 0;
}

// A line typed and saved before the verdict of the check that runs after a
// kill: the save waits for it.
int saveDuringTheCheck(TDatMod &dm, const TBook &book)
{
    TMeisaiClientDataSet &c = *dm.bookData().MeisaiClt;
    c.close();
    c.setCommandText(u"SELECT * FROM MASTER.DB WHERE DATANO < 0"_s);
    c.open();
    addLine(c, 9, 0);
    if (!ApplyMeisaiUpdates(book)) {
        mark(u"refused"_s);
        return 0;
    }
    mark(u"saved"_s);
    dm.CloseAndBackUp(false);
    mark(u"closed"_s);
    return 0;
}

int restoreOverTheBook(TDatMod &session, const QString &archive)
{
    TFormBackUp form(session.Book(), session);
    RunBackUpWindow(form, false, archive);
    mark(u"restore ended"_s);
    return 0;
}

int changeSettings(TDatMod &dm, const TBook &book)
{
    book.reg->WriteStringAndUpdate(u"BackUp"_s, u"BackUpFileName"_s, u"/user/after.pbk"_s);
    mark(u"user setting"_s);
    BookIniOf(book)->WriteStringAndUpdate(u"BackUp"_s, u"BackUpFileName"_s, u"/book/after.pbk"_s);
    mark(u"book setting"_s);
    dm.CloseAndBackUp(false);
    return 0;
}

// Two files written, one as every file the program keeps is (synced, renamed
// into place, its folder synced) and one plainly: the crash model must lose
// the second and keep the first.
int writeOneFileSafelyAndOnePlainly(const QString &folder)
{
    if (!WriteFileSafely(folder + u"/kept.txt"_s, "kept"))
        return 2;
    QFile plain(folder + u"/plain.txt"_s);
    if (!plain.open(QIODevice::WriteOnly) || plain.write("plain") != 5)
        return 3;
    plain.close();
    mark(u"written"_s);
    return 0;
}

// A new user's first start: the wizard makes the first book in the folder it
// offers under the home, the book opens, three batches are saved and the
// close writes the first generation.
int firstBookThenSave()
{
    TDatMod dm(TestWindows::scripted());
    dm.SetWindows(DialogWindows::shared());
    AnswerFirstBookWizard(false); // in the dedicated folder under the home
    mark(u"start"_s);
    // As the start-up runs it with no book registered: the wizard, then the
    // book it made opened.
    if (!dm.BeginStartup().isEmpty() || !StartFirstBook(dm) || !dm.folderReady() || !dm.LoginAndOpen()
        || !dm.bookData().DataOpen)
        return 2;
    return saveThenCloseWithBackUp(dm, dm.Book());
}

int runWorkload(const QString &workload)
{
    if (workload == u"model")
        return writeOneFileSafelyAndOnePlainly(qEnvironmentVariable(POMU_FILEOP_ROOT_ENV) + u"/home"_s);
    answerAsAUser();
    if (workload == u"wizard")
        return firstBookThenSave();
    TestWindows windows;
    windows.base = &DialogWindows::shared();
    // The book's password as the user types it: the log-in's, then the
    // change's current one and the new one twice.
    QStringList typed{OldPassword, OldPassword, NewPassword, NewPassword};
    if (workload == u"password")
        windows.password = [&typed](const QString &prompt, QString &password) {
            mark(u"asked: "_s + prompt);
            if (typed.isEmpty())
                return false;
            password = typed.takeFirst();
            return true;
        };
    TDatMod dm(TestWindows::scripted());
    dm.SetWindows(windows);
    const TBook book = dm.Book();
    // As the program keeps them.
    windows.keepLines = [book](const QString &file, const QString &mark) { return ExportTypedLines(book, file, mark); };
    QString folder = BookFolder(book.reg, BookName);
    if (!dm.OpenBook(BookName, folder) || !dm.bookData().DataOpen)
        return 2;
    mark(u"start"_s);
    if (workload == u"save")
        return saveThenCloseWithBackUp(dm, book);
    if (workload == u"restore")
        return restoreOverTheBook(dm, qEnvironmentVariable("POMU_POWERCUT_ARCHIVE"));
    if (workload == u"settings")
        return changeSettings(dm, book);
    if (workload == u"check")
        return saveDuringTheCheck(dm, book);
    if (workload == u"password") {
        if (!dm.ChangeDataPassword())
            return 4;
        mark(u"changed"_s);
        return 0;
    }
    if (workload == u"stuck") {
        dm.CloseAndBackUp(true);
        mark(u"closed"_s);
        return 0;
    }
    return 3;
}

// ---- in the test ---------------------------------------------------------------

QByteArray sha1(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// What a cut broke in one state, and how many states were looked at.
struct Verdict
{
    int states = 0;
    int broken = 0;
    QStringList examples;

    QMap<QString, int> kinds; // each kind of broken promise, and in how many states

    void add(const CrashStates::State &state, const QStringList &broke)
    {
        ++states;
        if (broke.isEmpty())
            return;
        ++broken;
        static const QRegularExpression number(u"\\d+"_s);
        for (const QString &text : broke)
            ++kinds[text.section(u':', 0, 0).replace(number, u"#"_s)];
        if (examples.size() < 8)
            examples << u"cut before operation %1 (%2), after [%3]:\n    %4"_s.arg(state.cut).arg(
                state.how, state.said.join(u", "_s), broke.join(u"\n    "_s));
    }
    QString summary() const
    {
        QStringList tally;
        for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
            tally << u"  %1 × %2"_s.arg(it.value()).arg(it.key());
        return u"%1 of %2 states broke a promise:\n"_s.arg(broken).arg(states) + tally.join(u'\n');
    }
    // The first states that broke one, each with its cut and what it broke.
    void showExamples() const
    {
        for (const QString &example : examples)
            qWarning("%s", qPrintable(example));
    }
};

} // namespace

class TestPowerCuts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QTemporaryDir> ram;
    QString world; // every file the workloads write lies under it
    QString place;
    QString folder;

    QString generationFolder() const { return place + u"/AutoBackUp"_s; }
    // How the next start answers a password question (none asked when null).
    std::function<bool(const QString &prompt, QString &password)> nextStartPassword;
    QString userSettings() const { return Folders::userSettingsFile(); }

    // Row counts of a book folder, read from a copy of it so that a journal
    // left beside the book is played as the engine plays it, without
    // touching the state; -1 for each when the book cannot be read.
    QList<int> counts(const QString &bookFolder, const QStringList &queries)
    {
        const QString scratch = env->path(u"scratch"_s);
        QDir(scratch).removeRecursively();
        QDir().mkpath(scratch);
        for (const QString &name : QDir(bookFolder).entryList(QDir::Files | QDir::Hidden))
            QFile::copy(bookFolder + u'/' + name, scratch + u'/' + name);
        QList<int> found;
        try {
            Database db;
            db.open(scratch + u"/PomuZenitData.db"_s);
            for (const QString &sql : queries)
                found << db.scalar(sql).toInt();
        } catch (const EDatabaseError &) {
            found = QList<int>(queries.size(), -1);
        }
        return found;
    }

    // The program's next start on the state in place: what it said (nothing,
    // when all is well) and whether the book opened. The book is closed again.
    QStringList openAtNextStart(bool *opened)
    {
        DialogScript::start();
        // What the start says is answered as a user does, and noted.
        for (int n = 0; n < 4; ++n)
            DialogScript::push(DialogScript::Answer{DialogScript::Kind::Message, mrOk, QString(), QString()});
        {
            TestWindows windows;
            windows.password = nextStartPassword;
            TDatMod next(TestWindows::scripted());
            if (nextStartPassword)
                next.SetWindows(windows);
            *opened = BookFixture::openRegisteredBook(next) && next.bookData().DataOpen;
            // The check after an unclean end has its say before the close.
            if (*opened)
                next.crashCheck().settleForSave();
            try {
                next.CloseAndBackUp(false);
            } catch (const std::exception &) {
            }
        }
        QStringList said;
        for (const DialogScript::Shown &shown : DialogScript::shown())
            said << shown.text;
        DialogScript::stop();
        return said;
    }

    // Temporary files of the program's own writes, anywhere in the world.
    QStringList leftovers()
    {
        static const QRegularExpression ours(u"^\\..+\\.[A-Za-z0-9]{6}(-journal)?$|\\.part$|^qt_temp\\.|\\.rekey-|\\.db\\.new$"_s);
        QStringList found;
        QDirIterator it(world, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (ours.match(it.fileName()).hasMatch())
                found << it.filePath().mid(world.size() + 1);
        }
        return found;
    }

    // Records the workload in a child process and reads back its operations.
    void record(const QString &workload, CrashStates &states, const QMap<QString, QString> &extra = {},
                const QString &firstMarker = u"start"_s)
    {
        QString why;
        QVERIFY2(states.loadStart(world, &why), qPrintable(why));
        const QString log = env->path(workload + u".fileops"_s);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"LD_PRELOAD"_s, QStringLiteral(POMU_TEST_FILEOP_RECORDER));
        environment.insert(QString::fromLatin1(POMU_FILEOP_LOG_ENV), log);
        environment.insert(QString::fromLatin1(POMU_FILEOP_ROOT_ENV), world);
        environment.insert(QString::fromLatin1(WorkloadEnv), workload);
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            environment.insert(it.key(), it.value());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // initTestCase runs the workload and ends the process before any test.
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(states.loadLog(log, &why), qPrintable(why));
        QVERIFY(states.markerAt(firstMarker) >= 0);
    }

    // What a state broke of the saves reported: a batch said saved is whole
    // in the book, and none is there in part.
    QStringList batchesBroken(const CrashStates::State &state, const QString &bookFolder)
    {
        QStringList perBatch;
        for (int batch = 1; batch <= 3; ++batch)
            perBatch << u"SELECT COUNT(*) FROM Master WHERE DATANO > 0 AND CAST(KINGAKU AS INTEGER) / 1000 = %1"_s.arg(
                batch);
        const QList<int> lines = counts(bookFolder, perBatch);
        QStringList broke;
        for (int batch = 1; batch <= 3; ++batch) {
            const int found = lines.at(batch - 1);
            if (state.said.contains(u"saved %1"_s.arg(batch)) && found != batchSize(batch))
                broke << u"batch %1 was reported saved and has %2 of its %3 lines"_s.arg(batch).arg(found).arg(
                    batchSize(batch));
            else if (found != 0 && found != batchSize(batch))
                broke << u"batch %1 is in the book in part (%2 lines)"_s.arg(batch).arg(found);
        }
        return broke;
    }

    // Writes each state in place and asks promises what it broke there.
    // Every state a cut can leave, written out and started on: the next
    // start says nothing (but what `sayable` lets it say) and leaves none of
    // the program's leftovers, and `promises` names what else the state
    // broke (`opened`: the book opened). The cuts begin at the marker firstCut.
    // `hold` makes what the state stands on that no file holds (a file made
    // unchangeable), for as long as the state is looked at.
    Verdict checkStates(const CrashStates &states,
                        const std::function<QStringList(const CrashStates::State &, bool opened)> &promises,
                        const std::function<bool(const QString &said)> &sayable = {}, int samples = SamplesPerCut,
                        const QString &firstCut = u"start"_s,
                        const std::function<std::shared_ptr<void>()> &hold = {})
    {
        Verdict verdict;
        states.forEachState(states.markerAt(firstCut), samples, 20240501, [&](const CrashStates::State &state) {
            QString why;
            if (!CrashStates::write(state.tree, world, &why)) {
                verdict.add(state, {why});
                return;
            }
            const std::shared_ptr<void> held = hold ? hold() : nullptr;
            QStringList broke;
            bool opened = false;
            QStringList said = openAtNextStart(&opened);
            if (sayable)
                said.removeIf(sayable);
            if (!said.isEmpty())
                broke << u"the next start said: "_s + said.join(u" / "_s);
            broke << promises(state, opened);
            const QStringList left = leftovers();
            if (!left.isEmpty())
                broke << u"left over: "_s + left.join(u", "_s);
            verdict.add(state, broke);
        });
        return verdict;
    }

    // The verdict shown, and none of its at least `fewest` states broken.
    static void expectNothingBroken(const char *workload, const Verdict &verdict, int fewest)
    {
        qInfo("%s: %d states, %d broken", workload, verdict.states, verdict.broken);
        verdict.showExamples();
        QVERIFY2(verdict.broken == 0, qPrintable(verdict.summary()));
        QVERIFY(verdict.states > fewest);
    }

    void makeWorldBook()
    {
        TDatMod dm(TestWindows::scripted());
        const TBook book = dm.Book();
        book.reg->WriteStringAndUpdate(u"CurrentFolders"_s, u"DataPlace"_s, place);
        folder = place + u'/' + BookName;
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(CreateBookFromTemplate(TEngineWindows::none(), folder));
        RegisterBook(book.reg, BookName, folder, true);
    }

    void openAndClose(bool writeBackUp)
    {
        DialogScript::start();
        {
            TDatMod dm(TestWindows::scripted());
            dm.SetWindows(DialogWindows::shared());
            QString f = folder;
            QVERIFY(dm.OpenBook(BookName, f));
            dm.CloseAndBackUp(writeBackUp);
        }
        const QStringList failures = DialogScript::failures();
        DialogScript::stop();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }

    // Whether the start's word of what an earlier run left unsaid names a
    // file of kept lines (that one, when given) that is there.
    bool namesKeptLines(const QString &said, const QString &file = QString()) const
    {
        static const QRegularExpression named(u"\r(/[^\r]*_未保存の明細_[^\r]*\\.pep)"_s);
        const QString path = named.match(said).captured(1);
        return said.contains(u"前回プログラムが終わる前に、次のことをお知らせできませんでした。"_s) && !path.isEmpty()
            && QFile::exists(path) && (file.isEmpty() || path == file);
    }

    // The boxes the workload showed, in order.
    static QStringList dialogsOf(const CrashStates &states)
    {
        QStringList dialogs;
        for (const CrashStates::Marker &m : states.markers())
            if (m.text.startsWith(u"dialog: "_s))
                dialogs << m.text.mid(8);
        return dialogs;
    }

    // The world's book as a kill leaves it (its lock file saying open), its
    // journal long enough for the totals kept of it to fill a page, one
    // thing of it damaged (harm), and how many lines it holds.
    int killWithDamagedBook(const std::function<void(const QString &book)> &harm)
    {
        const QString book = folder + u"/PomuZenitData.db"_s;
        int lines = 0;
        {
            Database db;
            db.open(book);
            AddBareCategories(db, {107});
            db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                    u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                    u"SELECT 100000 + i, date('2023-01-01', '+' || (i * 3) || ' days'), i, 107, 100 FROM n"_s);
            Transaction fold(db, Database::TransactionMode::Immediate);
            MasterTotals::Fold(db, nullptr);
            fold.commit();
            lines = db.scalar(u"SELECT SUM(1) FROM Master NOT INDEXED"_s).toInt();
        }
        harm(book);
        TDatModLock killed;
        if (!killed.acquireShared(folder) || !killed.tryExclusive())
            return -1;
        killed.markOpen();
        return lines;
    }
    static QStringList journalCounts()
    {
        return {u"SELECT SUM(1) FROM Master NOT INDEXED"_s,
                u"SELECT COUNT(*) FROM Master NOT INDEXED WHERE CAST(KINGAKU AS INTEGER) = 9000"_s};
    }

private slots:
    void initTestCase()
    {
        const QString workload = qEnvironmentVariable(WorkloadEnv);
        if (workload.isEmpty())
            return;
        const int code = runWorkload(workload);
        std::fflush(nullptr);
        ::_exit(code);
    }

    void init()
    {
        env = std::make_unique<TestEnv>();
        // The states are made by the model, not by the disk: a file system in
        // memory spares the thousands of real syncs their openings make.
        ram = std::make_unique<QTemporaryDir>(u"/dev/shm/pomu-powercuts-XXXXXX"_s);
        const QString base = ram->isValid() ? ram->path() : env->root();
        QVERIFY(QDir().mkpath(base + u"/world"_s));
        world = QFileInfo(base + u"/world"_s).canonicalFilePath();
        // The user's home and settings lie in the recorded world; the
        // temporary and runtime folders stay out of it.
        QVERIFY(QDir().mkpath(world + u"/home"_s));
        QVERIFY(QDir().mkpath(world + u"/config"_s));
        qputenv("HOME", QFile::encodeName(world + u"/home"_s));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(world + u"/config"_s));
        place = world + u"/place"_s;
        makeWorldBook();
    }
    void cleanup()
    {
        nextStartPassword = nullptr;
        ram.reset();
        env.reset();
    }

    // The harness itself: of two files written, the one never synced is
    // lost in some state after the write, the synced one in none.
    void modelLosesWhatWasNeverSynced()
    {
        CrashStates states;
        record(u"model"_s, states, {}, u"written"_s);
        if (QTest::currentTestFailed())
            return;
        int withoutPlain = 0;
        const int checked = states.forEachState(0, SamplesPerCut, 1, [&](const CrashStates::State &state) {
            if (!state.said.contains(u"written"_s))
                return;
            QCOMPARE(state.tree.value(u"home/kept.txt"_s).data, QByteArray("kept"));
            withoutPlain += state.tree.value(u"home/plain.txt"_s).data != "plain";
        });
        QVERIFY(checked > 2);
        QVERIFY(withoutPlain > 0);
    }

    // Three saves, then the close with its automatic backup over two older
    // generations: every batch reported saved is in the book, every
    // generation the program had written is there whole.
    void saveAndCloseWithBackUp()
    {
        openAndClose(true);
        openAndClose(true);
        QMap<QByteArray, QString> generations; // the bytes of each generation written, and its name then
        for (const QString &name : QDir(generationFolder()).entryList(QDir::Files)) {
            QFile f(generationFolder() + u'/' + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            generations.insert(sha1(f.readAll()), name);
        }
        QCOMPARE(generations.size(), 2);

        CrashStates states;
        record(u"save"_s, states);
        if (QTest::currentTestFailed())
            return;
        // The workload itself runs without a word.
        QCOMPARE(dialogsOf(states), QStringList());
        const int closed = states.markerAt(u"closed"_s);
        QVERIFY(closed > 0);
        const QString newest = u"place/AutoBackUp/"_s + BackUpGenerationName(BookName, 1);
        const CrashStates::Tree atClose = states.viewBefore(closed);
        QVERIFY(atClose.contains(newest));
        generations.insert(sha1(atClose.value(newest).data), u"the generation of the close"_s);

        const Verdict verdict = checkStates(states, [&](const CrashStates::State &state, bool opened) {
            QStringList broke;
            if (!opened)
                broke << u"the book did not open"_s;
            broke << batchesBroken(state, folder);
            QSet<QByteArray> present;
            for (const QString &name : QDir(generationFolder()).entryList(QDir::Files | QDir::Hidden)) {
                QFile f(generationFolder() + u'/' + name);
                if (name.endsWith(u".pbk"_s) && !name.startsWith(u'.') && f.open(QIODevice::ReadOnly))
                    present.insert(sha1(f.readAll()));
            }
            for (auto it = generations.cbegin(); it != generations.cend(); ++it) {
                const bool reported =
                    it.value() != u"the generation of the close"_s || state.said.contains(u"closed"_s);
                if (reported && !present.contains(it.key()))
                    broke << u"lost a generation: "_s + it.value();
            }
            return broke;
        });
        expectNothingBroken("save, close and backup", verdict, 10);
    }

    // A restore over the registered book: the book it replaces is somewhere
    // whole in every state, and once the restore has said 終了しました the
    // book is the archive's.
    void restoreOverABook()
    {
        const QString archive = world + u"/archive.pbk"_s;
        {
            Database db;
            db.open(folder + u"/PomuZenitData.db"_s);
            db.exec(u"INSERT INTO Memo (DATANO, RECDATE, MEMO) VALUES (901, '2024-05-01', 'archived')"_s);
        }
        QString why;
        QVERIFY2(WriteBookArchive(TEngineWindows::none(), archive, folder, BookName, &why), qPrintable(why));
        {
            Database db;
            db.open(folder + u"/PomuZenitData.db"_s);
            db.exec(u"DELETE FROM Memo WHERE DATANO = 901"_s);
            db.exec(u"INSERT INTO Memo (DATANO, RECDATE, MEMO) VALUES (902, '2024-05-02', 'replaced')"_s);
        }
        openAndClose(false);

        CrashStates states;
        record(u"restore"_s, states, {{u"POMU_POWERCUT_ARCHIVE"_s, archive}});
        if (QTest::currentTestFailed())
            return;
        const QStringList dialogs = dialogsOf(states);
        QCOMPARE(dialogs.size(), 3);
        QVERIFY(dialogs.last().startsWith(u"終了しました。"_s));
        const QString finished = u"dialog: "_s + dialogs.last();

        const Verdict verdict = checkStates(states, [&](const CrashStates::State &state, bool opened) {
            QStringList broke;
            const QString replaced = u"SELECT COUNT(*) FROM Memo WHERE DATANO = 902 AND MEMO = 'replaced'"_s;
            const QString archived = u"SELECT COUNT(*) FROM Memo WHERE DATANO = 901 AND MEMO = 'archived'"_s;
            const QList<int> inBook = counts(folder, {replaced, archived});
            bool kept = inBook.at(0) == 1;
            for (const QString &copy : SafetyCopiesOf(folder))
                kept = kept || counts(copy, {replaced}).at(0) == 1;
            if (!kept)
                broke << u"the replaced book is nowhere"_s;
            if (state.said.contains(finished)) {
                if (!opened)
                    broke << u"the restored book did not open"_s;
                if (inBook.at(1) != 1 || inBook.at(0) != 0)
                    broke << u"the restore said 終了しました and the book is not the archive's"_s;
            }
            return broke;
        });
        expectNothingBroken("restore", verdict, 10);
    }

    // A new user's first start: from the wizard's 「…を作成しました」 on, the
    // book, its folder and the folder above it (both made by the wizard
    // under the home) are there in every state, the next start opens the
    // book without asking, every batch reported saved is in it, and the
    // close's generation once the close is reported.
    void firstBookFromTheWizard()
    {
        QVERIFY(QFile::remove(userSettings()));
        QVERIFY(QDir(place).removeRecursively());
        CrashStates states;
        record(u"wizard"_s, states);
        if (QTest::currentTestFailed())
            return;
        const QString made = u"dialog: 家計簿1　を作成しました。"_s;
        QCOMPARE(dialogsOf(states), QStringList{made.mid(8)});
        QVERIFY(states.markerAt(u"closed"_s) > states.markerAt(made));
        const QString base = world + u"/home/PomuZenitDir"_s;
        const QString first = base + u"/AutoBackUp/"_s + BackUpGenerationName(u"家計簿1"_s, 1);
        const Verdict verdict = checkStates(
            states,
            [&](const CrashStates::State &state, bool opened) {
                QStringList broke;
                if (!opened)
                    broke << u"the book said made did not open"_s;
                broke << batchesBroken(state, base + u"/家計簿1"_s);
                if (state.said.contains(u"closed"_s) && !QFileInfo::exists(first))
                    broke << u"the close's generation is lost"_s;
                return broke;
            },
            {}, SamplesPerCut, made);
        expectNothingBroken("first book from the wizard", verdict, 10);
    }

    // A line saved before the verdict of the check after a kill, on a book
    // whose only damage is in the totals it keeps of its journal: the save
    // waits for the check, the totals are made again from the lines (the
    // book as found kept beside the generations first) and the line goes
    // into the book so mended. Wherever a cut falls, the next start opens the
    // book with every line it had, and the saved line once the save was
    // reported; it says at most that it made the totals again (a cut before
    // the mended book took the damaged one's place).
    void saveDuringTheCheckOfABookWithDamagedTotals()
    {
        openAndClose(false);
        const int lines = killWithDamagedBook([](const QString &book) {
            qint64 root = 0, pageSize = 0;
            {
                Database db;
                db.open(book);
                root = db.scalar(u"SELECT rootpage FROM sqlite_master WHERE name = 'MasterTotals'"_s).toLongLong();
                pageSize = db.scalar(u"PRAGMA page_size"_s).toLongLong();
            }
            QFile file(book);
            QVERIFY(root > 1 && file.open(QIODevice::ReadWrite) && file.seek((root - 1) * pageSize + 20));
            file.write(QByteArray(200, char(0xff)));
        });
        QVERIFY(lines > 300);
        CrashStates states;
        record(u"check"_s, states);
        if (QTest::currentTestFailed())
            return;
        const QString mended = DerivedDataMendedText(generationFolder() + u'/' + DamagedBackUpName(BookName));
        QCOMPARE(dialogsOf(states), QStringList{mended});
        int keptSeen = 0;
        QVERIFY(states.markerAt(u"saved"_s) > 0);
        QStringList startSaid;
        const Verdict verdict = checkStates(
            states,
            [&](const CrashStates::State &state, bool opened) {
                QStringList broke;
                const QStringList saidNow = std::exchange(startSaid, {});
                if (!opened)
                    broke << u"the book did not open"_s;
                const QList<int> found = counts(folder, journalCounts());
                if (found.at(0) < lines)
                    broke << u"the book holds %1 of its %2 lines"_s.arg(found.at(0)).arg(lines);
                if (state.said.contains(u"saved"_s) && found.at(1) != 1)
                    broke << u"the line reported saved is not in the book"_s;
                if (state.said.contains(u"dialog: "_s + mended)
                    && !QFile::exists(generationFolder() + u'/' + DamagedBackUpName(BookName)))
                    broke << u"the book as found is not kept"_s;
                // The line typed is kept in a file while the book is mended,
                // and the file goes before the line is saved into the book:
                // imported later, it would enter the line twice.
                const bool keptFile =
                    !QDir(generationFolder()).entryList({u"*_未保存の明細_*.pep"_s}, QDir::Files).isEmpty();
                keptSeen += keptFile;
                if (keptFile && found.at(1) == 1)
                    broke << u"the saved line is both in the book and in the kept-lines file"_s;
                // Nothing named it: the save was to write its line. Cut short
                // first, the line is in the file alone, which the next start
                // names.
                if (keptFile && found.at(1) == 0 && !namesKeptLines(saidNow.join(u' ')))
                    broke << u"the next start did not name the kept-lines file"_s;
                return broke;
            },
            // Every state the next start makes the book again in: the cuts
            // with all or nothing of what was pending are enough.
            [&](const QString &said) {
                startSaid << said;
                // A cut while the mend's message was up: the next start says it.
                const bool mendOwed = said.startsWith(u"前回プログラムが終わる前に"_s) && said.contains(mended);
                return said == mended || mendOwed || namesKeptLines(said);
            },
            0);
        expectNothingBroken("save during the check, damaged totals", verdict, 10);
        QVERIFY2(keptSeen > 0, "no state held the kept-lines file");
    }

    // The same save on a book whose journal has a line the engine cannot
    // read: refused, the line kept in the program's own exchange file that
    // the message names, the book left marked damaged. Wherever a cut falls
    // after the message, the file is there with the line, and the next
    // start refuses the book before it shows it (killed while the book is
    // checked again, the program never leaves it marked open).
    void saveDuringTheCheckOfADamagedBook()
    {
        openAndClose(false);
        QVERIFY(killWithDamagedBook([](const QString &book) { BookFixture::makeRowUnreadable(book, true); }) > 0);
        CrashStates states;
        record(u"check"_s, states);
        if (QTest::currentTestFailed())
            return;
        const QStringList dialogs = dialogsOf(states);
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(states.markerAt(u"refused"_s) > 0);
        static const QRegularExpression keptFile(u"\r(/[^\r]*_未保存の明細_[^\r]*\\.pep)\r"_s);
        const QString kept = keptFile.match(dialogs.first()).captured(1);
        QVERIFY2(kept.startsWith(world), qPrintable(dialogs.first()));
        const QString said = u"dialog: "_s + dialogs.first();
        QStringList startSaid;
        const Verdict verdict = checkStates(
            states,
            [&](const CrashStates::State &state, bool opened) {
                QStringList broke;
                const QStringList saidNow = std::exchange(startSaid, {});
                // Cut short before its message, the file is named by the
                // next start.
                if (!state.said.contains(said)) {
                    if (QFile::exists(kept) && !namesKeptLines(saidNow.join(u' '), kept))
                        broke << u"the next start did not name "_s + kept;
                    return broke;
                }
                if (opened)
                    broke << u"the book said damaged was shown again"_s;
                const ExchangeFile file = readExchangeFile(kept);
                if (file.lineCount() != 3 || !file.line(2).startsWith(u"追加,"_s) || !file.line(2).contains(u",9000,"_s))
                    broke << u"the line the message says kept is not in "_s + kept;
                return broke;
            },
            [&](const QString &text) {
                startSaid << text;
                return text.startsWith(u"家計簿のデータベースが壊れています。"_s) || namesKeptLines(text, kept);
            });
        expectNothingBroken("save during the check, damaged journal", verdict, 10);
    }

    // A close whose rotation meets a generation that cannot be moved (a
    // folder under a generation's name, a generation made unchangeable):
    // wherever a power cut falls, the next start finds every generation
    // under the name it had before that close, none lost or hidden, and says
    // at most once that the close's backup could not be made a generation.
    void stuckRotation_data()
    {
        QTest::addColumn<bool>("unchangeable");
        QTest::newRow("a folder under a generation's name") << false;
        QTest::newRow("a generation made unchangeable") << true;
    }
    void stuckRotation()
    {
        QFETCH(bool, unchangeable);
        {
            TDatMod dm(TestWindows::scripted());
            dm.UserIni()->WriteIntegerAndUpdate(u"BackUp"_s, u"AutoBackUpCount"_s, 4);
        }
        for (int close = 0; close < 4; ++close)
            openAndClose(true);
        const auto generation = [this](int n) { return generationFolder() + u'/' + BackUpGenerationName(BookName, n); };
        QMap<QString, QByteArray> before; // each generation's bytes ("" for a folder)
        for (int n = 1; n <= 4; ++n) {
            QFile f(generation(n));
            QVERIFY(f.open(QIODevice::ReadOnly));
            before.insert(generation(n), f.readAll());
        }
        const QString stuck = generation(unchangeable ? 2 : 3);
        std::unique_ptr<UnwritableFile> frozen;
        if (unchangeable) {
            frozen = std::make_unique<UnwritableFile>(stuck);
            if (!frozen->ok())
                QSKIP("no file can be made unchangeable here");
        } else {
            QVERIFY(QFile::remove(stuck));
            QVERIFY(TestEnv::writeFile(stuck + u"/inside"_s, "the user's"));
            before[stuck] = QByteArray();
        }
        CrashStates states;
        record(u"stuck"_s, states);
        frozen.reset();
        if (QTest::currentTestFailed())
            return;
        const QStringList dialogs = dialogsOf(states);
        QCOMPARE(dialogs.size(), 1);
        QVERIFY2(dialogs.first().startsWith(u"自動バックアップを作成できませんでした。\r古いバックアップの世代を繰り下げられない"_s),
                 qPrintable(dialogs.first()));
        int saidInState = 0;
        const Verdict verdict = checkStates(
            states,
            [&](const CrashStates::State &, bool opened) {
                QStringList broke;
                if (!opened)
                    broke << u"the book did not open"_s;
                if (saidInState > 1)
                    broke << u"the start said %1 times that the backup was not made a generation"_s.arg(saidInState);
                saidInState = 0;
                for (auto it = before.cbegin(); it != before.cend(); ++it) {
                    const QFileInfo info(it.key());
                    if (it.value().isEmpty()) {
                        if (!info.isDir())
                            broke << u"the folder under a generation's name is gone: "_s + info.fileName();
                        continue;
                    }
                    QFile f(it.key());
                    if (!f.open(QIODevice::ReadOnly) || f.readAll() != it.value())
                        broke << u"a generation is not under its name: "_s + info.fileName();
                }
                return broke;
            },
            [&](const QString &said) {
                const bool rotation = said.startsWith(u"前回家計簿を閉じたときの自動バックアップを作成できませんでした。"_s);
                saidInState += rotation;
                return rotation;
            },
            SamplesPerCut, u"start"_s,
            [&]() -> std::shared_ptr<void> {
                if (!unchangeable)
                    return nullptr;
                return std::make_shared<UnwritableFile>(stuck);
            });
        expectNothingBroken("stuck rotation", verdict, 5);
    }

    // A password change (old1 to new2) over a generation, cut by a power
    // cut anywhere: the next start opens the book with the password it has
    // and, asked the earlier password for the backups the change had not
    // reached, is cancelled. Every generation is there under its name, under
    // the password it needs (never readable without one), none removed.
    void passwordChangeCancelledAtTheQuestion()
    {
        ProtectBookFolder(TEngineWindows::none(), nullptr, folder, QString(), OldPassword);
        {
            TDatMod dm(TestWindows::scripted());
            dm.UserIni()->WriteIntegerAndUpdate(u"BackUp"_s, u"AutoBackUpCount"_s, 1);
            TestWindows windows;
            windows.password = [](const QString &, QString &password) {
                password = OldPassword;
                return true;
            };
            dm.SetWindows(windows);
            QString f = folder;
            QVERIFY(dm.OpenBook(BookName, f));
            dm.CloseAndBackUp(true);
        }
        QCOMPARE(KeptArchivesOf(generationFolder(), BookName).size(), 1);
        CrashStates states;
        record(u"password"_s, states);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(states.markerAt(u"changed"_s) > 0);
        QStringList asked;
        nextStartPassword = [&asked](const QString &prompt, QString &password) {
            asked << prompt;
            // The book's own question: the new password, then the old one.
            if (prompt.startsWith(u"パスワードの入力"_s)) {
                password = NewPassword;
                return true;
            }
            if (prompt == WrongPasswordPrompt()) {
                password = OldPassword;
                return true;
            }
            // The earlier password of the backups: cancelled.
            return false;
        };
        int questions = 0;
        const Verdict verdict = checkStates(
            states,
            [&](const CrashStates::State &, bool opened) {
                QStringList broke;
                if (!opened)
                    broke << u"the book did not open"_s;
                questions += int(asked.filter(u"以前の別のパスワードが必要です。"_s).size());
                asked.clear();
                const QStringList archives = KeptArchivesOf(generationFolder(), BookName);
                if (archives.size() != 1)
                    broke << u"%1 generations instead of 1"_s.arg(archives.size());
                const QStringList databases =
                    KeptCopyCheck::keptDatabases(generationFolder(), BookName, folder, env->path(u"unpacked"_s));
                for (const QString &database : databases) {
                    const QString name = QFileInfo(database).dir().dirName();
                    if (KeptCopyCheck::opensWith(database, QString()))
                        broke << u"a backup reads without a password: "_s + name;
                    else if (!KeptCopyCheck::opensWith(database, NewPassword)
                             && !KeptCopyCheck::opensWith(database, OldPassword))
                        broke << u"a backup opens with neither password: "_s + name;
                }
                return broke;
            },
            [](const QString &said) { return said.startsWith(u"前回のパスワードの変更"_s); }, 0,
            // From the new password given on: the close before it rotates
            // the generations as every close does.
            u"asked: もう一度新しいパスワード"_s);
        expectNothingBroken("password change, the earlier password not given", verdict, 10);
        // Some state had backups the change had not reached.
        QVERIFY(questions > 0);
    }

    // The user's and the book's settings written while the book is open:
    // once written they hold, and no temporary file of theirs stays.
    void settingsChange()
    {
        openAndClose(false);
        CrashStates states;
        record(u"settings"_s, states);
        if (QTest::currentTestFailed())
            return;
        const Verdict verdict = checkStates(states, [&](const CrashStates::State &state, bool opened) {
            QStringList broke;
            if (!opened)
                broke << u"the book did not open"_s;
            const QString user = MemIniFile(userSettings()).readString(u"BackUp"_s, u"BackUpFileName"_s, QString());
            const QString own =
                MemIniFile(TMyMemIniFile::fileIn(folder)).readString(u"BackUp"_s, u"BackUpFileName"_s, QString());
            if (state.said.contains(u"user setting"_s) && user != u"/user/after.pbk"_s)
                broke << u"the user's setting written reads "_s + user;
            if (state.said.contains(u"book setting"_s) && own != u"/book/after.pbk"_s)
                broke << u"the book's setting written reads "_s + own;
            return broke;
        });
        expectNothingBroken("settings", verdict, 5);
    }
};

QTEST_MAIN(TestPowerCuts)
#include "tst_powercuts.moc"
