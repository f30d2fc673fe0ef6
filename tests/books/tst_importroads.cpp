#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include "../imexport/ImportFixture.h"
#include "../imexport/Ver1Fixture.h"
#include "BookFixture.h"
#include "DialogQueue.h"
#include "PageContextFixture.h"
#include "TestEnv.h"
#include "books/FormLockDate.h"
#include "books/FrameDataKanri.h"
#include "controls/ColorBtn.h"
#include "controls/FrameBtn.h"
#include "dialogs/ModalForm.h"
#include "session/BookFolders.h"
#include "session/DatMod.h"
#include "session/DatModLock.h"
#include "engine/HimokuCache.h"
#include "engine/MasterTotals.h"
#include "engine/Vocabulary.h"
#include "imexport/FormImExport.h"
#include "imexport/FormImport.h"
#include "imexport/FormOldDataInport.h"
#include "imexport/ImportReviewPage.h"
#include "imexport/ImportRun.h"
#include "platform/db/JournalRuleNames.h"
#include "platform/system/ShiftJis.h"

using namespace Qt::StringLiterals;
using ImportFixture::twoCategoryMap;
using Ver1Fixture::queueImport;

// The imports as the management page reaches them: its button opens the
// import and export dialog, the lock date set there holds for an import (the
// locked lines of a file are listed as refused and not written), and a first
// version's data read in from there fails without leaving a book behind (a
// damaged old folder, a cancelled name or mapping), the book open before open
// again.
class TestImportRoads : public QObject, private ImportFixture::ImportPlace
{
    Q_OBJECT

    QList<QVariantList> masterRows(const QString &columns) { return ImportFixture::masterRows(db(), columns); }

private slots:
    void init() { QVERIFY(openBook()); }
    void cleanup() { closePlace(); }

