/*
 * Tests converting first-version household-account data into a new book. Each test writes an
 * old-data folder through Ver1Fixture, queues the answers to the expected message boxes in a
 * DialogQueue, and queues a driver for each modal form the import opens. It then calls
 * ImportVer1Data on the fixture's book and checks three things: the converted database, the user
 * store's list of registered books, and the folders left in the place. init opens a fresh place
 * for every test and cleanup closes it. The helpers in the anonymous namespace compute the values
 * the converted tables must hold.
 */
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "TestEnv.h"
#include "Ver1Fixture.h"
#include "dialogs/EngineDialogs.h"
#include "dialogs/ModalForm.h"
#include "session/BookFolders.h"
#include "session/DatMod.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Vocabulary.h"
#include "imexport/CodeConvert.h"
#include "imexport/FormHenkan.h"
#include "imexport/FormHenkanKouza.h"
#include "imexport/FormOldDataInport.h"
#include "imexport/ImportVer1Data.h"
#include "platform/db/Database.h"

using namespace Qt::StringLiterals;
using Ver1Fixture::queueImport;

namespace {

// Linear search over the names in column 0; gives the first matching row, or -1 when the name is
// not listed.
int rowOf(QTableWidget *editor, const QString &name)
{
    for (int r = 0; r < editor->rowCount(); ++r) {
        if (editor->item(r, 0)->text() == name)
            return r;
    }
    return -1;
}

// Thin wrapper over Database::scalar whose empty default parameter list keeps queries without
// placeholders short.
QVariant scalar(Database &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params);
}

// The account each converted line must be booked to. It mirrors the choices the first test makes
// in the account form: income 給料 goes to 銀行 and expense 日用品 to カード. Every other category falls
// back to 現金.
QString accountOf(const QString &bunrui, int kind)
{
    if (kind == 1 && bunrui == u"給料"_s)
        return u"銀行"_s;
    if (kind == 2 && bunrui == u"日用品"_s)
        return u"カード"_s;
    return u"現金"_s;
}

} // namespace

// The first version's data read into a new book: every table converted row
// by row, the balances and month totals as the old data had them.
class TestVer1Conversion : public QObject, private BookFixture::BookPlace
{
    Q_OBJECT

private slots:
    // Every test starts from its own place with dialog handling on, so books made by one test
    // never reach the next.
    void init() { openPlaceWithDialogs(); }
    void cleanup() { closePlace(); }

