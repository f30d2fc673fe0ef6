/*
 * Tests the archive class TBackUp from end to end: its run-length code, its compression settings,
 * archives written and read back in each mode, volumes built by hand from the format, refusals of
 * damaged or hostile archives, limits on unpacking, overwrite questions, writes that fail
 * part-way, and volumes spread over removable media. Each test hands the archive a Dialogs object,
 * which answers questions from a queue and records every text and kind shown, so the whole
 * conversation can be compared after the call. The volume, header and payload helpers rebuild the
 * expected bytes apart from the writer. One test forks a child with a lower address-space limit,
 * so unpacking everything into memory ends the child and not the test process.
 */
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <QtTest>

#include "TestEnv.h"
#include "TestWindows.h"
#include "engine/BackUp.h"
#include "session/DatModBackUp.h"
#include "platform/prompt/DialogScript.h"
#include "platform/system/DriveInfo.h"
#include "platform/system/ShiftJis.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

const QString MediaFull = QStringLiteral("メディアがいっぱいです。\r他のメディアを入れて OK を押してください。");
const QString Overwrite = QStringLiteral("上書きしてよろしいですか？");
// The overwrite question names the file it replaces.
QString overwriteOf(const QString &file)
{
    // The question and the file name are joined by the same carriage-return separator the archive
    // puts between its other messages and the paths they name.
    return Overwrite + QStringLiteral("\r") + file;
}
// The question shown when a restore folder does not exist yet; roundTrip and removableVolumes
// expect it once and answer Yes.
const QString MakeRestoreDir = QStringLiteral("復元先のフォルダを作成しますか？");

// Writes v as eight bytes, low byte first: 0x0102 gives 02 01 00 00 00 00 00 00. A negative value
// is cast to quint64 first, so -5 becomes FB followed by seven FF bytes, which the refusal rows
// use for a negative header length.
QByteArray le64(qint64 v)
{
    QByteArray b(8, '\0');
    for (int i = 0; i < 8; ++i)
        b[i] = char((quint64(v) >> (8 * i)) & 0xff);
    return b;
}

// An archive volume assembled from the format description alone, independent of the
// writer: magic, header length, header lines, data.
QByteArray volume(const QByteArray &header, const QByteArray &data)
{
    // The magic is 13 bytes and the length 8, so the header always starts at offset 21; roundTrip
    // reads the volume at those same offsets.
    return QByteArray("KirBackUpData") + le64(header.size()) + header + data;
}

// The header lines always come in this order, each ended by CRLF; `more` only chooses between
// CONTINUE=TRUE and CONTINUE=FALSE.
QByteArray header(const QByteArray &kind, int diskNo, bool more, int compress, const QByteArray &name = "Book",
                  const QByteArray &id = "ID1")
{
    return "DATAKIND=" + kind + "\r\nDATANAME=" + name + "\r\nID=" + id + "\r\nDISKNO=" + QByteArray::number(diskNo)
        + "\r\nCONTINUE=" + (more ? "TRUE" : "FALSE") + "\r\nCOMPRESS=" + QByteArray::number(compress) + "\r\n";
}

QByteArray payload(const QByteArray &list, const QByteArray &bytes)
{
    // For the list "a.txt=3\r\n" (9 bytes) this gives 09 and seven zero bytes, then the list, then
    // the file bytes joined in list order.
    return le64(list.size()) + list + bytes;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A QVERIFY here records a failure but returns only from this helper, so the calling test goes on
// and fails later on the content it reads back.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Seeded, so a given seed gives the same bytes on every run; values over 0..255 with few runs, so
// run-length coding gains little on them.
QByteArray noise(int size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray b(size, '\0');
    for (char &c : b)
        c = char(gen.bounded(256));
    return b;
}

// The windows an archive of these tests is handed: they answer its questions
// from a queue and record every text shown, so a test can compare the whole
// conversation afterwards (a question beyond the queue is answered No), and
// stand in for its drive, fixed with a terabyte free unless a test says
// otherwise.
struct Dialogs : TestWindows
{
    // Consumed from the front, one answer per question; once it is empty every further question is
    // answered No.
    QList<bool> answers;
    QStringList shown;
    // Parallel to `shown`: the kind and buttons of each text, in the same order.
    QList<std::pair<TBackUp::MessageKind, TBackUp::Buttons>> kinds;
    // Called after the text is recorded and before an answer is taken, so a test can swap the
    // medium while the archive waits on its prompt.
    std::function<void(const QString &)> onShow;
    bool removableDrive = false;
    // One terabyte, far more than any test writes, unless a test lowers it to force a full disk or
    // a split into volumes.
    qint64 free = qint64(1) << 40;

    Dialogs()
    {
        // The order matters: the text is recorded, the hook runs, and only then is the answer
        // dequeued.
        archive = [this](TBackUp::MessageKind kind, TBackUp::Buttons buttons, const QString &text) {
            shown << text;
            kinds << std::pair(kind, buttons);
            if (onShow)
                onShow(text);
            return answers.isEmpty() ? false : answers.takeFirst();
        };
        removable = [this](const QString &) { return removableDrive; };
        room = [this](const QString &) { return free; };
    }
    // The lambdas capture `this`; a copy would keep answering from the original's queue and
    // recording into the original's lists.
    Dialogs(const Dialogs &) = delete;
    Dialogs &operator=(const Dialogs &) = delete;
};

// A restore of `archive` of the given kind into `dir`.
void setUpRestore(TBackUp &r, const QString &kind, const QString &archive, const QString &dir)
{
    r.DataKind = kind;
    r.BackUpFileName = archive;
    r.RestoreDir = dir;
}

} // namespace

