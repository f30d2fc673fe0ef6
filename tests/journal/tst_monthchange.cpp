#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "JournalLine.h"
#include "TestEnv.h"
#include "dialogs/EngineDialogs.h"
#include "session/DatMod.h"
#include "engine/DatModSchema.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Vocabulary.h"
#include "journal/FormGetudoChange.h"

// Moving a slip to another accounting month on a fresh book.
class TestMonthChange : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<TDatMod> dm;
    TBook book;

    // Lists every journal line as DATANO:LOOKUPNO in DATANO order, so one string comparison shows
    // which lines changed month; for example, after a move to April 2015 it reads "1:c,2:c,3:m",
    // where c is the April 2015 code and m the March 2014 code.
    QString lookupNos()
    {
        return dm->bookData().MainDatabase
            .scalar("SELECT group_concat(DATANO || ':' || LOOKUPNO) FROM (SELECT * FROM Master WHERE DATANO > 0 "
                    "ORDER BY DATANO)")
            .toString();
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        dm = std::make_unique<TDatMod>();
        dm->SetWindows(DialogWindows::shared());
        book = BookFixture::testBook(dm.get());
        const QString folder = env->path("book");
        QVERIFY(BookFixture::writeEmptyBook(folder, QString(), QByteArray(), [](Database &db) {
            const int code = EncodeMonthCode(2014, 3);
            for (int i = 1; i <= 3; ++i)
                InsertJournalLine(db, {.dataNo = i, .lineNo = i, .date = "2014-03-10", .amount = 10, .debit = 107,
                                       .credit = 100, .lookupNo = code,
                                       .receiptNo = i < 3 ? 7 : 8, .style = TInputMode::Bill});
        }));
        // OpenBook finds the book under key "B" of DataFolders, so this entry must be written
        // first.
        book.reg->WriteStringAndUpdate("DataFolders", "B", folder);
        QString path = folder;
        QVERIFY(dm->OpenBook("B", path));
        // CurSimeTuki is the closing month; 12 is the default that setup changes per row and
        // cleanup restores.
        book.values->CurSimeTuki = 12;
    }
    void cleanup()
    {
        book.values->CurSimeTuki = 12;
        // The data module is released before the environment, the reverse of the order init
        // created them in.
        book = TBook();
        dm.reset();
        env.reset();
    }

    void setup_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("closing");
        QTest::addColumn<QString>("years");
        QTest::addColumn<QString>("months");
        QTest::addColumn<QString>("selected");
        // The 2014 rows expect ten years, five before the shown year to four after. With closing
        // month 3 the months run from April through to March.
        QTest::newRow("2014/3") << 2014 << 3 << 12 << "2009-2018" << "1,2,3,4,5,6,7,8,9,10,11,12" << "2014/3";
        QTest::newRow("closing in March") << 2014 << 3 << 3 << "2009-2018" << "4,5,6,7,8,9,10,11,12,1,2,3"
                                          << "2014/3";
        // Year 0 with month 13 must still give full lists and the preselected pair 2003/1.
        QTest::newRow("no year, bad month") << 0 << 13 << 12 << "1998-2007" << "1,2,3,4,5,6,7,8,9,10,11,12"
                                            << "2003/1";
    }
    void setup()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, closing);
        QFETCH(QString, years);
        QFETCH(QString, months);
        QFETCH(QString, selected);
        book.values->CurSimeTuki = uint16_t(closing);
        TFormGetudoChange form(book);
        // Slip 7 is shown, and the last argument false hides the credit label.
        form.SetupDialog(7, uint16_t(year), uint16_t(month), false);
        QStringList m;
        for (int i = 0; i < form.CmbBoxMonth->count(); ++i)
            m << form.CmbBoxMonth->itemText(i);
        QCOMPARE(form.CmbBoxYear->count(), 10);
        QCOMPARE(form.CmbBoxYear->itemText(0) + "-" + form.CmbBoxYear->itemText(9), years);
        QCOMPARE(m.join(','), months);
        QCOMPARE(form.CmbBoxYear->currentText() + "/" + form.CmbBoxMonth->currentText(), selected);
        QCOMPARE(form.LbReceiptNo->text(), QString("伝票番号： 7"));
        QVERIFY(form.LbCredit->isHidden());
    }

    // Digits typed into the dialog's lists as a user types them, each list
    // left with Tab; a number no item holds is refused naming the list, and
    // the slip moves only when 実行 is pressed on what the lists show.
    void execute_data()
    {
        QTest::addColumn<int>("shownYear");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("from the lists") << 2014 << "2015" << "4" << QString();
        QTest::newRow("typed month 13") << 2014 << "2015" << "13" << "「13」月はありません";
        QTest::newRow("year 1975") << 2014 << "1975" << "4" << "「1975」年度はありません";
        QTest::newRow("year 2080") << 2014 << "2080" << "4" << "「2080」年度はありません";
        // Shown years 1982 and 2077 would give lists running past 1980 and 2079 under the
        // five-before and four-after spread, so these rows test that the lists stay within those
        // bounds.
        QTest::newRow("first year the codes keep") << 1982 << "1980" << "1" << QString();
        QTest::newRow("last year the codes keep") << 2077 << "2079" << "12" << QString();
    }
    void execute()
    {
        QFETCH(int, shownYear);
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, refusal);
        const QString before = lookupNos();
        TFormGetudoChange form(book);
        form.SetupDialog(7, uint16_t(shownYear), 3, true);
        QVERIFY(!form.LbCredit->isHidden());
        // Every year of the list is one the month codes keep.
        QVERIFY(form.CmbBoxYear->itemText(0).toInt() >= 1980);
        QVERIFY(form.CmbBoxYear->itemText(form.CmbBoxYear->count() - 1).toInt() <= 2079);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        DialogQueue dialogs;
        // The refusal is queued with an OK answer, so the message box closes and dialogs.done()
        // can become true.
        if (!refusal.isEmpty())
            dialogs.answer(mrOk, refusal);
        const int interval = QApplication::keyboardInputInterval();
        // A 60-second input interval makes each digit extend the same keyboard search, so "2015"
        // selects 2015 rather than restarting at each digit; the scope guard restores the interval
        // on every return path.
        QApplication::setKeyboardInputInterval(60000);
        const auto restore = qScopeGuard([interval] { QApplication::setKeyboardInputInterval(interval); });
        for (const auto &[list, digits] : {std::pair{form.CmbBoxYear, year}, std::pair{form.CmbBoxMonth, month}}) {
            // The form is made active again before each list takes focus, so the Tab that leaves a
            // list checks it against the form that is shown.
            QApplication::setActiveWindow(&form);
            list->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(list, digits);
            QTest::keyClick(list, Qt::Key_Tab);
        }
        QTRY_VERIFY(dialogs.done());
        if (!refusal.isEmpty()) {
            // The refused list keeps the item it showed; nothing is moved.
            const bool yearRefused = refusal.contains("年度");
            QCOMPARE(form.CmbBoxYear->currentText() + "/" + form.CmbBoxMonth->currentText(),
                     (yearRefused ? QString::number(shownYear) : year) + "/" + (yearRefused ? month : "3"));
            QCOMPARE(lookupNos(), before);
            return;
        }
        QCOMPARE(form.CmbBoxYear->currentText() + "/" + form.CmbBoxMonth->currentText(), year + "/" + month);
        form.FrBtnExecuteClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // Every line of slip 7 and only of slip 7 has the new month.
        const int code = EncodeMonthCode(uint16_t(year.toInt()), uint16_t(month.toInt()));
        QCOMPARE(lookupNos(), QString("1:%1,2:%1,3:%2").arg(code).arg(EncodeMonthCode(2014, 3)));
        uint16_t y = 0, m = 0;
        // Decoding the code must give back the typed year and month, which checks that the
        // encoding holds this pair.
        DecodeMonthCode(code, y, m);
        QCOMPARE(QString("%1/%2").arg(y).arg(m), year + "/" + month);
    }
};

QTEST_MAIN(TestMonthChange)
#include "tst_monthchange.moc"