    void convertsEveryTableRowByRow()
    {
        const QString oldFolder = env->path(u"ver1"_s);
        const Ver1Fixture::Data data = Ver1Fixture::standardData();
        QVERIFY(Ver1Fixture::writeFolder(oldFolder, data));

        // The queue is consumed in order. The input supplies the new book's name, and each answer
        // must meet a box whose text matches; dialogs.done() later proves every entry was used.
        DialogQueue dialogs;
        dialogs.input(u"旧家計簿"_s);
        dialogs.answer(mrOk, u"名称が長すぎる費目か存在します。"_s);
        dialogs.answer(mrOk, u"収入合計："_s);
        // The lambda drives the account-assignment form when the import opens it; its return value
        // becomes that form's modal result.
        queueImport(oldFolder, [](TFormHenkanKouza &k) {
            // A category met only in the data is offered too, with the note.
            [&] {
                QVERIFY(!k.LbHideHimoku->isHidden());
                QVERIFY(rowOf(k.ValListEditDeru, u"医療費"_s) >= 0);
                QCOMPARE(k.ValListEditIri->rowCount(), 2);
                QVERIFY(k.LongNameFound());
            }();
            // FormActivate fills the form's lists; SetAccount works on the rows it creates.
            k.FormActivate();
            k.SetAccount(k.ValListEditIri, rowOf(k.ValListEditIri, u"給料"_s), u"銀行"_s);
            const int daily = rowOf(k.ValListEditDeru, u"日用品"_s);
            k.SetAccount(k.ValListEditDeru, daily, u"カード"_s);
            // An emptied account name brings the previous one back.
            k.SetAccount(k.ValListEditDeru, daily, QString());
            [&] {
                QCOMPARE(k.ValListEditDeru->item(daily, 1)->text(), u"カード"_s);
                QCOMPARE(k.AccountNames(), QStringList({u"カード"_s, u"現金"_s, u"銀行"_s}));
            }();
            // Pressing Exec runs the conversion with the accounts chosen above.
            k.FrBtnExecClick();
            return k.result();
        });
        QCOMPARE(ImportVer1Data(book(), dm.get()), int(mrOk));
        QVERIFY(dialogs.done());
        // The new book is registered under the typed name and made the current book.
        QVERIFY(IsRegisteredBook(userStore(), u"旧家計簿"_s));
        QCOMPARE(CurrentBookName(userStore()), u"旧家計簿"_s);
        QVERIFY(dm->folderReady());
        QVERIFY(dm->LoginAndOpen());
        Database &db = dm->bookData().MainDatabase;

        // ---- journal: date order, read order within a day ----
        struct Expected
        {
            Ver1Fixture::Line line;
            int kind;
        };
        QList<Expected> expected;
        // Expected journal order: expense lines (kind 2) first, then income (kind 1). The stable
        // sort by date keeps read order within a day, so on a shared date expense lines come
        // before income lines.
        for (const auto &l : data.deru)
            expected << Expected{l, 2};
        for (const auto &l : data.iri)
            expected << Expected{l, 1};
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Expected &a, const Expected &b) { return a.line.date < b.line.date; });
        // DATANO 0 is excluded; an empty book still holds that one row.
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s).toInt(), int(expected.size()));
        // Which code is the category depends on ORIGIN. For expense lines (ORIGIN 2) the debit
        // KARICODE is the category and the credit KASICODE the account; for other lines the two
        // swap.
        Statement rows(db, u"SELECT M.DATANO, M.RECDATE, M.KINGAKU, C.MEMO, C.BUNRUI, C.VISIBLE, A.NAME, "
                           "IFNULL(H.NAME, ''), IFNULL(S.NAME, ''), IFNULL(P.NAME, ''), M.ZEIATUKAI, M.ORIGIN, "
                           "M.STYLE, M.HINMEICODE "
                           "FROM Master M "
                           "JOIN Himoku C ON C.CODE = CASE M.ORIGIN WHEN 2 THEN M.KARICODE ELSE M.KASICODE END "
                           "JOIN Himoku A ON A.CODE = CASE M.ORIGIN WHEN 2 THEN M.KASICODE ELSE M.KARICODE END "
                           "LEFT JOIN HinmeiMast H ON H.CODE = M.HINMEICODE AND M.HINMEICODE > 0 "
                           "LEFT JOIN ShopMast S ON S.CODE = M.SHOPCODE AND M.SHOPCODE > 0 "
                           "LEFT JOIN Person P ON P.CODE = M.PERSONCODE AND M.PERSONCODE > 0 "
                           "WHERE M.DATANO > 0 ORDER BY M.DATANO"_s);
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY2(rows.next(), qPrintable(u"row %1 missing"_s.arg(i + 1)));
            const Expected &e = expected.at(i);
            // DATANO runs 1, 2, 3… in the sorted order, with no gaps.
            QCOMPARE(rows.intValue(0), qlonglong(i + 1));
            QCOMPARE(rows.textValue(1), e.line.date.toString(Qt::ISODate));
            QCOMPARE(rows.doubleValue(2), e.line.amount);
            QCOMPARE(rows.textValue(3), e.line.bunrui);
            QCOMPARE(rows.intValue(4), qlonglong(e.kind));
            QCOMPARE(rows.textValue(6), accountOf(e.line.bunrui, e.kind));
            QCOMPARE(rows.textValue(7), e.line.item);
            QCOMPARE(rows.textValue(8), e.line.shop);
            QCOMPARE(rows.textValue(9), e.line.person);
            // Expense lines are tax-exempt unless they are the tax items.
            const bool taxItem = rows.intValue(13) == 1 || rows.intValue(13) == 2;
            QCOMPARE(rows.intValue(10), qlonglong(e.kind == 2 && !taxItem ? 2 : 0));
            QCOMPARE(rows.intValue(11), qlonglong(e.kind));
            QCOMPARE(rows.intValue(12), 1LL);
        }
        // No rows beyond the expected ones.
        QVERIFY(!rows.next());
        // The old "消費税" line keeps the system item's meaning.
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM Master WHERE HINMEICODE = 2"_s).toInt(), 1);
        // The counter must equal the last DATANO so new lines are numbered after the converted
        // ones.
        QCOMPARE(scalar(db, u"SELECT MAXNO FROM AutoInc WHERE NAME = 'master.db'"_s).toInt(), int(expected.size()));

        // ---- balances of the accounts and month totals ----
        QHash<QString, double> balances;
        QHash<QString, double> months;
        for (const Expected &e : expected) {
            balances[accountOf(e.line.bunrui, e.kind)] += e.kind == 1 ? e.line.amount : -e.line.amount;
            months[e.line.date.toString(u"yyyy-MM"_s) + QString::number(e.kind)] += e.line.amount;
        }
        for (auto it = balances.cbegin(); it != balances.cend(); ++it) {
            // Accounts are the Himoku rows with BUNRUI 3; a code below 100 means the account was
            // not found.
            const int code = scalar(db, u"SELECT CODE FROM Himoku WHERE BUNRUI = 3 AND (NAME = ?)"_s, {it.key()}).toInt();
            QVERIFY2(code >= 100, qPrintable(it.key()));
            const double in = scalar(db, u"SELECT IFNULL(SUM(KINGAKU), 0) FROM Master WHERE KARICODE = ?"_s, {code}).toDouble();
            const double out = scalar(db, u"SELECT IFNULL(SUM(KINGAKU), 0) FROM Master WHERE KASICODE = ?"_s, {code}).toDouble();
            // Money into an account is on its debit side and money out on its credit side, so
            // their difference is the balance.
            QCOMPARE(in - out, it.value());
        }
        Statement totals(db, u"SELECT strftime('%Y-%m', RECDATE) || ORIGIN, SUM(KINGAKU) FROM Master "
                             "WHERE DATANO > 0 GROUP BY 1"_s);
        int monthCount = 0;
        while (totals.next()) {
            ++monthCount;
            // The -1 default makes any month/kind group the expectation lacks fail the comparison.
            QCOMPARE(totals.doubleValue(1), months.value(totals.textValue(0), -1));
        }
        // Catches expected groups that the database lacks.
        QCOMPARE(monthCount, int(months.size()));

        // ---- categories ----
        const QString longName = data.deruBunrui.at(2);
        // NAME is cut to twenty characters while MEMO keeps the full text: twelve kana/kanji plus
        // " and mor" make twenty.
        QCOMPARE(scalar(db, u"SELECT NAME FROM Himoku WHERE MEMO = ?"_s, {longName}).toString(),
                 u"とても長い名前の支出費目 and mor"_s);
        // 医療費 appears only in the journal data and 交際費 is hidden in the old data; both arrive
        // invisible.
        for (const QString &hidden : {u"医療費"_s, u"交際費"_s})
            QCOMPARE(scalar(db, u"SELECT VISIBLE FROM Himoku WHERE MEMO = ? AND BUNRUI = 2"_s, {hidden}).toInt(), 0);
        QCOMPARE(scalar(db, u"SELECT VISIBLE FROM Himoku WHERE MEMO = '食費' AND BUNRUI = 2"_s).toInt(), 1);
        QCOMPARE(scalar(db, u"SELECT POS FROM Himoku WHERE MEMO = '雑収入' AND BUNRUI = 1"_s).toInt(), 1);
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM Himoku WHERE STARTDATE <> '2023-01-05'"_s).toInt(), 0);

        // ---- items, shops, persons, diary, tax rates, budgets ----
        Statement items(db, u"SELECT C.MEMO, O.NAME, IFNULL(K.NAME, '') FROM HinmeiList L "
                            "JOIN Himoku C ON C.CODE = L.HIMOKUCODE JOIN HinmeiMast O ON O.CODE = L.OYACODE "
                            "LEFT JOIN HinmeiMast K ON K.CODE = L.KOCODE AND L.KOCODE > 0 ORDER BY L.DATANO"_s);
        // Each item row pairs the category memo with parent and child names, in DATANO order; an
        // empty child reads as ''.
        for (const QStringList &h : data.hinmei) {
            QVERIFY(items.next());
            QCOMPARE(QStringList({items.textValue(0), items.textValue(1), items.textValue(2)}), h);
        }
        QVERIFY(!items.next());
        // A shop/category pair repeated in the old data is stored once.
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM ShopList"_s).toInt(), 2); // the repeated pair once
        QCOMPARE(scalar(db, u"SELECT GROUP_CONCAT(NAME || VISIBLE, ',') FROM Person WHERE CODE > 100"_s).toString(),
                 u"父1,母1,祖母0"_s);
        QCOMPARE(scalar(db, u"SELECT GROUP_CONCAT(RECDATE || MEMO, ',') FROM Memo"_s).toString(),
                 u"2023-01-05カレー,2024-03-01鍋"_s);
        QCOMPARE(scalar(db, u"SELECT MAXNO FROM AutoInc WHERE NAME = 'memo.db'"_s).toInt(), 2);
        QCOMPARE(scalar(db, u"SELECT GROUP_CONCAT(DATANO || ':' || STARTDATE || ':' || PERCENT, ',') FROM ZeiList"_s)
                     .toString(),
                 u"1:1997-04-01:5.0,2:2014-04-01:8.0"_s);
        QCOMPARE(scalar(db, u"SELECT GROUP_CONCAT(Y.DATANO || C.MEMO || Y.KINGAKU, ',') FROM Yosan Y "
                            "JOIN Himoku C ON C.CODE = Y.HIMOKUCODE"_s)
                     .toString(),
                 u"1給料250000.0,2交際費5000.0,3食費40000.0"_s);

        // ---- the book's tax rounding, through its own store ----
        QCOMPARE(BookIniOf(book())->readInteger(u"State"_s, u"TaxCalc"_s, -1), 1);
        QCOMPARE(int(book().values->TaxCalcMode), 1);
    }

    // An early first version: items of one level only, no tax rounding set,
    // no journal yet.
    void earlyFirstVersion()
    {
        const QString oldFolder = env->path(u"ver1"_s);
        Ver1Fixture::Data data = Ver1Fixture::standardData();
        // No second item level, no rounding setting and no journal lines.
        data.withDetail = false;
        data.taxCalc.clear();
        data.deru.clear();
        data.iri.clear();
        QVERIFY(Ver1Fixture::writeFolder(oldFolder, data));
        DialogQueue dialogs;
        dialogs.input(u"旧家計簿"_s);
        dialogs.answer(mrOk, u"名称が長すぎる費目か存在します。"_s);
        dialogs.answer(mrOk, u"収入合計： 0"_s);
        queueImport(oldFolder, [](TFormHenkanKouza &k) {
            k.FormActivate();
            k.FrBtnExecClick();
            return k.result();
        });
        QCOMPARE(ImportVer1Data(book(), dm.get()), int(mrOk));
        QVERIFY(dialogs.done());
        QVERIFY(dm->LoginAndOpen());
        Database &db = dm->bookData().MainDatabase;
        // With one level only, every item row has KOCODE 0.
        QCOMPARE(scalar(db, u"SELECT GROUP_CONCAT(O.NAME || ':' || L.KOCODE, ',') FROM HinmeiList L "
                            "JOIN HinmeiMast O ON O.CODE = L.OYACODE"_s)
                     .toString(),
                 u"野菜:0,肉:0,洗剤:0,基本給:0"_s);
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM Master"_s).toInt(), 1); // row 0 only
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM Himoku WHERE STARTDATE <> '1899-12-30'"_s).toInt(), 0);
        // An absent rounding setting gives 2, the same value TaxCalcOf gives an empty string.
        QCOMPARE(BookIniOf(book())->readInteger(u"State"_s, u"TaxCalc"_s, -1), 2);
    }

    void rulesOfTheOldValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cut");
        QTest::newRow("short") << u"食費"_s << u"食費"_s;
        // Characters, not bytes: twenty kanji are a name whole, as the
        // category settings take it.
        QTest::newRow("twenty wide") << u"あいうえおかきくけこさしすせそたちつてと"_s
                                     << u"あいうえおかきくけこさしすせそたちつてと"_s;
        // Twenty-one wide characters are cut to the first twenty.
        QTest::newRow("twenty-one wide") << u"あいうえおかきくけこさしすせそたちつてとな"_s
                                         << u"あいうえおかきくけこさしすせそたちつてと"_s;
        // A character outside the basic plane is one character, never split.
        QTest::newRow("no split") << u"abcdefghijklmnopqrs\U0001F35Cx"_s << u"abcdefghijklmnopqrs\U0001F35C"_s;
    }
    void rulesOfTheOldValues()
    {
        QFETCH(QString, name);
        QFETCH(QString, cut);
        QCOMPARE(CutHimokuName(name), cut);
        // The rounding text maps to a number; an empty text counts as 切り上げ.
        QCOMPARE(THenkan::TaxCalcOf(u"四捨五入"_s), 0);
        QCOMPARE(THenkan::TaxCalcOf(u"切り捨て"_s), 1);
        QCOMPARE(THenkan::TaxCalcOf(u"切り上げ"_s), 2);
        QCOMPARE(THenkan::TaxCalcOf(QString()), 2);
    }

    // Whatever stops the import, no new book exists and the book open before
    // is open again.
    // The old tables are read by a program of their own, which キャンセル
    // ends: the dialog says so, the reader is gone and nothing is made.
    void readingEndsOnCancel()
    {
        const QString oldFolder = env->path(u"ver1"_s);
        QVERIFY(Ver1Fixture::writeFolder(oldFolder, Ver1Fixture::standardData()));
        // A reader that never finishes, as the library did on some tables.
        const QString pidFile = env->path(u"reader.pid"_s);
        const QString reader = env->path(u"reader.sh"_s);
        // The id is written aside and moved in, so the file is never seen
        // before it holds the id.
        const QByteArray pidPath = QFile::encodeName(pidFile);
        // The script writes its own process id to a .part file and renames it into place, so a
        // reader of the file never sees a partial id. exec then makes the sleeping process keep
        // that id.
        QVERIFY(TestEnv::writeFile(reader, "#!/bin/sh\necho $$ > '" + pidPath + ".part' && mv '" + pidPath + ".part' '"
                                               + pidPath + "'\nexec sleep 600\n"));
        QVERIFY(QFile::setPermissions(reader, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The environment variable makes the import start the script instead of the real reader;
        // the scope guard restores the old value on every exit.
        const QByteArray realReader = qgetenv("POMU_VER1TABLE_READER");
        qputenv("POMU_VER1TABLE_READER", QFile::encodeName(reader));
        const auto restore = qScopeGuard([&] { qputenv("POMU_VER1TABLE_READER", realReader); });

        DialogQueue dialogs;
        dialogs.input(u"旧家計簿"_s);
        dialogs.answer(mrOk, u"変換を中止しました。"_s);
        // The first form is pointed at the old folder and moved on with Next.
        ModalForms::push([oldFolder](QDialog &d) {
            auto &f = dynamic_cast<TFormOldDataInport &>(d);
            f.LbEditOther->setText(oldFolder);
            f.FrBtnNextClick();
            return f.result();
        });
        QString shownWhileReading;
        // The conversion form is shown before Exec so its buttons and label are live.
        ModalForms::push([&](QDialog &d) {
            auto &h = dynamic_cast<TFormHenkan &>(d);
            h.show();
            // The user presses キャンセル once the reader is running.
            QTimer poll;
            // The cancel click waits until the button is enabled and the pid file exists, i.e. the
            // reader is running. The label text is captured just before the click.
            QObject::connect(&poll, &QTimer::timeout, &h, [&] {
                if (!h.FrBtnCancel->isEnabled() || !QFile::exists(pidFile))
                    return;
                poll.stop();
                shownWhileReading = h.BvLbName->text();
                QTest::mouseClick(h.FrBtnCancel, Qt::LeftButton);
            });
            // The timer fires inside the event processing that FrBtnExecClick runs, since the poll
            // is started before it.
            poll.start(5);
            h.FrBtnExecClick();
            return h.result();
        });
        QCOMPARE(ImportVer1Data(book(), dm.get()), int(mrNo));
        QVERIFY(dialogs.done());
        QCOMPARE(shownWhileReading, u" 支出分類名.db  を読み込み中です。"_s);
        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        const QString readerPid = QString::fromLatin1(pid.readAll().trimmed());
        QVERIFY(!readerPid.isEmpty());
        // The process's /proc entry is gone, so cancelling ended the reader.
        QVERIFY2(!QFileInfo::exists(u"/proc/"_s + readerPid), "the reader still runs");
        // Neither a book folder nor a registration is left behind.
        QVERIFY(!QFileInfo::exists(place() + u"/旧家計簿"_s));
        QVERIFY(!IsRegisteredBook(userStore(), u"旧家計簿"_s));
    }

    // A book already in the new book's folder: refused, it stays as it was;
    // accepted, it is kept whole beside the new one, and comes back in its
    // place when the conversion fails after the folder was made anew.
    void bookInTheWay_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("templateMissing");
        QTest::newRow("refused") << int(mrNo) << false;
        QTest::newRow("kept beside") << int(mrYes) << false;
        QTest::newRow("failure puts it back") << int(mrYes) << true;
    }
    void bookInTheWay()
    {
        QFETCH(int, answer);
        QFETCH(bool, templateMissing);
        const QString oldFolder = env->path(u"ver1"_s);
        QVERIFY(Ver1Fixture::writeFolder(oldFolder, Ver1Fixture::standardData()));
        // A book already exists where the conversion would put its folder; the marker file shows
        // which copy ends up where.
        const QString target = makeBook(u"旧家計簿"_s, false);
        QVERIFY(TestEnv::writeFile(target + u"/MemoRandum.txt"_s, "mine"));

        const QByteArray templateFile = qgetenv("POMU_TEMPLATE");
        // Pointing the template setting at a missing file makes the conversion fail after the
        // folder was made anew.
        if (templateMissing)
            qputenv("POMU_TEMPLATE", env->path(u"missing.pbk"_s).toLocal8Bit());
        int result = 0;
        {
            DialogQueue dialogs;
            dialogs.input(u"旧家計簿"_s);
            // The answer to the "data already exists" prompt decides whether the conversion goes
            // on.
            dialogs.answer(answer, u"すでにデータが存在します。"_s);
            if (templateMissing) {
                // The template restore offers to try again; the user gives up.
                dialogs.answer(mrCancel, u"ディスク、もしくは、指定されたファイルが違います！"_s);
                dialogs.answer(mrOk, u"変換に失敗しました。"_s);
            } else if (answer == mrYes) {
                dialogs.answer(mrOk, u"収入合計："_s);
            }
            queueImport(oldFolder, [](TFormHenkanKouza &k) {
                k.FrBtnExecClick();
                return k.result();
            });
            result = ImportVer1Data(book(), dm.get());
            // The template setting is restored before any check, so a failing check cannot leave
            // it changed.
            qputenv("POMU_TEMPLATE", templateFile);
            QString why;
            QVERIFY2(dialogs.done(&why), qPrintable(why));
        }
        const QStringList siblings =
            QDir(place()).entryList({u"旧家計簿*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
        if (answer == mrYes && !templateMissing) {
            QCOMPARE(result, int(mrOk));
            QCOMPARE(siblings.size(), 2);
            // The aside copy is the second entry because the plain book name sorts before any
            // longer name that starts with it.
            const QString aside = place() + u"/"_s + siblings.at(1);
            QVERIFY(QFile::exists(aside + u"/MemoRandum.txt"_s));
            // The new book at the target has no marker; the marker moved aside with the old book.
            QVERIFY(!QFile::exists(target + u"/MemoRandum.txt"_s));
            QVERIFY(IsRegisteredBook(userStore(), u"旧家計簿"_s));
        } else {
            QCOMPARE(result, int(mrNo));
            QCOMPARE(siblings, QStringList{u"旧家計簿"_s});
            QVERIFY(QFile::exists(target + u"/MemoRandum.txt"_s));
            // On refusal or failure the old book's database is back in place, unregistered and not
            // opened.
            QVERIFY(QFile::exists(target + u"/PomuZenitData.db"_s));
            QVERIFY(!IsRegisteredBook(userStore(), u"旧家計簿"_s));
            QVERIFY(!dm->bookData().DataOpen);
        }
    }
};

// Runs the test class as a QApplication-based executable.
QTEST_MAIN(TestVer1Conversion)
#include "tst_ver1conversion.moc"
