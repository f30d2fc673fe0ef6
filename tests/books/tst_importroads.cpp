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
#include "engine/BookFolders.h"
#include "engine/DatMod.h"
#include "engine/Vocabulary.h"
#include "imexport/FormImExport.h"
#include "imexport/FormImport.h"
#include "imexport/FormOldDataInport.h"
#include "imexport/ImportRun.h"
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

    void pageButtonOpensTheDialog()
    {
        QWidget window;
        auto *page = new TFrameDataKanri(StandalonePageContext(dm->Book()), &window);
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

        TFrameDataKanri page(StandalonePageContext(dm->Book()));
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
        QVERIFY(dm->DataOpen);
        QCOMPARE(dm->BookName, u"家計簿1"_s);
        QCOMPARE(dm->DataFolder, before);
    }
};

QTEST_MAIN(TestImportRoads)
#include "tst_importroads.moc"