    void lockedLinesAreNotImported_data()
    {
        QTest::addColumn<bool>("own");
        QTest::newRow("own format") << true;
        QTest::newRow("statement") << false;
    }
    void lockedLinesAreNotImported()
    {
        QFETCH(bool, own);
        {
            // As the user sets it: the lock-date dialog of the management page.
            TFormLockDate lock(book());
            QTest::mouseClick(lock.CBLockDate, Qt::LeftButton);
            lock.DTPLockDate->setDate(QDate(2010, 12, 31));
            QTest::mouseClick(lock.ShapeBtnOK, Qt::LeftButton);
        }
        QCOMPARE(book().values->CurLockDate, QDate(2010, 12, 31));
        QString text;
        for (const QString &date : {u"2010/12/30"_s, u"2010/12/31"_s, u"2011/01/01"_s})
            text += own ? u"1,0,0,1,"_s + date + u",\"食費\",\"現金\",500,1,1,\"\",\"\",\"\",,1,1,2,False\r\n"_s
                        : date + u",食費,現金,500\r\n"_s;
        TImportRun run(book(), db());
        QVERIFY(run.LoadFile(file(own ? u"l.pep"_s : u"l.csv"_s,
                                  toShiftJis((own ? u"RuzuVizuraStlye_1\r\n"_s : QString()) + text))));
        if (own) {
            QVERIFY(run.PrepareOwnFormat());
        } else {
            twoCategoryMap(run, 4);
        }
        run.ReadRows();
        QStringList listed;
        for (const auto &p : run.ReadingList)
            listed << p.text;
        const int first = own ? 2 : 1;
        QCOMPARE(listed, (QStringList{u"%1行目　エラー！！ ロックされた日付のデータは入力できません。"_s.arg(first),
                                      u"%1行目　エラー！！ ロックされた日付のデータは入力できません。"_s.arg(first + 1),
                                      u"ロックされた日付（2010/12/31）以前のデータ 2 行は読み込みません。"_s}));
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"2行　読み飛ばします。"_s);
        if (!own) {
            run.ValidateRows();
            QVERIFY(run.ConvertRows());
        }
        QCOMPARE(run.SaveRows(), 1);
        QVERIFY(dialogs.done());
        QCOMPARE(masterRows(u"RECDATE"_s), (QList<QVariantList>{{u"2011-01-01"_s}}));
    }

    // A line of the program's own file with neither category nor account
    // (as a book of an earlier version could hold and export): the book
    // refuses it, the import says why in Japanese and writes nothing.
    // A line of the own format that names neither side (an earlier
    // version's book could export one) is listed with its line among those
    // left out; the others are written.
    void ownLineWithoutCodesIsLeftOutWithItsLine()
    {
        const QString text = u"RuzuVizuraStlye_1\r\n"
                             "1,0,0,1,2014/01/05,\"食費\",\"現金\",500,1,1,\"\",\"\",\"\",False,1,1,2,False\r\n"
                             "2,0,0,1,2014/01/06,\"\",\"\",700,1,1,\"\",\"\",\"\",False,1,1,2,False\r\n"_s;
        TFormImport form(book(), db(), file(u"o.pep"_s, text.toUtf8()), true);
        QVERIFY(form.Prepare());
        QStringList problems;
        for (const auto &p : form.Import.ReadingList)
            problems << p.text;
        QCOMPARE(problems, QStringList{u"3行目　エラー！！ 借方費目、貸方費目とも空欄です。"_s});
        const int before = masterRows(u"DATANO"_s).size();
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"1行　読み飛ばします。"_s);
        dialogs.answer(mrOk, u"1 行のデータをインポートしました。"_s);
        form.BtnSaveClick();
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        QCOMPARE(masterRows(u"DATANO"_s).size(), before + 1);
        QCOMPARE(masterRows(u"KINGAKU"_s).constLast(), QVariantList{500.0});
    }

    // The program's own file read in after lines another program numbered
    // near the top of what the program numbers: its lines take the numbers
    // that are left, every reader sees them and the kept totals agree; lines
    // that would pass the top are not written at all, and the save says so
    // in Japanese with what to do, also after a line an earlier version let
    // in at the engine's very top (which once failed every import with the
    // engine's English).
    void importNumbersNeverWrap_data()
    {
        QTest::addColumn<QString>("highest");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("said"); // empty: written
        QTest::newRow("up to the top") << u"2147483645"_s << 2 << QString();
        QTest::newRow("past the top") << u"2147483646"_s << 3
                                      << u"明細の番号（DATANO）は、3 件分を付けると、このプログラムで扱える上限の "
                                         "2147483647 を超えます。"_s;
        QTest::newRow("an earlier version's line at the engine's top")
            << u"9223372036854775807"_s << 1
            << u"明細の番号（DATANO）が、このプログラムで扱える上限の 2147483647 に達しています。"_s;
    }
    void importNumbersNeverWrap()
    {
        QFETCH(QString, highest);
        QFETCH(int, lines);
        QFETCH(QString, said);
        // Written by another program, or (beyond the top) by an earlier
        // version that had no rule on numbers.
        if (highest.size() > 10)
            for (const QString &rule : JournalRuleNames::triggers())
                db().exec(u"DROP TRIGGER "_s + rule);
        {
            Database other;
            other.open(db().path());
            other.exec(u"INSERT INTO Master (DATANO, RECDATE, KINGAKU, KARICODE, KASICODE) "
                       "VALUES (%1, '2014-01-04', 5000, 107, 100)"_s.arg(highest));
        }
        QString text = u"RuzuVizuraStlye_1\r\n"_s;
        for (int i = 1; i <= lines; ++i)
            text +=
                u"%1,0,0,1,2014/01/05,\"食費\",\"現金\",%2,1,1,\"\",\"新しい店\",\"\",False,1,1,2,False\r\n"_s.arg(i)
                    .arg(i * 1000);
        const QStringList before = ImportFixture::snapshot(db());
        TFormImport form(book(), db(), file(u"n.pep"_s, text.toUtf8()), true);
        QVERIFY(form.Prepare());
        form.show();
        DialogQueue dialogs;
        dialogs.answer(mrOk,
                       said.isEmpty()
                           ? u"%1 行のデータをインポートしました。"_s.arg(lines)
                           : u"インポートしたデータは保存されていません。\rデータ番号を取得できません。\r"_s + said);
        QTest::mouseClick(form.Review->BtnSave, Qt::LeftButton);
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        if (!said.isEmpty()) {
            QVERIFY(dialogs.shownTexts().constLast().contains(u"データ管理の「データを一括修正」の「SQL」で"_s));
            QCOMPARE(ImportFixture::snapshot(db()), before);
            return;
        }
        QCOMPARE(db().scalar(u"SELECT group_concat(DATANO) FROM Master WHERE DATANO > 0"_s).toString(),
                 u"2147483645,2147483646,2147483647"_s);
        QCOMPARE(db().scalar(u"SELECT SUM(KINGAKU) FROM Master WHERE DATANO > 0"_s).toInt(), 8000);
        QCOMPARE(MasterTotals::CountDifferences(db()), 0);
    }

    // A line of the program's own file that the book's rules would refuse
    // (one category on both sides, as no journal page takes; slip numbers
    // beyond what the pages read) is listed with its line and the reason
    // among those left out, and the others are written, rather than the
    // whole save failing.
    void ownLinesOutsideTheRulesAreLeftOut_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("listed");
        QTest::newRow("one category on both sides")
            << u"2,0,0,1,2014/01/06,\"食費\",\"食費\",700,1,1,\"\",\"\",\"\",False,1,1,2,False"_s
            << u"3行目　エラー！！ 借方費目と貸方費目が同じです。"_s;
        QTest::newRow("a slip line past what the pages read")
            << u"2,0,0,40000,2014/01/06,\"食費\",\"現金\",700,1,1,\"\",\"\",\"\",False,1,1,2,False"_s
            << u"3行目　エラー！！ 行番号 40000 は 0 から 32767 までにしてください。"_s;
        QTest::newRow("a negative slip month")
            << u"2,0,-1,1,2014/01/06,\"食費\",\"現金\",700,1,1,\"\",\"\",\"\",False,1,1,2,False"_s
            << u"3行目　エラー！！ 参照番号 -1 は 0 から 2147483647 までにしてください。"_s;
    }
    void ownLinesOutsideTheRulesAreLeftOut()
    {
        QFETCH(QString, line);
        QFETCH(QString, listed);
        const QString text = u"RuzuVizuraStlye_1\r\n"
                             "1,0,0,1,2014/01/05,\"食費\",\"現金\",500,1,1,\"\",\"\",\"\",False,1,1,2,False\r\n"_s +
                             line + u"\r\n"_s;
        TFormImport form(book(), db(), file(u"r.pep"_s, text.toUtf8()), true);
        QVERIFY(form.Prepare());
        QStringList problems;
        for (const auto &p : form.Import.ReadingList)
            problems << p.text;
        QCOMPARE(problems, QStringList{listed});
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"1行　読み飛ばします。"_s);
        dialogs.answer(mrOk, u"1 行のデータをインポートしました。"_s);
        form.show();
        QTest::mouseClick(form.Review->BtnSave, Qt::LeftButton);
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        QCOMPARE(masterRows(u"KINGAKU"_s), QList<QVariantList>{QVariantList{500.0}});
    }

    // Names read from a file keep the book's rule for their kind, counted
    // in characters as the settings count them: an item, shop or person name
    // longer than its kind's is cut to it and said with the whole name; a
    // category name longer than 20 characters is the category the settings
    // made under the cut name, or the one an earlier version cut by bytes
    // and keeps whole in its memo, and nothing is asked. Read again, the
    // same file makes no second row of any of them.
    void namesFromAFileKeepTheBookRule()
    {
        const QString utilities = u"水道光熱費電気代ガス代水道代灯油代下水道"_s;   // 20, as the settings made it
        const QString earlier = u"あいうえおかきくけこさしすせそたちつてとなに"_s; // 22, cut by bytes before
        db().exec(
            u"INSERT INTO Himoku (CODE, POS, NAME, BUNRUI, VISIBLE, SYSTEM) VALUES (600, 50, '%1', 2, 1, 0)"_s.arg(
                utilities));
        db().exec(u"INSERT INTO Himoku (CODE, POS, NAME, MEMO, BUNRUI, VISIBLE, SYSTEM) "
                  "VALUES (601, 50, 'あいうえおかきくけこ', '%1', 2, 1, 0)"_s.arg(earlier));
        LoadHimokuCaches(*book().caches, db(), book().values->TokubetuShowFlag);
        const QString item = QString(45, u'品');
        const QString shop = u"スーパーマーケット"_s + QString(32, u'店'); // 41
        const QString person = QString(22, u'人');
        const QString text =
            u"RuzuVizuraStlye_1\r\n"
            "1,0,0,1,2014/01/05,\"%1料金\",\"現金\",500,1,1,\"%3\",\"%4\",\"%5\",False,1,1,2,False\r\n"
            "2,0,0,1,2014/01/06,\"%2\",\"現金\",700,1,1,\"%3\",\"%4\",\"%5\",False,1,1,2,False\r\n"_s.arg(
                utilities, earlier, item, shop, person);
        const QString path = file(u"names.pep"_s, text.toUtf8());
        const auto rows = [this] {
            return db()
                .scalar(u"SELECT (SELECT COUNT(*) FROM Himoku) || '/' || (SELECT COUNT(*) FROM HinmeiMast) || '/' "
                        "|| (SELECT COUNT(*) FROM ShopMast) || '/' || (SELECT COUNT(*) FROM Person)"_s)
                .toString();
        };
        const QString before = rows();
        for (int run = 0; run < 2; ++run) {
            TFormImport form(book(), db(), path, true);
            QVERIFY(form.Prepare());
            form.show();
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"2 行のデータをインポートしました。"_s);
            dialogs.answer(mrOk, u"長すぎる名前があったため、次のように短くして登録しました。"_s);
            QTest::mouseClick(form.Review->BtnSave, Qt::LeftButton);
            QString why;
            QVERIFY2(dialogs.done(&why), qPrintable(why));
            const QString told = dialogs.shownTexts().constLast();
            for (const QString &cut :
                 {u"品名「%1」→「%2」"_s.arg(item, item.left(40)), u"店名「%1」→「%2」"_s.arg(shop, shop.left(40)),
                  u"使用者名「%1」→「%2」"_s.arg(person, person.left(20))})
                QVERIFY2(told.contains(cut), qPrintable(told));
        }
        QCOMPARE(rows(), u"%1/%2/%3/%4"_s.arg(before.section(u'/', 0, 0))
                             .arg(before.section(u'/', 1, 1).toInt() + 1)
                             .arg(before.section(u'/', 2, 2).toInt() + 1)
                             .arg(before.section(u'/', 3, 3).toInt() + 1));
        QCOMPARE(masterRows(u"KARICODE"_s), (QList<QVariantList>{{600}, {601}, {600}, {601}}));
        Statement names(db(), u"SELECT DISTINCT H.NAME, S.NAME, P.NAME FROM Master M JOIN HinmeiMast H ON H.CODE = "
                              "M.HINMEICODE JOIN ShopMast S ON S.CODE = M.SHOPCODE JOIN Person P ON P.CODE = "
                              "M.PERSONCODE WHERE M.DATANO > 0"_s);
        QVERIFY(names.next());
        QCOMPARE((QStringList{names.textValue(0), names.textValue(1), names.textValue(2)}),
                 (QStringList{item.left(40), shop.left(40), person.left(20)}));
        QVERIFY(!names.next());
    }

    void pageButtonOpensTheDialog()
    {
        QWidget window;
        auto *page = new TFrameDataKanri(StandalonePageContext(dm->Book()), *dm, &window);
        page->ApplicationEvents1Idle();
        QVERIFY(page->FrBtnImExport->isEnabled());
        bool shown = false;
        bool quitWhenLastClosed = true;
        ModalForms::push([&](QDialog &d) {
            shown = dynamic_cast<TFormImExport *>(&d) != nullptr;
            // With the main window hidden, closing a choice dialog of the
            // import must not end the program.
            quitWhenLastClosed = QGuiApplication::quitOnLastWindowClosed();
            return int(mrCancel);
        });
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
        page->FrBtnImExport->click();
        QVERIFY(shown);
        QVERIFY(!quitWhenLastClosed);
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    }

    // The first version's data read in from the management page: the book
    // open before is left as a log-out leaves it, its lock saying closed with
    // the clean close's mark, so that its next opening is no opening after a
    // crash; the converted book is the one open now.
    void conversionClosesTheFormerBookCleanly()
    {
        const QString former = dm->dataFolder();
        const QString oldFolder = env->path(u"ver1"_s);
        QVERIFY(Ver1Fixture::writeFolder(oldFolder, Ver1Fixture::standardData()));
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        DialogQueue dialogs;
        dialogs.input(u"旧家計簿"_s);
        dialogs.answer(mrOk, u"名称が長すぎる費目か存在します。"_s);
        dialogs.answer(mrOk, u"収入合計："_s);
        queueImport(oldFolder, [](TFormHenkanKouza &k) {
            k.FormActivate();
            k.FrBtnExecClick();
            return k.result();
        });
        QTest::mouseClick(page.FrBtnOldImport, Qt::LeftButton);
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        QCOMPARE(dm->bookName(), u"旧家計簿"_s);
        QVERIFY(dm->bookData().DataOpen);
        QFile lock(former + u"/"_s + TDatModLock::fileName());
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readAll(), TDatModLock::closedMark(former + u"/PomuZenitData.db"_s));
    }

    void failedImportLeavesNoBook_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << u"remove 店名.db"_s << u"店名.db がありません。"_s;
        QTest::newRow("truncated table") << u"truncate 支出データ.db"_s << u"支出データ.db が壊れているため読み込めません。"_s;
        QTest::newRow("wrong header") << u"header 品名.db"_s << u"品名.db が壊れているため読み込めません。"_s;
        QTest::newRow("missing field") << u"field 支出データ.db"_s << u"支出データ.db に項目「金額」がありません。"_s;
        // Headers the Paradox library once followed for ever (the key bytes,
        // a block linked to itself) or read past (sizes and counts that do not
        // fit the file): each is refused by name before the library sees it.
        const QString locked = u" はパスワードで保護されているか壊れているため読み込めません。"_s;
        const QString broken = u" が壊れているため読み込めません。"_s;
        QTest::newRow("key byte 40") << u"bytes 支出データ.db 40 00"_s << u"支出データ.db"_s + locked;
        QTest::newRow("second key") << u"bytes 収入データ.db 92 01"_s << u"収入データ.db"_s + locked;
        QTest::newRow("block linked to itself") << u"block 品名.db 0 0100"_s << u"品名.db"_s + broken;
        QTest::newRow("records of a block") << u"block 支出予算.db 4 ff7f"_s << u"支出予算.db"_s + broken;
        QTest::newRow("blocks beyond the file") << u"bytes 店名.db 12 ffff"_s << u"店名.db"_s + broken;
        QTest::newRow("first block beyond") << u"bytes 収入予算.db 14 0900"_s << u"収入予算.db"_s + broken;
        QTest::newRow("records beyond the blocks") << u"bytes 消費税率.db 6 ffffff00"_s << u"消費税率.db"_s + broken;
        QTest::newRow("record size") << u"bytes 購入者.db 0 0100"_s << u"購入者.db"_s + broken;
        QTest::newRow("field count") << u"bytes 献立.db 33 ff00"_s << u"献立.db"_s + broken;
        QTest::newRow("field type") << u"bytes 支出分類名.db 120 07"_s << u"支出分類名.db"_s + broken;
        QTest::newRow("header beyond the file") << u"bytes 収入分類名.db 2 ffff"_s << u"収入分類名.db"_s + broken;
        QTest::newRow("name cancelled") << u"cancel name"_s << QString();
        QTest::newRow("mapping cancelled") << u"cancel mapping"_s << QString();
    }
    void failedImportLeavesNoBook()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        const QString before = makeBook(u"家計簿1"_s);
        QString folder = before;
        QVERIFY(dm->OpenBook(u"家計簿1"_s, folder));

        const QString oldFolder = env->path(u"ver1"_s);
        QVERIFY(Ver1Fixture::writeFolder(oldFolder, Ver1Fixture::standardData()));
        const QString file = QDir(oldFolder).filePath(damage.section(u' ', 1, 1));
        if (damage.startsWith(u"remove"_s)) {
            QVERIFY(QFile::remove(file));
        } else if (damage.startsWith(u"truncate"_s)) {
            QVERIFY(QFile::resize(file, QFileInfo(file).size() - 100));
        } else if (damage.startsWith(u"header"_s)) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.write(QByteArray(64, '\xff'));
        } else if (damage.startsWith(u"bytes"_s) || damage.startsWith(u"block"_s)) {
            // "bytes FILE OFFSET HEX" writes at OFFSET of the file, "block ..."
            // at OFFSET of the first data block (after the header).
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const QByteArray head = f.read(4);
            QCOMPARE(head.size(), 4);
            const int headerSize = quint8(head.at(2)) | quint8(head.at(3)) << 8;
            const int offset = damage.section(u' ', 2, 2).toInt() + (damage.startsWith(u"block"_s) ? headerSize : 0);
            QVERIFY(f.seek(offset));
            f.write(QByteArray::fromHex(damage.section(u' ', 3, 3).toLatin1()));
        } else if (damage.startsWith(u"field"_s)) {
            QVERIFY(Ver1Fixture::writeTable(
                oldFolder, {u"支出データ.db"_s, {{u"分類名"_s, 'A', 40}, {u"日付"_s, 'D'}}, {{u"食費"_s, QDate(2023, 1, 1)}}}));
        }

        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        DialogQueue dialogs;
        if (damage == u"cancel name"_s) {
            ModalForms::push([oldFolder](QDialog &d) {
                auto &f = dynamic_cast<TFormOldDataInport &>(d);
                f.LbEditOther->setText(oldFolder);
                f.FrBtnNextClick();
                return f.result();
            });
            dialogs.cancelInput();
        } else if (damage == u"remove 店名.db"_s) {
            ModalForms::push([oldFolder](QDialog &d) {
                auto &f = dynamic_cast<TFormOldDataInport &>(d);
                f.LbEditOther->setText(oldFolder);
                f.FrBtnNextClick(); // refused: the dialog stays
                return f.result() == mrOk ? int(mrOk) : int(mrCancel);
            });
            dialogs.answer(mrOk, message);
        } else {
            dialogs.input(u"旧家計簿"_s);
            if (!message.isEmpty())
                dialogs.answer(mrOk, message);
            queueImport(oldFolder, [](TFormHenkanKouza &k) { return int(mrCancel); });
        }
        page.FrBtnOldImportClick();
        if (!message.isEmpty() && damage != u"remove 店名.db"_s)
            ModalForms::clear(); // the mapping answer: a damaged table stops before it
        QVERIFY(dialogs.done());

        QVERIFY(!QFileInfo::exists(place() + u"/旧家計簿"_s));
        QVERIFY(!IsRegisteredBook(userStore(), u"旧家計簿"_s));
        QCOMPARE(CurrentBookName(userStore()), u"家計簿1"_s);
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(dm->bookName(), u"家計簿1"_s);
        QCOMPARE(dm->dataFolder(), before);
    }
};

QTEST_MAIN(TestImportRoads)
#include "tst_importroads.moc"
