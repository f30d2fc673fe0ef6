#include <QRadioButton>
#include <QtTest>

#include "DialogQueue.h"
#include "JournalLine.h"
#include "JournalPageDriver.h"
#include "books/FrameDataKanri.h"
#include "controls/ColorPageControl.h"
#include "controls/FrameBtn.h"
#include "dialogs/FormInputNewName.h"
#include "shelf/FormNewData.h"
#include "shelf/FormSelectData.h"
#include "dialogs/ModalForm.h"
#include "session/BookFolders.h"

using namespace Qt::StringLiterals;

// The budget marks on the page tabs belong to the book that is open: a book
// whose expenses run well over its watched budget shows them, and a book
// made or opened from the management page shows its own, not the marks of
// the book before; after a log-out, with no book open, the tabs show none.
class TestTabMarks : public QObject, private JournalPageDriver
{
    Q_OBJECT

    TFrameDataKanri *kanri = nullptr;

    // The marks of every tab but the shown one (which has its own picture).
    QList<int> marks() const
    {
        QList<int> out;
        for (TPageNo p : {TPageNo::Iri, TPageNo::Deru, TPageNo::Yosan, TPageNo::Tutyo, TPageNo::Syukei})
            out << window->tabImageIndex(p);
        return out;
    }

private slots:
    void init()
    {
        makeBook();
        // 食費 watched, its budget this month 1,000, and 50,000 spent on the
        // first of the month: far over the pace whatever day it is.
        {
            Database db;
            db.open(folder + u"/PomuZenitData.db"_s);
            const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
            db.exec(u"UPDATE Himoku SET YOSANWARN = 1 WHERE CODE = 107"_s);
            Statement st(db, u"INSERT INTO Yosan (DATANO, RECDATE, HIMOKUCODE, KINGAKU, BUNRUI) "
                             "VALUES (1, ?, 107, 1000, 2)"_s);
            st.bind(1, first);
            st.exec();
            InsertJournalLine(db, {.dataNo = 501, .lineNo = 0, .date = first.toString(Qt::ISODate), .amount = 50000,
                                   .debit = 107, .credit = 100});
            db.exec(u"UPDATE AutoInc SET MAXNO = 501 WHERE NAME = 'master.db'"_s);
        }
        // Started, the book shows its marks; each test goes on from 管理.
        QVERIFY(start());
        QTRY_COMPARE(window->tabImageIndex(TPageNo::Iri), 3);
        QVERIFY(window->SelectPage(TPageNo::Kanri));
        kanri = qobject_cast<TFrameDataKanri *>(window->frameOf(TPageNo::Kanri));
        QVERIFY(kanri);
    }
    void cleanup() { dropWorld(); }

    void marksFollowTheOpenBook()
    {
        DialogQueue dialogs;
        ModalForms::push([](QDialog &d) {
            auto &w = dynamic_cast<TFormNewData &>(d);
            w.show();
            QTest::mouseClick(w.FrBtnCopy, Qt::LeftButton);
            auto *settingsOnly = qobject_cast<QRadioButton *>(w.CopyItems->button(TFormNewData::CopySettingsOnly));
            QTest::mouseClick(settingsOnly, Qt::LeftButton, {}, QPoint(8, settingsOnly->height() / 2));
            if (!settingsOnly->isChecked())
                return int(mrCancel);
            QTest::mouseClick(w.ShpCopyExec, Qt::LeftButton);
            return w.result();
        });
        ModalForms::push([](QDialog &d) {
            auto &f = dynamic_cast<TFormInputNewName &>(d);
            f.EditKakeiboName->setText(u"設定の写し"_s);
            return int(mrOk);
        });
        QTest::mouseClick(kanri->FrBtnCreateNew, Qt::LeftButton);
        QTRY_COMPARE(dm->bookName(), u"設定の写し"_s);
        QVERIFY(dm->bookData().DataOpen);
        QCOMPARE(dm->bookData().MainDatabase.scalar(u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s).toInt(), 0);
        QCOMPARE(ModalForms::pending(), 0);
        QVERIFY(dialogs.done());
        QCOMPARE(marks(), QList<int>(5, 0));
        // So it stays over the pages of the new book, the expense page's included.
        QVERIFY(window->SelectPage(TPageNo::Deru));
        QVERIFY(window->SelectPage(TPageNo::Nikki));
        QCOMPARE(marks(), QList<int>(5, 0));

        // The first book opened again with 他の家計簿データを開く: its own marks
        // come back with its expense page's figures.
        QVERIFY(window->SelectPage(TPageNo::Kanri));
        ModalForms::push([this](QDialog &d) {
            auto &c = dynamic_cast<TFormSelectData &>(d);
            c.SelectBook(int(BookNames(book().reg).indexOf(u"家計簿"_s)));
            c.show();
            QTest::mouseClick(c.ShpSimpleOpen, Qt::LeftButton);
            return c.result();
        });
        QTest::mouseClick(kanri->FrBtnOtherOpen, Qt::LeftButton);
        QTRY_COMPARE(dm->bookName(), u"家計簿"_s);
        QCOMPARE(ModalForms::pending(), 0);
        QVERIFY(window->SelectPage(TPageNo::Deru));
        QTRY_COMPARE(window->tabImageIndex(TPageNo::Iri), 3);
        QVERIFY(dialogs.done());
    }

    // ログアウト leaves the tabs up without a book: they show no budget's
    // marks, not those of the book closed; logged in again, its own come
    // back with its expense page's figures.
    void logOutTakesTheMarks()
    {
        DialogQueue dialogs;
        QTest::mouseClick(kanri->FrBtnLogOut, Qt::LeftButton);
        QTRY_VERIFY(!dm->bookData().DataOpen);
        QVERIFY(window->MainPageControl->isVisible());
        QCOMPARE(marks(), QList<int>(5, 0));
        QTest::mouseClick(kanri->FrBtnLogIn, Qt::LeftButton);
        QTRY_VERIFY(dm->bookData().DataOpen);
        QVERIFY(window->SelectPage(TPageNo::Deru));
        QTRY_COMPARE(window->tabImageIndex(TPageNo::Iri), 3);
        QVERIFY(dialogs.done());
    }
};

QTEST_MAIN(TestTabMarks)
#include "tst_tabmarks.moc"
