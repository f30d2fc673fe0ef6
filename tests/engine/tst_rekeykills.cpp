#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include "BookFixture.h"
#include "KeptCopyCheck.h"
#include "KilledChild.h"
#include "session/DatMod.h"
#include "session/DatModBackUp.h"
#include "session/DataPassword.h"
#include "engine/EngineWindows.h"
#include "session/KeptCopies.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/db/Database.h"
#include "platform/prompt/DialogScript.h"
#include "platform/prompt/Messages.h"
#include "platform/system/FileOps.h"

using namespace Qt::StringLiterals;

namespace {

const QString Name = u"家計簿"_s;

// The child's work: open the book and change its password, as the
// management page's button does, until it is killed or done. Reports on the
// pipe when the change starts.
[[noreturn]] void changeUntilKilled(TDatMod &dm, QString folder, const QString &before, const QString &after,
                                    int report)
{
    DialogScript::start(); // a dialog in the child would wait for ever: fail it instead
    // The log-in's and the change's current password when there is one,
    // then the new one twice.
    QStringList answers;
    if (!before.isEmpty())
        answers << before << before;
    answers << after << after;
    TestWindows windows;
    windows.password = [&answers](const QString &, QString &password) {
        if (answers.isEmpty())
            return false;
        password = answers.takeFirst();
        return true;
    };
    dm.SetWindows(windows);
    if (!dm.OpenBook(Name, folder) || !dm.bookData().DataOpen)
        ::_exit(2);
    const char started = 's';
    if (::write(report, &started, 1) != 1)
        ::_exit(3);
    try {
        ::_exit(dm.ChangeDataPassword() ? 0 : 4);
    } catch (...) {
        ::_exit(5);
    }
}

} // namespace

// Password changes killed at moments spread over the whole change (the
// automatic generation it writes first, the book written under its new key,
// each kept copy after it), on a book with generations and a restore's
// safety copy. After a real next opening of the book, which asks its
// password as a user answers it, every file the program keeps opens with the
// book's key and, while the book has one, none opens without it; nothing the
// change wrote is left behind.
class TestRekeyKills : public QObject, private BookFixture::BookPlace
{
    Q_OBJECT

    QString folder;
    QString generations;

    // Texts the book's own lines and diary hold, so that a copy readable in
    // the clear would show them.
    void makeBookWithCopies(const QString &before)
    {
        book().reg->WriteIntegerAndUpdate(u"BackUp"_s, u"AutoBackUpCount"_s, 2);
        folder = makeBook(Name);
        QVERIFY(!folder.isEmpty());
        {
            Database db;
            db.open(folder + u"/PomuZenitData.db"_s);
            db.exec(u"INSERT INTO Memo (DATANO, RECDATE, MEMO) VALUES (901, '2024-05-01', 'himitsu-no-memo')"_s);
        }
        if (!before.isEmpty())
            ProtectBookFolder(TEngineWindows::none(), dm->bookData().BookIni(), folder, QString(), before);
        windows.password = [before](const QString &, QString &password) {
            password = before;
            return true;
        };
        for (int i = 0; i < 2; ++i) {
            QString f = folder;
            QVERIFY(dm->OpenBook(Name, f));
            dm->CloseAndBackUp(true);
        }
        windows.password = nullptr;
        const QString safety = folder + u"20240101000000"_s;
        QVERIFY(FileOps::copy(folder + u"/*"_s, safety));
        generations = dm->AutoBackUpFolder();
        QCOMPARE(KeptArchivesOf(generations, Name).size(), 2);
    }

    // Runs the change in a child, killed delayMs after it started (never,
    // when negative); true when it was killed before it ended.
    bool runChange(const QString &before, const QString &after, int delayMs)
    {
        return KilledChild::run([&](int report) { changeUntilKilled(*dm, folder, before, after, report); }, delayMs);
    }

    // The next opening, answered as the user would: the book's password is
    // the new one or, when the change never reached the book, the old one;
    // an earlier password asked for is the old one, or the question is
    // cancelled when the user does not give it. The key the book opened
    // with.
    QString openAgain(const QString &before, const QString &after, bool giveOld = true)
    {
        QStringList tries{after, before};
        windows.password = [&](const QString &prompt, QString &password) {
            // A kept copy's key, asked once; asked again, it was wrong.
            const bool again = prompt == u"パスワードが違います。もう一度 :"_s;
            if (prompt.startsWith(u"以前の別のパスワード"_s) || again) {
                password = before;
                return giveOld && !before.isEmpty() && !again;
            }
            if (tries.isEmpty())
                return false;
            password = tries.takeFirst();
            return true;
        };
        DialogScript::start();
        for (int i = 0; i < 6; ++i)
            DialogScript::push(DialogScript::Answer{DialogScript::Kind::Message, mrOk, QString(), QString()});
        QString f = folder;
        const bool opened = bool(dm->OpenBook(Name, f));
        const QString key = dm->password().BookProtected() ? (KeptCopyCheck::opensWith(folder + u"/PomuZenitData.db"_s, after)
                                                       ? after
                                                       : before)
                                                : QString();
        for (const DialogScript::Shown &shown : DialogScript::shown())
            qDebug("said at the opening: %s", qPrintable(shown.text.left(60)));
        DialogScript::stop();
        windows.password = nullptr;
        if (!opened || !dm->bookData().DataOpen)
            return u"<not opened>"_s;
        dm->CloseAndBackUp(false);
        return key;
    }

