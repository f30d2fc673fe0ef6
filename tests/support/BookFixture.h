#pragma once

// Books for the tests of the data library and above. Header-only on purpose:
// the support library links only the platform, and the platform tests must
// keep doing without the data library.

#include <functional>
#include <memory>

#include <QDir>
#include <QFile>
#include <QVariant>
#include <QtTest>

#include "JournalLine.h"
#include "TestEnv.h"
#include "TestWindows.h"
#include "DialogWindows.h"
#include "engine/Book.h"
#include "session/BookFolders.h"
#include "engine/BookParts.h"
#include "engine/BookSchema.h"
#include "session/DatMod.h"
#include "engine/DatModSchema.h"
#include "engine/HimokuCache.h"
#include "engine/MasterTotals.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"
#include "platform/prompt/FormScript.h"

namespace BookFixture {

// The book a test hands the part it tries: the book of the test's data
// module, as the program's start-up hands it on, with the query module given
// (none unless given). A test without a session makes its own
// TBookParts in its set-up instead.
inline TBook testBook(TDatMod *dm, TDatModSql *sql = nullptr)
{
    TBook book = dm->Book();
    book.sql = sql;
    return book;
}

// The start-up opening of the one book registered, as the program's start-up
// tells the session to open it (the start begun, that book opened in its
// registered folder). A test of more books or none runs the start-up itself
// (OpenBookAtStart).
inline TStartupOpening openRegisteredBook(TDatMod &dm)
{
    const QStringList books = dm.BeginStartup();
    if (books.size() != 1) {
        QTest::qFail("openRegisteredBook wants one registered book", __FILE__, __LINE__);
        return {};
    }
    return dm.OpenAtStartup(books.first(), BookFolder(dm.UserIni(), books.first()));
}

// The book of a test without a session: parts of its own, made again
// for every test function (renew() from its init()), so that nothing one test
// leaves in the caches or values reaches the next.
struct OwnBook
{
    std::unique_ptr<TBookParts> parts = std::make_unique<TBookParts>();

    void renew() { parts = std::make_unique<TBookParts>(); }
    TBook book() const { return parts->book(); }
};

// Rebuilds the book's category caches from `db`, with the book's own switch
// for the special categories, as opening the book does.
inline void loadCaches(const TBook &book, Database &db)
{
    LoadHimokuCaches(*book.caches, db, book.values->TokubetuShowFlag);
}

// The two files of an empty book in `folder`: the database (encrypted when a
// key is given) with `seed` run on it, and the settings file at the current data
// level followed by `ini`. False when the settings file cannot be written.
inline bool writeEmptyBook(const QString &folder, const QString &key = QString(), const QByteArray &ini = QByteArray(),
                           const std::function<void(Database &)> &seed = {})
{
    QDir().mkpath(folder);
    {
        Database db;
        db.open(folder + QStringLiteral("/PomuZenitData.db"), key, true);
        DatModSchema::createEmptyBook(db);
        if (seed)
            seed(db);
    }
    QFile f(folder + QStringLiteral("/PomuZenitData.ini"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("[DataLevel]\nDataLevel=6\n" + ini);
    return true;
}

// A category row with every column the caches and the views read. The defaults
// are a visible, budget-warned category with no opening balance or closing.
struct HimokuRow
{
    int code = 0;
    int pos = 0;
    QString name;
    int bunrui = 2;
    QVariant syokizan = 0;
    int simeBi = 31;
    int cycle = -1;
    int furikomiBi = -1;
    int holidayShift = 0;
    bool visible = true;
    bool tokubetu = false;
    int zeiAtukai = 3;
    bool yosanWarn = true;
};

inline void addHimoku(Database &db, const HimokuRow &r)
{
    Statement st(db, QStringLiteral(
                         "INSERT INTO Himoku (CODE, POS, NAME, BUNRUI, SYOKIZAN, SIMEBI, CYCLE, FURIKOMIBI, "
                         "HOLIDAYSHIFT, VISIBLE, SYSTEM, TOKUBETU, AITECODE, SIMEHISTROY, SIMESHIFT, ZEIATUKAI, "
                         "YOSANWARN, SIMEHOLIDAYSHIFT, SIMEADDDAY) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 100, 0, 0, ?, ?, 0, 0)"));
    const QVariantList values{r.code,       r.pos,          r.name,    r.bunrui,   r.syokizan, r.simeBi, r.cycle,
                              r.furikomiBi, r.holidayShift, r.visible, r.tokubetu, r.zeiAtukai, r.yosanWarn};
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.exec();
}

// A budget row; the amount is stored as given (whole or fractional).
inline void addBudget(Database &db, const QString &date, int code, const QVariant &amount, int bunrui)
{
    Statement st(db, QStringLiteral("INSERT INTO Yosan (DATANO, RECDATE, HIMOKUCODE, KINGAKU, BUNRUI) "
                                    "VALUES (0, ?, ?, ?, ?)"));
    st.bind(1, date);
    st.bind(2, code);
    st.bind(3, amount);
    st.bind(4, bunrui);
    st.exec();
}

// A day of the calendar table; a null number leaves it to the table.
inline void addDay(Database &db, const QVariant &dataNo, const QDate &date, const QString &name, int type)
{
    Statement st(db, QStringLiteral("INSERT INTO DateList (DATANO, RECDATE, NAME, TYPE) VALUES (?, ?, ?, ?)"));
    st.bind(1, dataNo);
    st.bind(2, date);
    st.bind(3, name);
    st.bind(4, type);
    st.exec();
}

// Loads a seed table file (first line the column names, empty cell NULL) into
// the table of the same name, as the template writer does.
inline void loadSeed(Database &db, const QString &path, const QString &table)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(path));
    const QStringList columns = QString::fromUtf8(f.readLine()).trimmed().split(QLatin1Char('\t'));
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    Statement st(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).chopped(1);
        if (line.isEmpty())
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        QCOMPARE(cells.size(), columns.size());
        st.reset();
        for (int i = 0; i < cells.size(); ++i)
            st.bind(i + 1, cells[i].isEmpty() ? QVariant() : QVariant(cells[i]));
        st.exec();
    }
}

