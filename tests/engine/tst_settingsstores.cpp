/*
 * Tests the two settings stores: the per-user TMyRegistryIniFile and the per-book TMyMemIniFile,
 * whose file name TMyMemIniFile::fileIn builds from a book folder. The cases check five things.
 * Read-or-seed routines return a stored value or write the default and flush it at once. The
 * write-and-update routines reach the file. SectionKeyCount counts keys ignoring case. Fonts and
 * colours load and save in a fixed text form. A store that cannot be written throws an Exception
 * carrying its message. The last case opens a real book through TDatMod with an unwritable
 * settings file and expects one dialog and no open lock. Each case builds its own TestEnv and
 * keeps its files under it.
 */
#include <functional>
#include <memory>

#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "FileSizeLimit.h"
#include "TestEnv.h"
#include "session/DatMod.h"
#include "session/DatModLock.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/settings/MemIniFile.h"
#include "platform/system/Exception.h"
#include "platform/system/Folders.h"

// Read-or-seed, write-and-flush, key counts and fonts of the per-user and the
// per-book store.
class TestSettingsStores : public QObject
{
    Q_OBJECT

    static void writeFile(const QString &path, const QByteArray &bytes) { QVERIFY(TestEnv::writeFile(path, bytes)); }
    // What another reader of the file sees, flushed or not.
    static QString onDisk(const QString &path, const QString &section, const QString &key)
    {
        // A fresh MemIniFile rereads the file, so values held only in a store's memory do not show
        // here; the "<missing>" default tells an absent key from an empty one.
        return MemIniFile(path).readString(section, key, QStringLiteral("<missing>"));
    }

private slots:
    // With no path given, the store must name a fixed file under the environment's config folder,
    // and Folders::userSettingsFile() must name the same file.
    void perUserStoreLivesInConfigFolder()
    {
        // Built before the store, because the store's default file name is compared against a path
        // under this environment.
        TestEnv env;
        TMyRegistryIniFile reg;
        QCOMPARE(reg.fileName(), env.path(QStringLiteral("config/Kirafu/PomuZenit.ini")));
        // A non-ASCII value shows that the text comes back unchanged from the file that another
        // reader opens.
        reg.WriteStringAndUpdate(QStringLiteral("CurrentFolders"), QStringLiteral("Current"), QStringLiteral("家計簿"));
        QCOMPARE(onDisk(Folders::userSettingsFile(), QStringLiteral("CurrentFolders"), QStringLiteral("Current")),
                 QStringLiteral("家計簿"));
    }

    // Both stores, every read-or-seed routine: a missing key gives the default
    // and is on disk at once; the next read gives the stored value whatever
    // default it passes.
    void missingKeysSeededAndFlushed_data()
    {
        // perBook picks the store, type picks the routine, and storedText is the exact text the
        // seed must leave in the file.
        QTest::addColumn<bool>("perBook");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("storedText");
        // The loop adds three rows for each store: string, integer and bool.
        for (bool perBook : {false, true}) {
            const char *store = perBook ? "DataIni" : "RegIni";
            QTest::addRow("%s string", store) << perBook << "string" << "Default";
            QTest::addRow("%s integer", store) << perBook << "integer" << "10";
            // A seeded true is written as "1".
            QTest::addRow("%s bool", store) << perBook << "bool" << "1";
        }
        // Only the per-user store has a float row, since the float branch below calls only reg.
        QTest::addRow("RegIni float") << false << "float" << "2.5";
    }
    void missingKeysSeededAndFlushed()
    {
        QFETCH(bool, perBook);
        QFETCH(QString, type);
        QFETCH(QString, storedText);
        TestEnv env;
        // Both stores are built over the same path, but each row uses only one of them; the
        // per-user rows use a separate reg.ini.
        const QString path = perBook ? TMyMemIniFile::fileIn(env.root()) : env.path(QStringLiteral("reg.ini"));
        TMyRegistryIniFile reg(path);
        TMyMemIniFile book(path);
        const QString s = QStringLiteral("BackUp"), k = QStringLiteral("AutoBackUpCount");
        QVariant first, second;
        if (type == QLatin1String("string")) {
            // The first call seeds "Default"; the second passes "Other" and must still get
            // "Default", which proves the second call read the key and did not seed it.
            first = perBook ? book.ReadOrWriteString(s, k, QStringLiteral("Default")) : reg.ReadOrWriteString(s, k, QStringLiteral("Default"));
            second = perBook ? book.ReadOrWriteString(s, k, QStringLiteral("Other")) : reg.ReadOrWriteString(s, k, QStringLiteral("Other"));
        } else if (type == QLatin1String("integer")) {
            // Traced: the first call stores 10 and returns it, and the second returns 10, not its
            // default 3.
            first = perBook ? book.ReadOrWriteInteger(s, k, 10) : reg.ReadOrWriteInteger(s, k, 10);
            second = perBook ? book.ReadOrWriteInteger(s, k, 3) : reg.ReadOrWriteInteger(s, k, 3);
        } else if (type == QLatin1String("bool")) {
            first = perBook ? book.ReadOrWriteBool(s, k, true) : reg.ReadOrWriteBool(s, k, true);
            second = perBook ? book.ReadOrWriteBool(s, k, false) : reg.ReadOrWriteBool(s, k, false);
        } else {
            first = reg.ReadOrWriteFloat(s, k, 2.5);
            second = reg.ReadOrWriteFloat(s, k, 9.0);
        }
        // Both QVariants hold the same type, so this compares the values themselves.
        QCOMPARE(second, first);
        // No UpdateFile was called by the test: the seed is already in the file.
        QCOMPARE(onDisk(path, s, k), storedText);
    }

