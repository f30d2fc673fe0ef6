#include <QtTest>

#include "../imexport/ImportFixture.h"
#include "BookFixture.h"
#include "DialogQueue.h"
#include "PageContextFixture.h"
#include "books/FormLockDate.h"
#include "books/FrameDataKanri.h"
#include "controls/ColorBtn.h"
#include "controls/FrameBtn.h"
#include "dialogs/ModalForm.h"
#include "engine/DatMod.h"
#include "engine/Vocabulary.h"
#include "imexport/FormImExport.h"
#include "imexport/ImportRun.h"
#include "platform/system/ShiftJis.h"

using namespace Qt::StringLiterals;
using ImportFixture::twoCategoryMap;

// The import as the management page reaches it: its button opens the import
// and export dialog, and the lock date set there holds for an import (the
// locked lines of a file are listed as refused and not written).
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
            TFormLockDate lock;
            QTest::mouseClick(lock.CBLockDate, Qt::LeftButton);
            lock.DTPLockDate->setDate(QDate(2010, 12, 31));
            QTest::mouseClick(lock.ShapeBtnOK, Qt::LeftButton);
        }
        QCOMPARE(CurLockDate, QDate(2010, 12, 31));
        QString text;
        for (const QString &date : {u"2010/12/30"_s, u"2010/12/31"_s, u"2011/01/01"_s})
            text += own ? u"1,0,0,1,"_s + date + u",\"食費\",\"現金\",500,1,1,\"\",\"\",\"\",,1,1,2,False\r\n"_s
                        : date + u",食費,現金,500\r\n"_s;
        TImportRun run(db());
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

    void pageButtonOpensTheDialog()
    {
        QWidget window;
        auto *page = new TFrameDataKanri(StandalonePageContext(), &window);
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
};

QTEST_MAIN(TestImportRoads)
#include "tst_importroads.moc"
