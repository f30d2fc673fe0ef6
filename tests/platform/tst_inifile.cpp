/*
 * Tests for the two INI settings stores. MemIniFile loads a file once, answers reads and takes
 * writes in memory, and puts them on disk only at updateFile. RegistryIniFile puts each write on
 * disk at once, unless writes are held. Each test makes its own TestEnv and builds paths through
 * it. Results are read back through a fresh MemIniFile, so a check sees what reached the file
 * rather than what one store still holds in memory.
 */
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <memory>

#include <QtTest>

#include "FileSizeLimit.h"
#include "TestEnv.h"
#include "platform/settings/MemIniFile.h"
#include "platform/settings/RegistryIniFile.h"
#include "platform/system/Exception.h"

// The INI stores under the two settings classes: case-blind names, tolerant
// reading of damaged files, escapes that bring any text back, and writes that
// never leave half a file.
class TestIniFile : public QObject
{
    Q_OBJECT

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        // A failed QVERIFY here fails the test but returns only from this helper, so the calling
        // test goes on with whatever the file holds.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        // A missing file reads as "<missing>" rather than as empty, so a file that was deleted can
        // never pass as a file that was written with no bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void caseInsensitiveNames_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        // The same section and key in four spellings; each must find the value written by hand
        // below as [State] TaxCalc.
        QTest::newRow("same") << "State" << "TaxCalc";
        QTest::newRow("upper") << "STATE" << "TAXCALC";
        QTest::newRow("lower") << "state" << "taxcalc";
        QTest::newRow("mixed") << "sTaTe" << "tAxCaLc";
    }
    void caseInsensitiveNames()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        TestEnv env;
        const QString path = env.path(QStringLiteral("PomuZenitData.ini"));
        writeFile(path, "[State]\nTaxCalc=2\n");
        MemIniFile ini(path);
        QVERIFY(ini.valueExists(section, key));
        QCOMPARE(ini.readInteger(section, key, -1), 2);
        // A write under another spelling replaces the value, keeps one key and
        // the first spelling.
        ini.writeInteger(section, key, 1);
        ini.updateFile();
        QCOMPARE(readFile(path), QByteArray("[State]\nTaxCalc=1\n"));
        // Asked for in lower case, the section still lists one key, in the spelling the file had.
        QCOMPARE(ini.readSection(QStringLiteral("state")), QStringList{QStringLiteral("TaxCalc")});
    }

    void escapesRoundTrip_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Each row holds text that a bare INI line would misread: '=' splits a key from its value,
        // a leading '[' looks like a header, ';' and '#' start comments, blanks at the ends are
        // trimmed, and a line break ends the line.
        QTest::newRow("plain japanese") << "DataFolders" << "家計簿1" << "/home/u/家計簿1";
        QTest::newRow("equals in key") << "DataFolders" << "a=b" << "x=y";
        QTest::newRow("bracket and semicolon first") << "[x]" << "[k" << ";v";
        QTest::newRow("comment sign key") << "s" << "#k" << "#v";
        QTest::newRow("blanks at the ends") << " s " << " k " << " v ";
        QTest::newRow("line breaks") << "s\nt" << "k\r\nj" << "line1\nline2\r\n";
        // A backslash before n must come back as those two characters and not as a line break.
        QTest::newRow("backslashes") << "C:\\x" << "a\\nb" << "C:\\Program Files\\new";
        // An empty value must still exist, not read as the default.
        QTest::newRow("empty value") << "s" << "k" << "";
    }
    void escapesRoundTrip()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        TestEnv env;
        const QString path = env.path(QStringLiteral("x.ini"));
        {
            MemIniFile ini(path);
            // Keys are written before and after the odd one, so a value that spilled over a line
            // would show up as a lost or changed After.
            ini.writeString(QStringLiteral("Other"), QStringLiteral("Before"), QStringLiteral("1"));
            ini.writeString(section, key, value);
            ini.writeString(QStringLiteral("Other"), QStringLiteral("After"), QStringLiteral("2"));
            ini.updateFile();
        }
        MemIniFile back(path);
        // On failure the file's text is printed, which shows how it was escaped.
        QVERIFY2(back.valueExists(section, key), readFile(path).constData());
        QCOMPARE(back.readString(section, key, QStringLiteral("<default>")), value);
        // Exactly one key: the value did not break into further keys.
        QCOMPARE(back.readSection(section), QStringList{key});
        QCOMPARE(back.readString(QStringLiteral("Other"), QStringLiteral("After"), QString()), QStringLiteral("2"));
    }

    void damagedFileReadAsFarAsItGoes_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected"); // value of [S] K, or "<none>"
        QTest::newRow("utf-8 bom and crlf") << QByteArray("\xEF\xBB\xBF[S]\r\nK=v\r\n") << "v";
        QTest::newRow("lines before any section") << QByteArray("K=stray\n[S]\nK=v\n") << "v";
        QTest::newRow("line without equals") << QByteArray("[S]\ngarbage line\nK=v\n") << "v";
        QTest::newRow("header without bracket") << QByteArray("[S\nK=v\n") << "v";
        QTest::newRow("first of a doubled key") << QByteArray("[S]\nK=first\nk=second\n") << "first";
        QTest::newRow("doubled section merges") << QByteArray("[S]\nA=1\n[T]\n[s]\nK=v\n") << "v";
        // The literal is split after \xFE because \xFEb would be read as one hex escape. Each of
        // the two bad bytes comes back as U+FFFD.
        QTest::newRow("invalid utf-8") << QByteArray("[S]\nK=a\xFF\xFE" "b\n") << QStringLiteral("a\uFFFD\uFFFDb");
        // The length is given so that the zero bytes are kept; a plain C string would stop at the
        // first one. The value must still read as v.
        QTest::newRow("nul bytes") << QByteArray("[S]\nK=v\0\0\n", 9) << "v";
        // Nothing in these 14 bytes is read as [S] K, so the default comes back.
        QTest::newRow("binary garbage") << QByteArray("\x00\x01\x02\xFF[[[]]]==\n\n", 14) << "<none>";
        // The last line has no line break and is still read.
        QTest::newRow("truncated mid line") << QByteArray("[S]\nA=1\nK=v") << "v";
        QTest::newRow("empty file") << QByteArray() << "<none>";
    }
    void damagedFileReadAsFarAsItGoes()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        TestEnv env;
        const QString path = env.path(QStringLiteral("damaged.ini"));
        writeFile(path, content);
        MemIniFile ini(path);
        QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("<none>")), expected);
        // And the store keeps working: a write reaches the file and reads back.
        ini.writeInteger(QStringLiteral("State"), QStringLiteral("TaxCalc"), 2);
        ini.updateFile();
        // A new store reads only the file, so 2 here shows that the write reached the disk after
        // the damaged load.
        QCOMPARE(MemIniFile(path).readInteger(QStringLiteral("State"), QStringLiteral("TaxCalc"), 0), 2);
    }

    void unreadableFileKeepsWorkingInMemory()
    {
        TestEnv env;
        // A folder where the file should be: nothing can be read or written there.
        const QString path = env.path(QStringLiteral("PomuZenit.ini"));
        // The folder is made at the file's own path.
        QVERIFY(QDir().mkpath(path));
        MemIniFile ini(path);
        // Loading fails with a message but does not throw, and the store still serves reads and
        // writes in memory.
        QVERIFY(!ini.loadError().isEmpty());
        QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), 7), 7);
        ini.writeInteger(QStringLiteral("S"), QStringLiteral("K"), 8);
        QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), 7), 8);
        // The failed write must throw, and its message must name the path.
        try {
            ini.updateFile();
            QFAIL("writing over a folder succeeded");
        } catch (const Exception &e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
        // The failed write left the folder where it was.
        QVERIFY(QFileInfo(path).isDir());
    }

    void oldFileSurvivesFailedWrite()
    {
        TestEnv env;
        const QString path = env.path(QStringLiteral("PomuZenitData.ini"));
        const QByteArray old("[State]\nTaxCalc=1\n");
        writeFile(path, old);
        MemIniFile ini(path);
        // Enough new text that the write runs into the size limit part-way, as on
        // a full disk.
        for (int i = 0; i < 200; ++i)
            ini.writeString(QStringLiteral("Big"), QStringLiteral("Key%1").arg(i), QString(40, QLatin1Char('x')));

        // The real limit is kept so that it can be put back after the write.
        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // When a write passes RLIMIT_FSIZE, the default action of SIGXFSZ ends the process.
        // Ignored, the write fails with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // 200 lines of about 47 bytes each come to over 9 KB, far beyond 1024. The old file is 18
        // bytes.
        small.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool threw = false;
        try {
            ini.updateFile();
        } catch (const Exception &) {
            threw = true;
        }
        // The limit and the handler are put back before any check, because a failed check returns
        // from the test and would leave them in place for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(threw);
        // The old file is still there, byte for byte.
        QCOMPARE(readFile(path), old);
        // No temporary file is left beside it.
        QCOMPARE(QDir(env.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("PomuZenitData.ini")});
        // Once there is room again the same store writes in full.
        ini.updateFile();
        QCOMPARE(MemIniFile(path).readSection(QStringLiteral("Big")).size(), 200);
    }

    // Settings hold the user's books and places: whatever the desktop's
    // file-creation mask and whatever mode an older file had, a written file
    // is the user's alone, and a folder made for it too.
    void writtenFilesAreTheUsersAlone_data()
    {
        // existing: whether a 0644 file stands before the store writes. value: the text written
        // over its B=1.
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("value");
        QTest::newRow("a new file in a new folder") << false << QStringLiteral("2");
        QTest::newRow("a file others could read") << true << QStringLiteral("2");
        // Its text as it stands: written all the same, to be the user's alone.
        QTest::newRow("a file others could read, text unchanged") << true << QStringLiteral("1");
    }
    void writtenFilesAreTheUsersAlone()
    {
        QFETCH(bool, existing);
        QFETCH(QString, value);
        TestEnv env;
        // Under mask 022 a new file would be 0644 and a folder 0755. The scope guard puts the
        // caller's mask back however the test ends.
        const mode_t mask = ::umask(022);
        const auto restoreMask = qScopeGuard([mask] { ::umask(mask); });
        const QString path = env.path(QStringLiteral("config/Kirafu/PomuZenit.ini"));
        if (existing) {
            QVERIFY(QDir().mkpath(env.path(QStringLiteral("config/Kirafu"))));
            writeFile(path, "[A]\nB=1\n");
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                    | QFileDevice::ReadOther));
        }
        RegistryIniFile reg(path);
        reg.writeString(QStringLiteral("A"), QStringLiteral("B"), value);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Masking with 07777 keeps the permission bits and drops the file type.
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        // The folder is checked only when the store had to make it.
        if (!existing) {
            QCOMPARE(::stat(QFile::encodeName(env.path(QStringLiteral("config/Kirafu"))).constData(), &st), 0);
            QCOMPARE(st.st_mode & 07777, mode_t(0700));
        }
        QCOMPARE(MemIniFile(path).readString(QStringLiteral("A"), QStringLiteral("B"), QString()), value);
    }

    // Held writes stay in memory and go out once, at the last release, and
    // only when the text changed; a commit (a dialog's OK) writes at once,
    // held or not.
    void heldWritesGoOutOnceAndCommitsAtOnce()
    {
        TestEnv env;
        const QString path = env.path(QStringLiteral("reg.ini"));
        // A fresh store reads only the file, so this shows what has reached the disk, not what reg
        // holds.
        const auto onDisk = [&path](const QString &key) {
            return MemIniFile(path).readString(QStringLiteral("A"), key, QStringLiteral("<missing>"));
        };
        // The file's inode, or 0 when stat fails. It stays the same when the file is not written
        // anew.
        const auto inode = [&path] {
            struct stat st;
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        RegistryIniFile reg(path);
        reg.holdWrites();
        // Writes are held twice, so it takes two releases to send them: after the first (488) the
        // file still lacks C, and after the second (490) it has C.
        reg.holdWrites();
        reg.writeString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1"));
        QVERIFY(!QFileInfo::exists(path));
        // A commit writes at once, although writes are held.
        reg.commit();
        QCOMPARE(onDisk(QStringLiteral("B")), QStringLiteral("1"));
        reg.writeString(QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("2"));
        // C waits in memory while writes are held.
        QVERIFY(reg.unwritten());
        reg.releaseWrites();
        QCOMPARE(onDisk(QStringLiteral("C")), QStringLiteral("<missing>"));
        reg.releaseWrites();
        QCOMPARE(onDisk(QStringLiteral("C")), QStringLiteral("2"));
        QVERIFY(!reg.unwritten());
        // The same text again: the file is not written anew.
        const ino_t written = inode();
        reg.writeString(QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("2"));
        reg.commit();
        QCOMPARE(inode(), written);
    }

    // Whether a file can be written now, told without touching it: a folder
    // in its place and a write that runs out of room are refused with the
    // reason in Japanese, and nothing is left beside the file.
    void writeRefusalLeavesTheFile_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QString>("reason");
        // The writable row expects an empty refusal. The other rows expect a message that contains
        // the given Japanese reason.
        QTest::newRow("writable") << QString() << QString();
        QTest::newRow("a folder in its place") << QStringLiteral("folder") << QStringLiteral("同じ名前のフォルダがあります。");
        QTest::newRow("no room") << QStringLiteral("limit") << QStringLiteral("ファイルの大きさの上限を超えました。");
    }
    void writeRefusalLeavesTheFile()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, reason);
        TestEnv env;
        const QString path = env.path(QStringLiteral("book/PomuZenitData.ini"));
        QVERIFY(QDir().mkpath(env.path(QStringLiteral("book"))));
        const QByteArray text("[State]\nTaxCalc=1\n");
        if (blocker == QStringLiteral("folder"))
            QVERIFY(QDir().mkpath(path));
        else
            writeFile(path, text);
        // writeRefusal is asked of a const store; it tells whether the file could be written
        // without writing it.
        const MemIniFile ini(path);
        QString refusal;
        {
            // full exists only in the limit row and is destroyed at the end of this block, before
            // the checks run.
            std::unique_ptr<FileSizeLimit> full;
            if (blocker == QStringLiteral("limit"))
                full = std::make_unique<FileSizeLimit>(4);
            refusal = ini.writeRefusal();
        }
        QCOMPARE(refusal.isEmpty(), reason.isEmpty());
        // contains on an empty reason is always true, so this check only matters in the rows that
        // block the write.
        QVERIFY2(refusal.contains(reason), qPrintable(refusal));
        // In the folder row there is no text to compare.
        if (blocker != QStringLiteral("folder"))
            QCOMPARE(readFile(path), text);
        // Only the one entry is left in book: no temporary file. In the folder row that entry is
        // the folder itself.
        QCOMPARE(QDir(env.path(QStringLiteral("book"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("PomuZenitData.ini")});
    }

    void registryStoreWritesThrough()
    {
        TestEnv env;
        const QString path = env.path(QStringLiteral("config/Kirafu/PomuZenit.ini"));
        RegistryIniFile reg(path);
        // writeString is called with no updateFile or commit after it.
        reg.writeString(QStringLiteral("CurrentFolders"), QStringLiteral("Current"), QStringLiteral("家計簿1"));
        // Without any flush the file holds it: another reader sees it at once.
        QCOMPARE(MemIniFile(path).readString(QStringLiteral("currentfolders"), QStringLiteral("CURRENT"), QString()),
                 QStringLiteral("家計簿1"));
        reg.deleteKey(QStringLiteral("CurrentFolders"), QStringLiteral("Current"));
        // A deleted key also leaves the file at once.
        QVERIFY(!MemIniFile(path).valueExists(QStringLiteral("CurrentFolders"), QStringLiteral("Current")));
    }

    void registryWriteFailureThrows()
    {
        TestEnv env;
        // The store's folder would have to be made under a regular file.
        const QString blocker = env.path(QStringLiteral("config"));
        // Any config folder is cleared first so that a plain file can take its name.
        QVERIFY(QDir(blocker).removeRecursively());
        writeFile(blocker, "not a folder");
        RegistryIniFile reg(env.path(QStringLiteral("config/Kirafu/PomuZenit.ini")));
        // The folder cannot be made under a plain file, so the write throws.
        QVERIFY_THROWS_EXCEPTION(Exception, reg.writeInteger(QStringLiteral("S"), QStringLiteral("K"), 1));
        // The plain file in the way is left as it was.
        QCOMPARE(readFile(blocker), QByteArray("not a folder"));
    }

    void typedValues_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("asInteger");
        QTest::addColumn<bool>("asBool");
        // Each row is the stored text, the readInteger result with default -1, and the readBool
        // result with default true. "$FF" reads as hex 255, and "$00FFFFFF" as 16777215.
        // "99999999999" does not fit in an int (largest 2147483647), so its default comes back.
        // "0" and "False" read as false.
        QTest::newRow("number") << "42" << 42 << true;
        QTest::newRow("zero") << "0" << 0 << false;
        QTest::newRow("negative") << "-3" << -3 << true;
        QTest::newRow("blanks around") << " 5 " << 5 << true;
        QTest::newRow("hex dollar") << "$FF" << 255 << true;
        QTest::newRow("hex colour") << "$00FFFFFF" << 0xFFFFFF << true;
        QTest::newRow("true word") << "true" << -1 << true;
        QTest::newRow("false word") << "False" << -1 << false;
        QTest::newRow("letters") << "abc" << -1 << true;
        QTest::newRow("empty") << "" << -1 << true;
        QTest::newRow("too large") << "99999999999" << -1 << true;
    }
    void typedValues()
    {
        QFETCH(QString, stored);
        QFETCH(int, asInteger);
        QFETCH(bool, asBool);
        TestEnv env;
        MemIniFile ini(env.path(QStringLiteral("t.ini")));
        ini.writeString(QStringLiteral("S"), QStringLiteral("K"), stored);
        QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), -1), asInteger);
        QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("K"), true), asBool);
    }

    void floatsComeBackExactly()
    {
        TestEnv env;
        const QString path = env.path(QStringLiteral("f.ini"));
        {
            MemIniFile ini(path);
            // The value is written and the store closed, then a separate store reads it back from
            // the file.
            ini.writeFloat(QStringLiteral("S"), QStringLiteral("K"), 0.1 + 0.2);
            ini.updateFile();
        }
        QCOMPARE(MemIniFile(path).readFloat(QStringLiteral("S"), QStringLiteral("K"), 0), 0.1 + 0.2);
        // A missing key gives the default, 1.5.
        QCOMPARE(MemIniFile(path).readFloat(QStringLiteral("S"), QStringLiteral("missing"), 1.5), 1.5);
    }
};

// No GUI application object is made; these tests need none.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