class TestBackUp : public QObject
{
    Q_OBJECT
private slots:
    void runLength_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("coded");
        // A pair of equal bytes is followed by a count of the run's length minus one, so 256 x's
        // code as "xx" and 255. Here 300 x's make 256 (count 0xff), and the 44 left make "xx" and
        // 43, which is 0x2b.
        QTest::newRow("300 equal bytes") << QByteArray(300, 'x') << QByteArray("xx\xffxx\x2b");
        QTest::newRow("two equal bytes") << QByteArray("aa") << QByteArray("aa\x01");
        QTest::newRow("different bytes copied") << QByteArray("ab") << QByteArray("ab");
        QTest::newRow("run of 256") << QByteArray(256, 'x') << QByteArray("xx\xff");
        // 256 fill one pair with the largest count, and the one byte left is copied alone, since a
        // single byte is never followed by a count.
        QTest::newRow("run of 257 ends in a single") << QByteArray(257, 'x') << QByteArray("xx\xffx");
        // "bbb" codes as "bb" and 2, the two zero bytes as a pair and 1; 'a' and 'c' stand alone.
        QTest::newRow("mixed") << QByteArray("abbbc\0\0", 7) << QByteArray("abb\x02" "c\0\0\x01", 8);
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void runLength()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, coded);
        QCOMPARE(TBackUp::RleEncode(plain), coded);
        const std::optional<QByteArray> decoded = TBackUp::RleDecode(coded);
        QVERIFY(decoded);
        QCOMPARE(*decoded, plain);
    }

    void runLengthPairWithoutCountIsRefused()
    {
        // A pair at the end with no count byte, and a second pair after a full run with its count
        // missing, must both fail to decode rather than be taken as data.
        QVERIFY(!TBackUp::RleDecode(QByteArray("abb")));
        QVERIFY(!TBackUp::RleDecode(QByteArray("xx\xff" "aa", 5)));
    }

    void compressSettings()
    {
        TBackUp b(TEngineWindows::none());
        QCOMPARE(b.CompressMode(), cmNone);
        // In the default plain mode any level is refused with an exception.
        QVERIFY_THROWS_EXCEPTION(EBackUpError, b.setCompressLevel(1));
        b.setCompressMode(cmZlib);
        b.setCompressLevel(7);
        // A zlib level above 3 is clamped to 3.
        QCOMPARE(b.CompressLevel(), 3);
        b.setCompressMode(cmSimple);
        // Changing to run-length mode resets the level to 0.
        QCOMPARE(b.CompressLevel(), 0);
        b.setCompressMode(TCompressMode(5));
        try {
            // Mode 5 lies outside the enumeration, so setting a level then throws with a message
            // naming FCompressMode.
            b.setCompressLevel(0);
            QFAIL("no exception");
        } catch (const EBackUpError &e) {
            QCOMPARE(e.message(), QStringLiteral("範囲外 FCompressMode"));
        }
    }

    // Every mode and level: the bytes on disk follow the format, and a restore gives
    // back exactly the files that were packed (empty and missing ones are skipped).
    void roundTrip_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("level");
        // -1 marks a mode that is not zlib, where the header bits are not checked. Level 1 is
        // expected to give the bits of zlib's fastest setting (0), and levels 2 and 3 the default
        // (2) and best (3) ones.
        QTest::addColumn<int>("zlibFlevel"); // the level bits of the zlib stream header
        QTest::newRow("plain") << int(cmNone) << 0 << -1;
        QTest::newRow("run-length") << int(cmSimple) << 0 << -1;
        QTest::newRow("zlib 0 stored") << int(cmZlib) << 0 << 0;
        QTest::newRow("zlib 1 fastest") << int(cmZlib) << 1 << 0;
        QTest::newRow("zlib 2 default") << int(cmZlib) << 2 << 2;
        QTest::newRow("zlib 3 best") << int(cmZlib) << 3 << 3;
    }
    void roundTrip()
    {
        QFETCH(int, mode);
        QFETCH(int, level);
        QFETCH(int, zlibFlevel);
        TestEnv env;
        QDir(env.root()).mkpath(QStringLiteral("src"));
        // The 300 spaces give the run-length mode a long run to code.
        const QByteArray memo = toShiftJis(QStringLiteral("家計のメモ\r\n")) + QByteArray(300, ' ');
        const QByteArray data = noise(20000, 7) + QByteArray(1000, '\0');
        writeFile(env.path(QStringLiteral("src/メモ.txt")), memo);
        writeFile(env.path(QStringLiteral("src/PomuZenitData.db")), data);
        writeFile(env.path(QStringLiteral("src/empty.ini")), QByteArray());

        Dialogs dialogs;
        TBackUp b(dialogs);
        b.DataKind = QStringLiteral("ZenitBackUp_100 ");
        b.DataName = QStringLiteral("我が家");
        b.BackUpFileName = env.path(QStringLiteral("archives/Book.pbk"));
        // A missing file and an empty file are listed among the real ones. Progress counts all
        // four entries, but only the two with content reach the archive's list.
        b.FileList() << env.path(QStringLiteral("src/メモ.txt")) << env.path(QStringLiteral("src/missing.txt"))
                     << env.path(QStringLiteral("src/empty.ini")) << env.path(QStringLiteral("src/PomuZenitData.db"));
        b.setCompressMode(TCompressMode(mode));
        b.setCompressLevel(level);
        // The folder archives/ does not exist yet, so the first question is whether to create it.
        dialogs.answers << true; // create the archive folder
        QList<qint64> progress;
        connect(&b, &TBackUp::filesDone, [&progress](qint64 done, qint64 total) { progress = {done, total}; });
        QVERIFY(b.BackUp());
        QCOMPARE(progress, (QList<qint64>{4, 4}));
        QCOMPARE(dialogs.shown, QStringList{QStringLiteral("バックアップ先のフォルダを作成しますか？")});
        // With AutoBackUpId left as it is, the writer makes a 17-digit identifier, which the
        // header is then expected to hold.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{17}$")).match(b.BackUpId).hasMatch());

        const QByteArray file = readAll(b.BackUpFileName);
        const QByteArray expectedHeader = "DATAKIND=ZenitBackUp_100 \r\nDATANAME=" + toShiftJis(QStringLiteral("我が家"))
            + "\r\nID=" + b.BackUpId.toLatin1() + "\r\nDISKNO=1\r\nCONTINUE=FALSE\r\nCOMPRESS="
            + QByteArray::number(mode) + "\r\n";
        QCOMPARE(file.left(13), QByteArray("KirBackUpData"));
        QCOMPARE(file.mid(13, 8), le64(expectedHeader.size()));
        QCOMPARE(file.mid(21, expectedHeader.size()), expectedHeader);
        const QByteArray stored = file.mid(21 + expectedHeader.size());
        const QByteArray list = toShiftJis(QStringLiteral("メモ.txt=%1\r\nPomuZenitData.db=%2\r\n")
                                               .arg(memo.size()).arg(data.size()));
        const QByteArray expectedPayload = payload(list, memo + data);
        if (mode == cmNone)
            QCOMPARE(stored, expectedPayload);
        else if (mode == cmSimple)
            QCOMPARE(stored, TBackUp::RleEncode(expectedPayload));
        else {
            // The low four bits of the first zlib byte give the compression method, and 8 means
            // deflate.
            QCOMPARE(quint8(stored.at(0)) & 0x0f, 8); // deflate in a zlib wrapper
            QCOMPARE(quint8(stored.at(1)) >> 6, zlibFlevel);
            // Only at level 0 are the blocks stored, so the list is found verbatim in the stream;
            // at any other level it must not be.
            QCOMPARE(stored.contains(list), level == 0); // level 0 only stores
            QCOMPARE(TBackUp::zlibDecompress(stored).value_or(QByteArray()), expectedPayload);
        }

        Dialogs restoreDialogs;
        TBackUp r(restoreDialogs);
        setUpRestore(r, QStringLiteral("ZenitBackUp_100 "), b.BackUpFileName,
                     env.path(QStringLiteral("restored")));
        // The restored/ folder is missing, so MakeRestoreDir is asked and answered Yes.
        restoreDialogs.answers << true;
        connect(&r, &TBackUp::filesDone, [&progress](qint64 done, qint64 total) { progress = {done, total}; });
        QVERIFY(r.Restore());
        // The restore counts only the two files in the archive's list, not the four the backup was
        // handed.
        QCOMPARE(progress, (QList<qint64>{2, 2}));
        QCOMPARE(restoreDialogs.shown, QStringList{MakeRestoreDir});
        QCOMPARE(r.DataName, QStringLiteral("我が家"));
        QCOMPARE(QDir(r.RestoreDir).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("PomuZenitData.db"), QStringLiteral("メモ.txt")}));
        QCOMPARE(readAll(env.path(QStringLiteral("restored/メモ.txt"))), memo);
        QCOMPARE(readAll(env.path(QStringLiteral("restored/PomuZenitData.db"))), data);
    }

    void emptyListAndCallerId()
    {
        TestEnv env;
        Dialogs dialogs;
        TBackUp b(dialogs);
        // With AutoBackUpId off, the identifier set by the caller is written as it is and left
        // unchanged.
        b.AutoBackUpId = false;
        b.BackUpId = QStringLiteral("Mine");
        b.BackUpFileName = env.path(QStringLiteral("Empty.pbk"));
        // The one entry does not exist, so the list is empty and the payload is just eight zero
        // bytes of list length. The header shows the defaults: kind BackUpData, name DataBase,
        // compression 0.
        b.FileList() << env.path(QStringLiteral("nothing-here"));
        QVERIFY(b.BackUp());
        QCOMPARE(b.BackUpId, QStringLiteral("Mine"));
        const QByteArray h = header("BackUpData", 1, false, 0, "DataBase", "Mine");
        QCOMPARE(readAll(b.BackUpFileName), volume(h, payload(QByteArray(), QByteArray())));
    }

    // Written by hand from the format: both compressions the reader knows, a
    // Shift-JIS name, and the restore handler renaming the set.
    void restoreHandMadeArchive_data()
    {
        QTest::addColumn<int>("compress");
        QTest::newRow("plain") << 0;
        QTest::newRow("run-length") << 1;
        QTest::newRow("zlib") << 2;
    }
    void restoreHandMadeArchive()
    {
        QFETCH(int, compress);
        TestEnv env;
        const QByteArray list = "a.txt=3\r\n\x83\x81\x83\x82.dat=5\r\n"; // メモ.dat
        QByteArray data = payload(list, QByteArray("abc") + QByteArray("\0\0\0\0z", 5));
        // Run-length form of the same payload: the length's first byte 21, then its seven zero
        // bytes as a pair with count 6, the list copied, "abc", the four zeros as a pair with
        // count 3, and 'z'.
        if (compress == 1) // the length's seven zero bytes and the four zero bytes as runs
            data = QByteArray(1, char(list.size())) + QByteArray("\0\0\x06", 3) + list + QByteArray("abc\0\0\x03z", 7);
        if (compress == 2) // qCompress puts a 4-byte length before a plain zlib stream
            data = qCompress(data).mid(4);
        const QString archive = env.path(QStringLiteral("hand.pbk"));
        // The name is given as raw Shift-JIS bytes and the identifier as 17 digits, to check that
        // both come back decoded through the handler.
        writeFile(archive, volume(header("Hand", 1, false, compress, "\x94\x5f", "20240102030405006"), data));

        Dialogs dialogs;
        TBackUp r(dialogs);
        setUpRestore(r, QStringLiteral("Hand"), archive, env.path(QStringLiteral("out")));
        QDir().mkpath(r.RestoreDir);
        QString seenId, seenName;
        // The handler sees the identifier and the name from the header before anything is written.
        // The name it sets through the pointer becomes DataName.
        connect(&r, &TBackUp::beforeWriteRestore, [&](const QString &id, QString *name, bool *mayContinue) {
            seenId = id;
            seenName = *name;
            *name = QStringLiteral("新しい名前");
            QVERIFY(*mayContinue);
        });
        QVERIFY(r.Restore());
        // The out folder already exists and is empty, so no question is shown at all.
        QCOMPARE(dialogs.shown, QStringList());
        QCOMPARE(seenId, QStringLiteral("20240102030405006"));
        QCOMPARE(seenName, fromShiftJis("\x94\x5f"));
        QCOMPARE(r.DataName, QStringLiteral("新しい名前"));
        QCOMPARE(readAll(env.path(QStringLiteral("out/a.txt"))), QByteArray("abc"));
        QCOMPARE(readAll(env.path(QStringLiteral("out/メモ.dat"))), QByteArray("\0\0\0\0z", 5));
    }

    // Each damaged or hostile archive is refused with its message, and the restore
    // folder, its parent and the handler are left untouched.
    void refusal_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("message");
        const QByteArray good = payload("a.txt=3\r\n", "abc");
        const QByteArray h0 = header("Kind", 1, false, 0);
        // The part of the reason that tells the fault; the file is named before it.
        const QString line1 = u"ファイルが壊れています（ファイルの一覧の 1 行目が正しくありません）。"_s;
        // With an empty message the row must restore: this checks that the good archive and the
        // test setup work at all.
        QTest::newRow("control: good archive") << volume(h0, good) << QString();
        QTest::newRow("not an archive") << QByteArray("hello world, not an archive at all") << u"このプログラムのバックアップファイルではありません。"_s;
        // 17 bytes hold the 13-byte magic and only half of the header length.
        QTest::newRow("cut inside the prefix") << volume(h0, good).left(17) << u"ファイルが壊れています（17 バイトで切れています）。"_s;
        QTest::newRow("cut inside the header") << volume(h0, good).left(40) << u"の見出しの長さ"_s;
        QTest::newRow("cut inside the files") << volume(h0, good).chopped(1) << u"ファイルが壊れています（中身が一覧より短く、途中で切れています）。"_s;
        QTest::newRow("extra bytes after the files") << volume(h0, good + "x") << u"ファイルが壊れています（中身のあとに一覧にないバイトがあります）。"_s;
        // The message counts bytes from 1, so the length field after the 13-byte magic starts at
        // byte 14.
        QTest::newRow("header length beyond the file")
            << QByteArray("KirBackUpData") + le64(1000) + h0 + good << u"14 バイト目の見出しの長さ 1000 が"_s;
        QTest::newRow("negative header length") << QByteArray("KirBackUpData") + le64(-5) + h0 + good << u"14 バイト目の見出しの長さ -5 が"_s;
        QTest::newRow("list length beyond the data") << volume(h0, le64(500) + "a.txt=3\r\nabc") << u"ファイルが壊れています（ファイルの一覧の途中で切れています）。"_s;
        QTest::newRow("negative list length") << volume(h0, le64(-1) + "a.txt=3\r\nabc") << u"ファイルが壊れています（ファイルの一覧の長さ -1 が正しくありません）。"_s;
        // The listed size passes parsing but runs past the data, so the archive is refused as cut
        // short and not as a bad line.
        QTest::newRow("size beyond the data") << volume(h0, payload("a.txt=4000000000000\r\n", "abc")) << u"ファイルが壊れています（中身が一覧より短く、途中で切れています）。"_s;
        QTest::newRow("size not a number") << volume(h0, payload("a.txt=-3\r\n", "abc")) << u"ファイルが壊れています（ファイルの一覧の 1 行目が正しくありません）。"_s;
        QTest::newRow("line without size") << volume(h0, payload("a.txt\r\n", "abc")) << u"ファイルが壊れています（ファイルの一覧の 1 行目が正しくありません）。"_s;
        // 09 and the zero pairs are the run-length form of the list length. The data ends in "bb"
        // with no count, so decoding fails.
        QTest::newRow("run-length pair without count")
            << volume(header("Kind", 1, false, 1), QByteArray("\x09\0\0\x06" "a.txt=3\r\nabcbb", 18)) << u"ファイルが壊れています（"_s;
        QTest::newRow("zlib cut short")
            << volume(header("Kind", 1, false, 2), TBackUp::zlibCompress(good, 2).chopped(4)) << u"ファイルが壊れています（"_s;
        QTest::newRow("kind with a trailing blank") << volume(header("Kind ", 1, false, 0), good) << u"このプログラムのバックアップファイルではありません。"_s;
        QTest::newRow("second volume first")
            << volume(header("Kind", 2, false, 0), good) << u"これは 2枚目です。1枚目を指定してください。"_s;
        // Any name that could lead out of the restore folder, or into a folder below it, is
        // refused as a bad line in the list.
        QTest::newRow("parent folder") << volume(h0, payload("../a.txt=3\r\n", "abc")) << line1;
        QTest::newRow("dot dot") << volume(h0, payload("..=3\r\n", "abc")) << line1;
        QTest::newRow("sub folder") << volume(h0, payload("sub/a.txt=3\r\n", "abc")) << line1;
        QTest::newRow("windows separators") << volume(h0, payload("..\\..\\a.txt=3\r\n", "abc")) << line1;
        QTest::newRow("absolute path") << volume(h0, payload("/tmp/a.txt=3\r\n", "abc")) << line1;
        QTest::newRow("drive path") << volume(h0, payload("C:\\a.txt=3\r\n", "abc")) << line1;
        QTest::newRow("empty name") << volume(h0, payload("=3\r\n", "abc")) << line1;
        QTest::newRow("no entries") << volume(h0, payload("", "")) << u"ファイルが壊れています（ファイルの一覧が空です）。"_s;
        // These rows are refused only because AcceptEntryName is set to IsBookArchiveEntry; the
        // SHM row shows that the names are matched without regard to case.
        QTest::newRow("engine journal") << volume(h0, payload("PomuZenitData.db-journal=3\r\n", "abc")) << line1;
        QTest::newRow("engine wal") << volume(h0, payload("PomuZenitData.db-wal=3\r\n", "abc")) << line1;
        QTest::newRow("engine shm") << volume(h0, payload("PomuZenitData.db-SHM=3\r\n", "abc")) << line1;
        QTest::newRow("lock file") << volume(h0, payload("PomuZenitData.lck=3\r\n", "abc")) << line1;
        // Refused whole before the first file is written, not once that is done.
        QTest::newRow("name longer than a folder takes")
            << volume(h0, payload("a.txt=3\r\n" + QByteArray(300, 'n') + "=3\r\n", "abcdef")) << u"ファイルが壊れています（ファイルの一覧の 2 行目が正しくありません）。"_s;
        // The listed file is complete, but the stream goes on with 100000 more bytes, which count
        // as bytes not in the list.
        QTest::newRow("zlib holding more than listed")
            << volume(header("Kind", 1, false, 2), TBackUp::zlibCompress(good + QByteArray(100000, '\0'), 2))
            << u"ファイルが壊れています（中身のあとに一覧にないバイトがあります）。"_s;
        // 2 << 20 is 2097152 bytes of list, which is refused by its length before the names in it
        // are read.
        QTest::newRow("list longer than any book's")
            << volume(h0, le64(2 << 20) + QByteArray(2 << 20, 'a') + "=3\r\nabc") << u"ファイルが壊れています（ファイルの一覧の長さ 2097152 が正しくありません）。"_s;
    }
    void refusal()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, message);
        TestEnv env;
        const QString path = env.path(QStringLiteral("work/archive.pbk"));
        QDir().mkpath(env.path(QStringLiteral("work/out")));
        writeFile(path, archive);

        Dialogs dialogs; // every refusal is answered Cancel
        TBackUp r(dialogs);
        setUpRestore(r, QStringLiteral("Kind"), path, env.path(QStringLiteral("work/out")));
        // Without this filter, the rows naming engine and lock files would be restored, not
        // refused.
        r.AcceptEntryName = &IsBookArchiveEntry;
        bool handlerCalled = false;
        connect(&r, &TBackUp::beforeWriteRestore, [&] { handlerCalled = true; });

        const bool restored = r.Restore();
        if (message.isEmpty()) {
            QVERIFY(restored);
            QCOMPARE(readAll(env.path(QStringLiteral("work/out/a.txt"))), QByteArray("abc"));
            return;
        }
        QVERIFY(!restored);
        QCOMPARE(dialogs.shown.size(), 1);
        // Every refusal opens with WrongDiskMessage and the archive's path, each ended by a
        // carriage return; the row's text must follow somewhere after them.
        const QString named = TBackUp::WrongDiskMessage + QStringLiteral("\r") + path + QStringLiteral("\r");
        QVERIFY2(dialogs.shown.first().startsWith(named) && dialogs.shown.first().contains(message),
                 qPrintable(dialogs.shown.first()));
        // On a fixed drive the same file would only be refused again: OK alone, and the restore ends.
        QVERIFY(dialogs.kinds.first() == std::pair(TBackUp::MessageKind::Error, TBackUp::Buttons::Ok));
        QVERIFY(!handlerCalled);
        // Nothing is left in out/, nothing beside the archive in work/, and nothing in the test
        // root, which is where "..\\..\\a.txt" from out/ would land.
        QCOMPARE(QDir(env.path(QStringLiteral("work/out"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
        QCOMPARE(QDir(env.path(QStringLiteral("work"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 (QStringList{QStringLiteral("archive.pbk"), QStringLiteral("out")}));
        QVERIFY(!QFile::exists(env.path(QStringLiteral("a.txt"))));
    }

    // A single archive file on a fixed drive that is refused: OK cannot bring
    // another medium, so the refusal ends the restore instead of reading the
    // same file again for as long as the user says OK.
    void fixedDriveRefusalEnds_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::newRow("not an archive") << QByteArray("hello world, not an archive at all");
        QTest::newRow("damaged data")
            << volume(header("Kind", 1, false, 2), TBackUp::zlibCompress(payload("a.txt=3\r\n", "abc"), 2).chopped(4));
    }
    void fixedDriveRefusalEnds()
    {
        QFETCH(QByteArray, archive);
        TestEnv env;
        const QString path = env.path(QStringLiteral("archive.pbk"));
        writeFile(path, archive);
        Dialogs dialogs;
        TBackUp r(dialogs);
        setUpRestore(r, QStringLiteral("Kind"), path, env.path(QStringLiteral("out")));
        // Five Yes answers are queued, but only one message may be shown. Each further OK would
        // make the restore read the same file again.
        dialogs.answers << true << true << true << true << true;
        QVERIFY(!r.Restore());
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(dialogs.shown.first().startsWith(TBackUp::WrongDiskMessage + QStringLiteral("\r") + path));
        QVERIFY(dialogs.kinds.first() == std::pair(TBackUp::MessageKind::Error, TBackUp::Buttons::Ok));
    }

    // A small archive that unpacks into far more than it lists, or lists more
    // than the restore folder's drive holds, is refused without unpacking it;
    // one that lists what it holds on a drive with room is restored, its file
    // written as it unpacks. Run in a child whose memory is bounded well below
    // the unpacked size, so unpacking it all in memory would end the child.
    void unpackingIsBounded_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("free");
        QTest::newRow("holds more than listed") << false << TBackUp::WrongDiskMessage << (qint64(64) << 20);
        QTest::newRow("lists more than the drive holds") << true << QStringLiteral("復元先のディスクの空きが足りません。")
                                                         << (qint64(64) << 20);
        // The disk has room: the file is written as it unpacks, never held whole.
        QTest::newRow("lists what it holds, the drive has room") << true << QString() << (qint64(1) << 40);
    }
    void unpackingIsBounded()
    {
        QFETCH(bool, listed);
        QFETCH(QString, message);
        QFETCH(qint64, free);
        // 256 MiB, twice the 128 MiB of headroom the child is given below.
        constexpr qint64 Unpacked = qint64(256) << 20;
        // When listed, the one file claims all the unpacked bytes. When not, it claims 3 bytes and
        // the zeros that follow are extra.
        const QByteArray list = listed ? "a.txt=" + QByteArray::number(Unpacked) + "\r\n" : QByteArray("a.txt=3\r\n");
        // Deflated a piece at a time: the test itself never holds the unpacked bytes.
        QByteArray packed;
        {
            z_stream zs;
            std::memset(&zs, 0, sizeof zs);
            // At the best level, 256 MiB of zeros pack to well under the 1 MiB checked below, so
            // the archive itself stays small.
            QCOMPARE(deflateInit(&zs, Z_BEST_COMPRESSION), Z_OK);
            const QByteArray head = le64(list.size()) + list + (listed ? QByteArray() : QByteArray("abc"));
            const QByteArray zeros(1 << 20, '\0');
            QByteArray out(1 << 16, '\0');
            // Output is drained while deflate fills the whole buffer, since a full buffer may mean
            // more output is still pending.
            auto feed = [&](const QByteArray &in, int flush) {
                zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
                zs.avail_in = uInt(in.size());
                do {
                    zs.next_out = reinterpret_cast<Bytef *>(out.data());
                    zs.avail_out = uInt(out.size());
                    deflate(&zs, flush);
                    packed.append(out.constData(), out.size() - zs.avail_out);
                } while (zs.avail_out == 0);
            };
            feed(head, Z_NO_FLUSH);
            for (qint64 done = 0; done < Unpacked; done += zeros.size())
                feed(zeros, done + zeros.size() < Unpacked ? Z_NO_FLUSH : Z_FINISH);
            deflateEnd(&zs);
        }
        QVERIFY(packed.size() < (1 << 20));
        TestEnv env;
        const QString path = env.path(QStringLiteral("bomb.pbk"));
        writeFile(path, volume(header("Kind", 1, false, 2), packed));
        // Freed before the fork, so the child starts without the packed bytes counting against its
        // limit.
        packed.clear();
        QDir().mkpath(env.path(QStringLiteral("out")));

        const pid_t pid = ::fork();
        if (pid == 0) {
            // Room for what the child has now and a little more, not for the unpacked bytes.
            rlimit limit{};
            ::getrlimit(RLIMIT_AS, &limit);
            QFile status(QStringLiteral("/proc/self/status"));
            qint64 vmSize = 0;
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray &line : status.readAll().split('\n'))
                    if (line.startsWith("VmSize:"))
                        vmSize = line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
            // Only the soft limit is lowered, to what the child already maps plus 128 MiB, which
            // is less than the 256 MiB it would need to hold the file whole.
            limit.rlim_cur = rlim_t(vmSize + (qint64(128) << 20));
            ::setrlimit(RLIMIT_AS, &limit);
            Dialogs dialogs;
            TBackUp r(dialogs);
            setUpRestore(r, QStringLiteral("Kind"), path, env.path(QStringLiteral("out")));
            dialogs.free = free;
            bool restored = true;
            try {
                // An exception, such as a failed allocation under the limit, ends the child with
                // 3, and the parent then fails on the exit status.
                restored = r.Restore();
            } catch (...) {
                ::_exit(3);
            }
            const QFileInfo written(env.path(QStringLiteral("out/a.txt")));
            if (message.isEmpty())
                ::_exit(restored && dialogs.shown.isEmpty() && written.size() == Unpacked ? 0 : 1);
            // A refusal must show exactly one message opening with the expected text, and leave no
            // file written.
            const bool told = dialogs.shown.size() == 1 && dialogs.shown.first().startsWith(message);
            ::_exit(!restored && told && !written.exists() ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        // Being killed by a signal counts as failure as much as a nonzero exit.
        QVERIFY2(WIFEXITED(status), "the restore child was ended by a signal");
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // Refusing to overwrite leaves every file of the folder as it was.
    void restoreOverwriteNo()
    {
        TestEnv env;
        const QString path = env.path(QStringLiteral("a.pbk"));
        writeFile(path, volume(header("Kind", 1, false, 0), payload("new.txt=3\r\nold.txt=3\r\n", "NEWnew")));
        QDir().mkpath(env.path(QStringLiteral("out")));
        writeFile(env.path(QStringLiteral("out/old.txt")), "OLD");
        Dialogs dialogs;
        TBackUp r(dialogs);
        setUpRestore(r, QStringLiteral("Kind"), path, env.path(QStringLiteral("out")));
        // No answer is queued, so the overwrite question gets No. new.txt is missing too, so the
        // question comes before any file is written and No ends the whole restore.
        QVERIFY(!r.Restore());
        QCOMPARE(dialogs.shown, QStringList{QStringLiteral("上書きしますか？")});
        QVERIFY(dialogs.kinds.first() == std::pair(TBackUp::MessageKind::Information, TBackUp::Buttons::YesNo));
        QVERIFY(!QFile::exists(env.path(QStringLiteral("out/new.txt"))));
        QCOMPARE(readAll(env.path(QStringLiteral("out/old.txt"))), QByteArray("OLD"));

        dialogs.shown.clear();
        // The same object restores again, this time with a Yes, and old.txt takes the archive's
        // bytes.
        dialogs.answers << true;
        QVERIFY(r.Restore());
        QCOMPARE(dialogs.shown, QStringList{QStringLiteral("上書きしますか？")});
        QCOMPARE(readAll(env.path(QStringLiteral("out/old.txt"))), QByteArray("new"));
    }

    // A write that fails part-way (here: the file size limit of the process) must
    // leave the previous archive whole and no stray temporary file.
    void failedWriteKeepsOldArchive()
    {
        TestEnv env;
        const QString dir = env.path(QStringLiteral("arc"));
        QDir().mkpath(dir);
        const QString archive = dir + QStringLiteral("/Book.pbk");
        writeFile(archive, "OLD ARCHIVE");
        writeFile(env.path(QStringLiteral("big.db")), noise(256 * 1024, 3));

        Dialogs dialogs;
        TBackUp b(dialogs);
        b.BackUpFileName = archive;
        b.FileList() << env.path(QStringLiteral("big.db"));
        dialogs.answers << true; // overwrite

        struct rlimit old;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // SIGXFSZ is ignored, so a write past the limit fails with an error the writer can report,
        // instead of ending the process.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // 64 KiB is far below the 256 KiB of noise, so the write fails part-way.
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString why;
        try {
            b.BackUp();
        } catch (const EBackUpError &e) {
            why = e.message();
        }
        // The old limit and handler are restored before any check, so a failing check cannot leave
        // the rest of the run with a 64 KiB file limit.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY2(why.startsWith(QStringLiteral("バックアップファイルを書けませんでした。\r") + archive), qPrintable(why));
        QCOMPARE(dialogs.shown, QStringList{overwriteOf(archive)});
        QCOMPARE(readAll(archive), QByteArray("OLD ARCHIVE"));
        // Hidden files are listed as well, so a temporary file left by the failed write would show
        // up here.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Book.pbk")});
    }

    void overwriteQuestions()
    {
        TestEnv env;
        const QString archive = env.path(QStringLiteral("Book.pbk"));
        writeFile(archive, "OLD");
        writeFile(env.path(QStringLiteral("f.txt")), "content");
        Dialogs dialogs;
        TBackUp b(dialogs);
        b.BackUpFileName = archive;
        b.FileList() << env.path(QStringLiteral("f.txt"));

        // No answer is queued, so the overwrite question gets No and the old archive stays.
        QVERIFY(!b.BackUp()); // No
        QCOMPARE(readAll(archive), QByteArray("OLD"));

        // With RenameOldFile on, the old archive is kept under the name Book.~pbk rather than
        // removed.
        b.RenameOldFile = true;
        dialogs.answers << true;
        QVERIFY(b.BackUp());
        QCOMPARE(readAll(env.path(QStringLiteral("Book.~pbk"))), QByteArray("OLD"));
        QVERIFY(readAll(archive).startsWith("KirBackUpData"));
        QCOMPARE(dialogs.shown, (QStringList{overwriteOf(archive), overwriteOf(archive)}));
    }

    // A fixed drive cannot take the archive: no other medium can be put in, so
    // the user is told once that the disk is full and the archive was not
    // written, the old archive stays whole, and no second volume ever
    // replaces the first.
    void fixedDriveTooSmall()
    {
        TestEnv env;
        const QString archive = env.path(QStringLiteral("Book.pbk"));
        writeFile(archive, "OLD");
        writeFile(env.path(QStringLiteral("big.db")), noise(10000, 5));
        Dialogs dialogs;
        TBackUp b(dialogs);
        // The same 51200 that removableVolumes counts in its overhead, plus 2000 bytes, too little
        // for the 10000 bytes of noise.
        dialogs.free = 51200 + 2000;
        b.BackUpFileName = archive;
        b.FileList() << env.path(QStringLiteral("big.db"));
        // Of these answers only the overwrite is used. No medium prompt may follow, since the
        // drive is not removable.
        dialogs.answers << true << true << true; // overwrite, then OK to anything
        QString why;
        try {
            b.BackUp();
        } catch (const EBackUpError &e) {
            why = e.message();
        }
        QVERIFY2(why.startsWith(QStringLiteral("ディスクの空きが足りないため、バックアップファイルを書けませんでした。")),
                 qPrintable(why));
        QVERIFY(why.endsWith(archive));
        QCOMPARE(dialogs.shown, QStringList{overwriteOf(archive)});
        QCOMPARE(readAll(archive), QByteArray("OLD"));
        // Only the two files made by the test remain: no temporary file and no second volume.
        QStringList files = QDir(env.root()).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        QCOMPARE(files, (QStringList{QStringLiteral("Book.pbk"), QStringLiteral("big.db")}));
    }

    // Handed the windows that show nothing, the archive shows nothing: its
    // refusal of a missing archive and its question for a folder to make
    // both end the work without a box, and nothing is made.
    void windowsThatShowNothingAnswerNo()
    {
        TestEnv env;
        // DialogScript records what would have been shown, so the test can check that nothing was.
        DialogScript::start();
        TBackUp r(TEngineWindows::none());
        r.BackUpFileName = env.path(QStringLiteral("none.pbk"));
        r.RestoreDir = env.path(QStringLiteral("out"));
        const bool restored = r.Restore();
        TBackUp b(TEngineWindows::none());
        writeFile(env.path(QStringLiteral("f.db")), "abc");
        b.FileList() << env.path(QStringLiteral("f.db"));
        b.BackUpFileName = env.path(QStringLiteral("not/yet/Book.pbk"));
        const bool written = b.BackUp();
        const QList<DialogScript::Shown> shown = DialogScript::shown();
        DialogScript::stop();
        QVERIFY(!restored);
        // The refusal counts as said although no box was shown, so RefusalSaid is true.
        QVERIFY(r.RefusalSaid());
        QVERIFY(!written);
        QVERIFY(shown.isEmpty());
        // The question about making the folder was answered No without a box, so not/ is never
        // made.
        QVERIFY(!QFileInfo::exists(env.path(QStringLiteral("not"))));
    }

    // The archive's folder may not exist yet when the room is asked for.
    void driveFreeBytesOfMissingFolder()
    {
        TestEnv env;
        const qint64 free = DriveInfo::freeBytes(env.root());
        QVERIFY(free > 0);
        // Within 1 MiB, since other processes may write to the drive between the two calls.
        QVERIFY(qAbs(DriveInfo::freeBytes(env.path(QStringLiteral("not/yet/made"))) - free) < 1024 * 1024);
    }

    // On removable media the archive spans volumes of the same name, one per medium:
    // the prompts swap media, and the restore checks their order.
    void removableVolumes()
    {
        TestEnv env;
        const QString drive = env.path(QStringLiteral("stick"));
        QDir().mkpath(drive);
        const QString archive = drive + QStringLiteral("/Book.pbk");
        const QByteArray content = noise(2500, 11);
        writeFile(env.path(QStringLiteral("f.db")), content);

        Dialogs dialogs;
        TBackUp b(dialogs);
        dialogs.removableDrive = true;
        b.AutoBackUpId = false;
        b.FileList() << env.path(QStringLiteral("f.db"));
        b.BackUpFileName = archive;
        // With free set to this overhead plus 1000, each volume takes 1000 payload bytes. The
        // payload is 8 + 11 + 2500 = 2519 bytes, so three volumes: 1000, 1000 and 519.
        const qint64 overhead = 51200 + header("BackUpData", 1, false, 0, "DataBase", "BackUp").size()
            + QByteArray("f.db=2500\r\n").size() + 4;
        dialogs.free = overhead + 1000;
        // Taking the medium out: the volume written so far goes to its own folder.
        int taken = 0;
        // Moving the file plays the part of removing the medium: volume N is kept in mediaN and
        // the archive path is free for the next one.
        auto takeOut = [&] {
            ++taken;
            QDir().mkpath(env.path(QStringLiteral("media%1").arg(taken)));
            QFile::rename(archive, env.path(QStringLiteral("media%1/Book.pbk").arg(taken)));
        };
        // Each prompt after the first means the volume before it is complete, so that volume is
        // taken out before the next is written.
        dialogs.onShow = [&](const QString &text) {
            if (text != QStringLiteral("1つ目のメディアを入れてください。"))
                takeOut();
        };
        dialogs.answers << true << true << true;
        QVERIFY(b.BackUp());
        // The third volume gets no prompt after it, so it is taken out by hand.
        takeOut();
        QCOMPARE(dialogs.shown, (QStringList{QStringLiteral("1つ目のメディアを入れてください。"),
                                             QStringLiteral("2つ目のメディアを入れてください。"),
                                             QStringLiteral("3つ目のメディアを入れてください。")}));
        // 8 + 11 + 2500 payload bytes in slices of 1000.
        QCOMPARE(readAll(env.path(QStringLiteral("media1/Book.pbk"))),
                 volume(header("BackUpData", 1, true, 0, "DataBase", "BackUp"),
                        payload("f.db=2500\r\n", content).left(1000)));
        // Only the last volume says CONTINUE=FALSE, with its own disk number.
        QVERIFY(readAll(env.path(QStringLiteral("media3/Book.pbk"))).contains("DISKNO=3\r\nCONTINUE=FALSE"));

        // The user first puts in the second medium, is told so, then the right ones.
        Dialogs restoreDialogs;
        TBackUp r(restoreDialogs);
        restoreDialogs.removableDrive = true;
        r.BackUpFileName = archive;
        r.RestoreDir = env.path(QStringLiteral("out"));
        // The media in the order the user puts them in: the second first, which is refused, then
        // 1, 2 and 3.
        QStringList inserted{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        // Each medium prompt swaps in the next volume from `inserted` at the archive's path before
        // the answer is read.
        restoreDialogs.onShow = [&](const QString &text) {
            if (text.endsWith(QStringLiteral("つ目のメディアを入れてください。"))) {
                QFile::remove(archive);
                QFile::copy(env.path(QStringLiteral("media%1/Book.pbk").arg(inserted.takeFirst())), archive);
            }
        };
        // Six answers, one for each text expected below: the three medium prompts, the wrong-disk
        // message, the repeated first prompt and the folder question.
        restoreDialogs.answers << true << true << true << true << true << true;
        QVERIFY(r.Restore());
        QCOMPARE(restoreDialogs.shown,
                 (QStringList{QStringLiteral("1つ目のメディアを入れてください。"),
                              TBackUp::WrongDiskMessage + QStringLiteral("\r") + archive
                                  + QStringLiteral("\rこれは 2枚目です。1枚目を指定してください。"),
                              QStringLiteral("1つ目のメディアを入れてください。"),
                              QStringLiteral("2つ目のメディアを入れてください。"),
                              QStringLiteral("3つ目のメディアを入れてください。"), MakeRestoreDir}));
        QCOMPARE(readAll(env.path(QStringLiteral("out/f.db"))), content);
    }
};

// The tests show no real window, so no GUI application object is needed.
QTEST_GUILESS_MAIN(TestBackUp)
#include "tst_backup.moc"