    void storedTextsReadTyped_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("integer");   // ReadOrWriteInteger(.., 99)
        QTest::addColumn<bool>("boolean");  // ReadOrWriteBool(.., true)
        QTest::addColumn<QString>("text");  // ReadOrWriteString(.., "def")
        // Any nonzero number reads as true: 42 gives 42 and true.
        QTest::newRow("numeric string") << QByteArray("[S]\nK=42\n") << 42 << true << "42";
        QTest::newRow("zero is false") << QByteArray("[S]\nK=0\n") << 0 << false << "0";
        QTest::newRow("one is true") << QByteArray("[S]\nK=1\n") << 1 << true << "1";
        // Present, so not seeded; empty reads as 0 and False, not as the default.
        QTest::newRow("present but empty") << QByteArray("[S]\nK=\n") << 0 << false << "";
        // Blanks are neither trimmed to the default nor parsed: integer 0, false, and the string
        // keeps both spaces.
        QTest::newRow("present, blanks only") << QByteArray("[S]\nK=  \n") << 0 << false << "  ";
        // Text that is not a number gives back the integer default 99 and the bool default true,
        // yet the key is kept as "abc".
        QTest::newRow("not a number") << QByteArray("[S]\nK=abc\n") << 99 << true << "abc";
        // The section and key are written in lower case but found with "S" and "K", so lookups
        // ignore case.
        QTest::newRow("other case") << QByteArray("[s]\nk=7\n") << 7 << true << "7";
    }
    void storedTextsReadTyped()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, integer);
        QFETCH(bool, boolean);
        QFETCH(QString, text);
        TestEnv env;
        // The file exists before any store is built, so every key is present from the start.
        const QString path = TMyMemIniFile::fileIn(env.root());
        writeFile(path, file);
        // The second pass uses fresh stores over the same file, so any change the first pass's
        // reads had written would show up here.
        for (int pass = 0; pass < 2; ++pass) {
            TMyMemIniFile book(path);
            TMyRegistryIniFile reg(path);
            QCOMPARE(book.ReadOrWriteInteger(QStringLiteral("S"), QStringLiteral("K"), 99), integer);
            QCOMPARE(reg.ReadOrWriteInteger(QStringLiteral("S"), QStringLiteral("K"), 99), integer);
            QCOMPARE(book.ReadOrWriteBool(QStringLiteral("S"), QStringLiteral("K"), true), boolean);
            QCOMPARE(reg.ReadOrWriteBool(QStringLiteral("S"), QStringLiteral("K"), true), boolean);
            QCOMPARE(book.ReadOrWriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("def")), text);
            QCOMPARE(reg.ReadOrWriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("def")), text);
        }
        // A key that is present is never seeded over, whatever it holds.
        QCOMPARE(onDisk(path, QStringLiteral("S"), QStringLiteral("K")), text);
    }

    // Each write-and-update call flushes on its own; the store named again is opened only after
    // all four calls and reads their values back from the file.
    void writeAndUpdateReachesDisk()
    {
        TestEnv env;
        const QString path = TMyMemIniFile::fileIn(env.root());
        TMyMemIniFile book(path);
        book.WriteBoolAndUpdate(QStringLiteral("State"), QStringLiteral("KouzaUse"), true);
        book.WriteIntegerAndUpdate(QStringLiteral("Sime"), QStringLiteral("SimeTuki"), 3);
        // The float 45000 comes back through readFloat as exactly 45000.0.
        book.WriteFloatAndUpdate(QStringLiteral("Sime"), QStringLiteral("LockDate"), 45000);
        book.WriteStringAndUpdate(QStringLiteral("BackUp"), QStringLiteral("BackUpFileName"), QStringLiteral("a.pbk"));
        TMyMemIniFile again(path);
        // A bool written with WriteBoolAndUpdate is stored as "1".
        QCOMPARE(onDisk(path, QStringLiteral("State"), QStringLiteral("KouzaUse")), QStringLiteral("1"));
        // A lower-case section and key still find "Sime"/"SimeTuki", so 3 is returned and the
        // default 12 is not seeded.
        QCOMPARE(again.ReadOrWriteInteger(QStringLiteral("sime"), QStringLiteral("simetuki"), 12), 3);
        QCOMPARE(again.readFloat(QStringLiteral("Sime"), QStringLiteral("LockDate"), 0), 45000.0);
        QCOMPARE(again.ReadOrWriteString(QStringLiteral("BackUp"), QStringLiteral("BackUpFileName"), QString()),
                 QStringLiteral("a.pbk"));
    }

    void sectionKeyCount_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("count");
        // Counting a section that does not exist gives 0, not an error.
        QTest::newRow("missing section") << QByteArray("[A]\nx=1\n") << "DataFolders" << 0;
        QTest::newRow("empty section") << QByteArray("[DataFolders]\n") << "DataFolders" << 0;
        // Keys after the next section header ([X]) are not counted.
        QTest::newRow("three books") << QByteArray("[DataFolders]\na=1\nb=2\nc=3\n[X]\nd=4\n") << "DataFolders" << 3;
        // The keys a and A differ only in case and count as one key, in a section found under a
        // differently cased name.
        QTest::newRow("other case, doubled key") << QByteArray("[datafolders]\na=1\nA=2\n") << "DataFolders" << 1;
    }
    void sectionKeyCount()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(int, count);
        TestEnv env;
        const QString path = env.path(QStringLiteral("reg.ini"));
        writeFile(path, file);
        // The count is taken from a temporary store built over the written file.
        QCOMPARE(TMyRegistryIniFile(path).SectionKeyCount(section), count);
    }

    // Each row gives the font before loading (family "Start", size 9, bold as startBold, colour
    // #000080) and the expected result after LoadFont.
    void fonts_data()
    {
        QTest::addColumn<QByteArray>("stored");   // section "F" as on disk, or empty for a fresh store
        QTest::addColumn<bool>("startBold");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("color");       // #rrggbb
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        // With no file, LoadFont keeps every current value and seeds it; the key count of 4
        // checked below shows all four keys were written.
        QTest::newRow("missing: current values seeded")
            << QByteArray() << true << "Start" << 9 << "#000080" << true << false;
        // A named colour such as clRed is read as #ff0000, and FontStyle=2 gives italic without
        // bold.
        QTest::newRow("all stored")
            << QByteArray("[F]\nFontName=IPAGothic\nFontSize=12\nFontColor=clRed\nFontStyle=2\n")
            << false << "IPAGothic" << 12 << "#ff0000" << false << true;
        // "$00FF0000" gives #0000ff: the hex value keeps blue in its high byte, the reverse of the
        // #rrggbb order. FontStyle=0 leaves bold as it was.
        QTest::newRow("style 0 keeps bold")
            << QByteArray("[F]\nFontName=A\nFontSize=10\nFontColor=$00FF0000\nFontStyle=0\n")
            << true << "A" << 10 << "#0000ff" << true << false;
        // A size and a colour that do not parse leave 9 and #000080 unchanged, while FontStyle=1
        // turns bold on from a non-bold start.
        QTest::newRow("bad colour and size keep current")
            << QByteArray("[F]\nFontName=A\nFontSize=abc\nFontColor=purplish\nFontStyle=1\n")
            << false << "A" << 9 << "#000080" << true << false;
    }
    void fonts()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, startBold);
        QFETCH(QString, family);
        QFETCH(int, size);
        QFETCH(QString, color);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        TestEnv env;
        const QString path = env.path(QStringLiteral("reg.ini"));
        if (!stored.isEmpty())
            writeFile(path, stored);
        TMyRegistryIniFile reg(path);
        // The starting family and size differ from every stored one, so values left untouched are
        // easy to recognise.
        QFont font(QStringLiteral("Start"), 9);
        font.setBold(startBold);
        QColor c(0, 0, 0x80);
        reg.LoadFont(QStringLiteral("F"), font, c);
        QCOMPARE(font.family(), family);
        QCOMPARE(font.pointSize(), size);
        QCOMPARE(c.name(), color);
        QCOMPARE(font.bold(), bold);
        QCOMPARE(font.italic(), italic);
        // Whatever the row, section F ends with exactly the four font keys.
        QCOMPARE(reg.SectionKeyCount(QStringLiteral("F")), 4);
    }

    // Colour (0x12,0x34,0x56) is saved as $00563412, with the blue, green and red bytes in that
    // order. Underline plus strike-out with neither bold nor italic is saved as style 12.
    void fontSavedThenLoaded()
    {
        TestEnv env;
        TMyRegistryIniFile reg(env.path(QStringLiteral("reg.ini")));
        QFont font(QStringLiteral("Noto Sans CJK JP"), 11);
        font.setUnderline(true);
        font.setStrikeOut(true);
        SaveFontToRegistry(&reg, QStringLiteral("MainForm"), font, QColor(0x12, 0x34, 0x56));
        QCOMPARE(onDisk(reg.fileName(), QStringLiteral("MainForm"), QStringLiteral("FontColor")),
                 QStringLiteral("$00563412"));
        QCOMPARE(onDisk(reg.fileName(), QStringLiteral("MainForm"), QStringLiteral("FontStyle")), QStringLiteral("12"));
        // The font starts with a different family and size, so the load must replace both.
        QFont back(QStringLiteral("Other"), 20);
        QColor c;
        LoadFontFromRegistry(&reg, QStringLiteral("MainForm"), back, c);
        QCOMPARE(back.family(), font.family());
        QCOMPARE(back.pointSize(), 11);
        QVERIFY(back.underline() && back.strikeOut() && !back.bold());
        QCOMPARE(c, QColor(0x12, 0x34, 0x56));
        // A null store is refused with an Exception instead of being read.
        QVERIFY_THROWS_EXCEPTION(Exception, LoadFontFromRegistry(nullptr, QStringLiteral("MainForm"), back, c));
    }

    // A store that cannot be written: a seed that cannot be flushed reaches the
    // caller with the file and the reason, as every explicit write does; keys
    // that are there still read.
    void unwritableStoreSaysSo()
    {
        TestEnv env;
        const QString blocker = env.path(QStringLiteral("book"));
        // The name "book" is made a plain file, so neither the per-book file nor book/reg.ini
        // under it can ever be created.
        writeFile(blocker, "a file, not a folder");
        TMyMemIniFile book(TMyMemIniFile::fileIn(blocker));
        TMyRegistryIniFile reg(env.path(QStringLiteral("book/reg.ini")));
        // refused returns the Exception's message, or an empty string when nothing is thrown, and
        // an empty string then fails the check below.
        const auto refused = [](const std::function<void()> &read) {
            try {
                read();
            } catch (const Exception &e) {
                return e.message();
            }
            return QString();
        };
        for (const QString &text :
             {refused([&] { book.ReadOrWriteInteger(QStringLiteral("State"), QStringLiteral("TaxCalc"), 0); }),
              refused([&] { book.ReadOrWriteBool(QStringLiteral("State"), QStringLiteral("KouzaUse"), true); }),
              refused([&] { book.ReadOrWriteString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("x")); }),
              refused([&] { reg.ReadOrWriteBool(QStringLiteral("MainForm"), QStringLiteral("Maximized"), false); }),
              refused([&] { reg.ReadOrWriteInteger(QStringLiteral("MainForm"), QStringLiteral("Top"), 100); }),
              refused([&] { reg.ReadOrWriteFloat(QStringLiteral("MainForm"), QStringLiteral("F"), 1.5); })})
            QVERIFY2(text.startsWith(QStringLiteral("設定ファイル")) && text.contains(QStringLiteral("書き込めません")),
                     qPrintable(text));
        // The explicit write-and-update calls throw as well.
        QVERIFY_THROWS_EXCEPTION(Exception, book.WriteIntegerAndUpdate(QStringLiteral("State"), QStringLiteral("TaxCalc"), 1));
        QVERIFY_THROWS_EXCEPTION(Exception, reg.WriteStringAndUpdate(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")));
    }

    // A book whose settings file cannot be written (a folder in its place, no
    // room left) is not opened: said once, before anything of the book is,
    // so the lock file never says the book is open.
    void bookWithUnwritableSettingsIsRefusedOnce_data()
    {
        // folderInPlace puts a folder where the settings file should be; otherwise a FileSizeLimit
        // object is kept alive while the book opens.
        QTest::addColumn<bool>("folderInPlace");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder in its place") << true << QStringLiteral("同じ名前のフォルダがあります。");
        QTest::newRow("no room left") << false << QStringLiteral("ファイルの大きさの上限を超えました。");
    }
    void bookWithUnwritableSettingsIsRefusedOnce()
    {
        QFETCH(bool, folderInPlace);
        QFETCH(QString, reason);
        // makeBook returns the new book's folder, or an empty string when it could not make one.
        BookFixture::BookPlace place;
        place.openPlace();
        const QString folder = place.makeBook(QStringLiteral("家計簿"));
        QVERIFY(!folder.isEmpty());
        const QString settings = TMyMemIniFile::fileIn(folder);
        if (folderInPlace) {
            // The existing settings file is removed first so that mkpath can create a folder under
            // the same name.
            QVERIFY(QFile::remove(settings));
            QVERIFY(QDir().mkpath(settings));
        }
        {
            DialogQueue dialogs;
            // The one expected dialog is answered OK; its text is a fixed message, a CR, the
            // settings path and another CR.
            dialogs.answer(mrOk, QStringLiteral("家計簿の設定ファイルに書き込めないため、家計簿を開けません。\r") + settings
                                     + QStringLiteral("\r"));
            std::unique_ptr<FileSizeLimit> full;
            // The FileSizeLimit lives only around OpenBook and is reset right after it, so the
            // checks and closePlace run without it.
            if (!folderInPlace)
                full = std::make_unique<FileSizeLimit>(16);
            QString f = folder;
            QVERIFY(!place.dm->OpenBook(QStringLiteral("家計簿"), f));
            full.reset();
            QVERIFY(dialogs.done());
            // Exactly one dialog is shown, so the failure is not reported a second time by later
            // steps.
            QCOMPARE(dialogs.shownTexts().size(), 1);
            QVERIFY2(dialogs.shownTexts().first().contains(reason), qPrintable(dialogs.shownTexts().first()));
        }
        QVERIFY(!place.dm->bookData().DataOpen);
        QFile lock(folder + QLatin1Char('/') + TDatModLock::fileName());
        // The check passes if the lock file cannot be opened or if it does not start with "open".
        QVERIFY(!lock.open(QIODevice::ReadOnly) || !lock.readAll().startsWith("open"));
        place.closePlace();
    }
};

// QTEST_MAIN provides an application object, which QFont and QColor use in the font cases.
QTEST_MAIN(TestSettingsStores)
#include "tst_settingsstores.moc"