// Gives the plain book at path a diary row (with journal, a journal line far
// from today) the engine cannot read while its whole integrity check still
// passes: one bit of the row's header is flipped, as a bad sector or a bad
// copy would, so that the row's text runs past the row. The bit is found by
// trying those before the row's text; the test fails when none does it.
inline void makeRowUnreadable(const QString &path, bool journal = false)
{
    const QByteArray text = "a-row-that-will-not-read-" + QByteArray(60, 'x');
    const QString table = journal ? QStringLiteral("Master") : QStringLiteral("Memo");
    {
        Database db;
        db.open(path);
        // In the journal, the text goes where the notes of the kept totals
        // do not copy it, on a category the book has.
        if (journal)
            db.exec(QStringLiteral("INSERT INTO Himoku (CODE, POS, NAME, BUNRUI, VISIBLE, SYSTEM) SELECT 201, 0, "
                                   "'費目201', 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM Himoku WHERE CODE = 201)"));
        db.exec(journal ? QStringLiteral("INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE, QUANTITY) "
                                         "VALUES (99999, '2031-01-01', 1, 201, 100, '%1')")
                              .arg(QString::fromLatin1(text))
                        : QStringLiteral("INSERT INTO Memo (DATANO, RECDATE, MEMO) VALUES (99999, '2031-01-01', '%1')")
                              .arg(QString::fromLatin1(text)));
        // Folded into the kept totals, as the program's own commit leaves
        // them: a book with rows waiting in their log is checked before it
        // is shown, not aside of it.
        Transaction fold(db, Database::TransactionMode::Immediate);
        MasterTotals::Fold(db, nullptr);
        fold.commit();
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(text);
    QVERIFY(at > 40);
    const auto readsBadly = [&path, &table] {
        Database db;
        db.open(path);
        if (db.scalar(QStringLiteral("PRAGMA integrity_check")).toString() != QLatin1String("ok"))
            return false;
        try {
            Statement rows(db, QStringLiteral("SELECT * FROM ") + table);
            while (rows.next())
                for (int c = 0; c < rows.columnCount(); ++c)
                    rows.value(c);
        } catch (const EDatabaseError &) {
            return true;
        }
        return false;
    };
    for (qsizetype pos = at - 1; pos >= at - 40; --pos) {
        for (int bit = 7; bit >= 0; --bit) {
            bytes[pos] = char(bytes[pos] ^ (1 << bit));
            QVERIFY(file.seek(0));
            QCOMPARE(file.write(bytes), bytes.size());
            file.flush();
            if (readsBadly())
                return;
            bytes[pos] = char(bytes[pos] ^ (1 << bit));
        }
    }
    QVERIFY(file.seek(0));
    file.write(bytes);
    QFAIL("no bit before the row's text makes it unreadable");
}

// Fills the journal of the book at path (protected by key when given) so
// that its trees and the totals kept of it span pages, then overwrites the
// root page of the table or index named: a damage the engine's check finds
// and no rebuild of the indexes mends.
inline void damageRootPage(const QString &path, const QString &object, const QString &key = QString())
{
    qint64 root = 0, pageSize = 0;
    {
        Database db;
        db.open(path, key);
        AddBareCategories(db, {107, 100});
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                               "INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                               "SELECT i, date('2024-01-01', '+' || (i % 300) || ' days'), i, 107, 100 FROM n"));
        // Into the kept totals, as the program's own commit puts them.
        Transaction fold(db, Database::TransactionMode::Immediate);
        MasterTotals::Fold(db, nullptr);
        fold.commit();
        root = db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {object}).toLongLong();
        pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    QVERIFY(root > 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek((root - 1) * pageSize + 20));
    file.write(QByteArray(200, char(0xff)));
}

// Flips one bit in a byte of the book file within the first `text` of the
// schema's records that follows `record` (both as the file holds them): the
// damage of one bit in a name or a statement of the schema. The engine
// here reads such a book all the same; a later version refuses it whole.
// The changed text in *changed.
inline void flipBitInSchema(const QString &path, const QByteArray &record, const QByteArray &text, int offset,
                            QByteArray *changed = nullptr)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(record);
    QVERIFY2(at >= 0, record.constData());
    const qsizetype in = bytes.indexOf(text, at);
    QVERIFY2(in >= 0 && in < at + 4096, text.constData());
    bytes[in + offset] = char(bytes[in + offset] ^ 0x02);
    if (changed)
        *changed = bytes.mid(in, text.size());
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), bytes.size());
}