    // Every file the program keeps of the book opens with key (or, when
    // given, with older: the password a copy not rewritten needs), and none
    // without one while the book has one; no leftover anywhere.
    void expectEverythingUnder(const QString &key, const QString &moment, const QString &older = QString())
    {
        QStringList files{folder + u"/PomuZenitData.db"_s};
        files << KeptCopyCheck::keptDatabases(generations, Name, folder, env->path(u"scratch"_s));
        // The book, its two generations (the change's close writes one and
        // drops the oldest) and the safety copy: none lost.
        QVERIFY2(files.size() == 4, qPrintable(moment + u": "_s + files.join(u", "_s)));
        for (const QString &file : std::as_const(files)) {
            const bool opens = KeptCopyCheck::opensWith(file, key)
                || (!older.isEmpty() && file != files.first() && KeptCopyCheck::opensWith(file, older));
            QVERIFY2(opens, qPrintable(moment + u": "_s + file));
            if (!key.isEmpty())
                QVERIFY2(!KeptCopyCheck::opensWith(file, QString()), qPrintable(moment + u": "_s + file));
        }
        const QStringList left = KeptCopyCheck::leftovers(folder) + KeptCopyCheck::leftovers(generations)
            + KeptCopyCheck::leftovers(SafetyCopiesOf(folder).value(0)) + KeptCopyCheck::leftovers(place());
        QVERIFY2(left.isEmpty(), qPrintable(moment + u": "_s + left.join(u", "_s)));
    }

private slots:
    void init() { openPlace(); }
    void cleanup() { closePlace(); }

    void killedChangeLeavesNothingReadable_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("giveOld"); // the old password given when the next opening asks it
        QTest::newRow("set") << QString() << u"new2"_s << true;
        QTest::newRow("change") << u"old1"_s << u"new2"_s << true;
        // Every copy the change had not reached stays, under the old password.
        QTest::newRow("change, the old password not given") << u"old1"_s << u"new2"_s << false;
    }
    void killedChangeLeavesNothingReadable()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, giveOld);
        makeBookWithCopies(before);
        const QString pristine = env->path(u"pristine"_s);
        QVERIFY(FileOps::copy(place(), pristine));
        auto reset = [&] {
            QVERIFY(QDir(place()).removeRecursively());
            QVERIFY(FileOps::copy(pristine, place()));
        };

        // The whole change, once, for how long it takes.
        QElapsedTimer took;
        took.start();
        QVERIFY(!runChange(before, after, -1));
        const qint64 whole = took.elapsed();
        QCOMPARE(openAgain(before, after), after);
        expectEverythingUnder(after, u"uninterrupted"_s);
        reset();

        // Kills spread evenly over that time, then at random moments, bounded
        // in time so the suite stays fast on a busy machine.
        constexpr int Spread = 5;
        QRandomGenerator random(20241212);
        QElapsedTimer wall;
        wall.start();
        int kills = 0;
        QStringList keys;
        for (int i = 0; i < Spread || (i < 10 && wall.elapsed() < 6000); ++i) {
            const int delay = int(i < Spread ? whole * (2 * i + 1) / (2 * Spread) : random.bounded(int(whole)));
            const QString moment = u"killed after %1 of %2 ms"_s.arg(delay).arg(whole);
            if (runChange(before, after, delay))
                ++kills;
            const QString key = openAgain(before, after, giveOld);
            QVERIFY2(key == after || key == before, qPrintable(moment + u": the book did not open"_s));
            keys << key;
            expectEverythingUnder(key, moment, giveOld ? QString() : before);
            reset();
        }
        qInfo("%d kills over a change of %lld ms; the book opened %lld times with the new password", kills, whole,
              keys.count(after));
        QVERIFY(kills >= Spread / 2);
    }
};

QTEST_MAIN(TestRekeyKills)
#include "tst_rekeykills.moc"