// One bit flipped in the name of the journal's date index as its record
// holds it, not its statement: "Mcster_RECDATE".
inline void flipBitInIndexName(const QString &path, QByteArray *changed = nullptr)
{
    flipBitInSchema(path, "indexMaster_RECDATEMaster", "Master_RECDATE", 1, changed);
}

// The seed book alone, as a database in a temporary world: for code that works
// on a database without the session.
struct SeedBook
{
    std::unique_ptr<TestEnv> env;
    Database db;
    QString path; // the database file

    Database &open(const QString &fileName = QStringLiteral("book.db"))
    {
        env = std::make_unique<TestEnv>();
        path = env->path(fileName);
        db.open(path, QString(), true);
        BookSchema::createEmptyBook(db);
        return db;
    }
    void close()
    {
        db.close();
        env.reset();
    }
};

// A temporary world with a session and a place for books, for the tests
// that make, register, open and back up books through the module. A test class
// derives from it next to QObject and calls openPlace() and closePlace() from
// its init() and cleanup().
struct BookPlace
{
    std::unique_ptr<TestEnv> env;
    // What the place's session asks through, unless install hands it
    // others: the answers a test sets, the rest shown nowhere.
    TestWindows windows;
    std::unique_ptr<TDatMod> dm;

    QString place() const { return env->path(QStringLiteral("place")); }

    void openPlace(const std::function<void(TDatMod &)> &install = {})
    {
        env = std::make_unique<TestEnv>();
        FormScript::clear();
        windows = TestWindows();
        dm = std::make_unique<TDatMod>(windows);
        if (install)
            install(*dm);
        book().reg->WriteStringAndUpdate(QStringLiteral("CurrentFolders"), QStringLiteral("DataPlace"), place());
    }
    // The place with the engine's questions asked in the program's dialogs.
    void openPlaceWithDialogs()
    {
        openPlace();
        windows.base = &DialogWindows::shared();
    }
    // The place's session as the parts of the program are handed it.
    TBook book() const { return testBook(dm.get()); }
    // The user's settings store of the place's session, the one the book
    // registry is kept in.
    TMyRegistryIniFile *userStore() const { return dm->UserIni(); }
    // Closes the book without the automatic backup and checks that every
    // queued form answer was used.
    void closePlace()
    {
        if (dm->bookData().DataOpen)
            dm->CloseAndBackUp(false);
        dm.reset();
        QCOMPARE(FormScript::pending(), 0);
        env.reset();
    }

    // A book from the template in the place, registered (and made the current
    // one when asked); an empty string when the template cannot be restored.
    QString makeBook(const QString &name, bool registered = true, bool makeCurrent = true)
    {
        const QString folder = place() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        if (!CreateBookFromTemplate(TEngineWindows::none(), folder))
            return QString();
        if (registered)
            RegisterBook(userStore(), name, folder, makeCurrent);
        return folder;
    }
};

} // namespace BookFixture
