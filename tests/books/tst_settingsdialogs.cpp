#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QWindow>
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "PageContextFixture.h"
#include "books/FontColourDialog.h"
#include "books/FormCltView.h"
#include "books/FormDecimals.h"
#include "books/FormLockDate.h"
#include "books/FormOtherOption.h"
#include "books/FormTaxSet.h"
#include "books/FrameDataKanri.h"
#include "controls/ColorBtn.h"
#include "controls/CurrencyGrid.h"
#include "controls/DayEdit.h"
#include "controls/FrameBtn.h"
#include "dialogs/EngineDialogs.h"
#include "dialogs/FormSimeTukiSet.h"
#include "dialogs/HimokuSonota.h"
#include "dialogs/ModalForm.h"
#include "engine/DatModEvents.h"
#include "engine/FormatSettings.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "pagekit/PageNavigator.h"
#include "platform/db/Database.h"
#include "platform/ui/HintSwitch.h"

using namespace Qt::StringLiterals;

// The settings dialogs of the management page on a book from the shipped
// template: what each writes, that the program and the pages take it, and
// that cancelling writes nothing.
class TestSettingsDialogs : public QObject, public BookFixture::BookPlace
{
    Q_OBJECT

    QString folder;
    Database &db() { return dm->bookData().MainDatabase; }

    // The settings file as it is on disk, not as the store holds it.
    QString onDisk(const QString &section, const QString &key)
    {
        TMyMemIniFile file(TMyMemIniFile::fileIn(folder));
        return file.readString(section, key, u"<none>"_s);
    }

    // Runs the management page's button and answers its dialog with `play`.
    template <class Form> void runButton(TFrameBtn *button, std::function<int(Form &)> play)
    {
        ModalForms::push([play](QDialog &d) { return play(dynamic_cast<Form &>(d)); });
        button->click();
        QCOMPARE(ModalForms::pending(), 0);
    }

private slots:
    void init()
    {
        openPlaceWithDialogs();
        folder = makeBook(u"家計簿"_s);
        QVERIFY(!folder.isEmpty());
        QString f = folder;
        QVERIFY(dm->OpenBook(u"家計簿"_s, f));
        QVERIFY(dm->bookData().DataOpen);
    }
    void cleanup()
    {
        Formats().currencyDecimals = 0;
        book().values->CurLockDate = QDate();
        book().values->CurSimeTuki = 12;
        book().values->CurShiftNendo = 0;
        book().values->TaxCalcMode = 0;
        SetHintsShown(true);
        closePlace();
    }

    void lockDate_data()
    {
        QTest::addColumn<QDate>("before");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QDate>("picked");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QDate>("after");
        QTest::addColumn<QString>("stored");
        QTest::newRow("set") << QDate() << true << QDate(2026, 3, 31) << true << QDate(2026, 3, 31)
                             << QString::number(DateToDayNumber(QDate(2026, 3, 31)));
        QTest::newRow("lifted") << QDate(2026, 1, 31) << false << QDate(2026, 1, 31) << true << QDate() << u"0"_s;
        QTest::newRow("cancelled") << QDate(2026, 1, 31) << true << QDate(2026, 6, 1) << false << QDate(2026, 1, 31)
                                   << QString::number(DateToDayNumber(QDate(2026, 1, 31)));
    }
    void lockDate()
    {
        QFETCH(QDate, before);
        QFETCH(bool, tick);
        QFETCH(QDate, picked);
        QFETCH(bool, ok);
        QFETCH(QDate, after);
        QFETCH(QString, stored);
        book().values->CurLockDate = before;
        CopyLockDate(dm->bookData(), before);
        BookIniOf(book())->WriteFloatAndUpdate(u"Sime"_s, u"LockDate"_s,
                                               before.isValid() ? DateToDayNumber(before) : 0);
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        runButton<TFormLockDate>(page.FrBtnLockDate, [&](TFormLockDate &f) {
            // Opening shows the lock as it is: ticked with its date, or
            // unticked with today and the picker off.
            [&] {
                QCOMPARE(f.CBLockDate->isChecked(), before.isValid());
                QCOMPARE(f.DTPLockDate->isEnabled(), before.isValid());
                QCOMPARE(f.DTPLockDate->date(), before.isValid() ? before : QDate::currentDate());
            }();
            f.CBLockDate->setChecked(tick);
            f.DTPLockDate->setDate(picked);
            if (!ok)
                return int(mrCancel);
            f.ShapeBtnOK->click();
            return f.result();
        });
        QCOMPARE(book().values->CurLockDate, after);
        QCOMPARE(dm->bookData().MeisaiClt->CltLockDate, after);
        QCOMPARE(dm->bookData().ReceiptClt->CltLockDate, after);
        QCOMPARE(onDisk(u"Sime"_s, u"LockDate"_s).toDouble(), stored.toDouble());
    }

    // Digits typed where a click put the cursor replace the number clicked,
    // whichever half of it the click landed on; OK stores what was typed.
    void lockDateTypedWhereClicked_data()
    {
        QTest::addColumn<bool>("rightHalves"); // else the left halves
        QTest::newRow("right halves") << true;
        QTest::newRow("left halves") << false;
    }
    void lockDateTypedWhereClicked()
    {
        QFETCH(bool, rightHalves);
        const QDate before(2026, 12, 12);
        book().values->CurLockDate = before;
        BookIniOf(book())->WriteFloatAndUpdate(u"Sime"_s, u"LockDate"_s, DateToDayNumber(before));
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        runButton<TFormLockDate>(page.FrBtnLockDate, [&](TFormLockDate &f) {
            f.show();
            (void)QTest::qWaitForWindowActive(&f);
            QLineEdit *edit = f.DTPLockDate->findChild<QLineEdit *>();
            // A point over the first or second digit of the number at `first`
            // ("2026/12/12": the month at 5, the day at 8), on the half of
            // the digit that puts the cursor at the number's start or end.
            const auto halfOf = [edit, rightHalves](int first) {
                const int y = edit->height() / 2;
                const int wanted = rightHalves ? first + 2 : first;
                int x = 0;
                if (rightHalves) {
                    while (x < edit->width() && edit->cursorPositionAt(QPoint(x, y)) < wanted)
                        ++x;
                    return QPoint(x + 1, y);
                }
                while (x < edit->width() && edit->cursorPositionAt(QPoint(x + 1, y)) <= wanted)
                    ++x;
                return QPoint(x - 1, y);
            };
            for (const auto &click : {std::pair{5, "11"}, std::pair{8, "27"}}) {
                const int first = click.first;
                const char *typed = click.second;
                QTest::mouseClick(edit, Qt::LeftButton, {}, halfOf(first));
                [&] { QCOMPARE(edit->cursorPosition(), rightHalves ? first + 2 : first); }();
                QTest::keyClicks(f.DTPLockDate, QString::fromLatin1(typed));
            }
            QTest::mouseClick(f.ShapeBtnOK, Qt::LeftButton);
            return f.result();
        });
        QCOMPARE(book().values->CurLockDate, QDate(2026, 11, 27));
        QCOMPARE(onDisk(u"Sime"_s, u"LockDate"_s).toDouble(), DateToDayNumber(QDate(2026, 11, 27)));
    }

    // A month or day that no calendar has, typed into the lock date, is
    // refused with what was read; OK keeps the lock as it was, never a day
    // of January made of the month's first digit.
    void lockDateOfNoSuchMonthOrDay_data()
    {
        QTest::addColumn<int>("rights");
        QTest::addColumn<bool>("backspace");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("read");
        QTest::newRow("month 13") << 5 << false << u"13"_s << u"2026/13/12"_s;
        QTest::newRow("month 13 after Backspace") << 7 << true << u"3"_s << u"2026/13/12"_s;
        QTest::newRow("day 32") << 8 << false << u"32"_s << u"2026/12/32"_s;
    }
    void lockDateOfNoSuchMonthOrDay()
    {
        QFETCH(int, rights);
        QFETCH(bool, backspace);
        QFETCH(QString, typed);
        QFETCH(QString, read);
        const QDate before(2026, 12, 12);
        book().values->CurLockDate = before;
        BookIniOf(book())->WriteFloatAndUpdate(u"Sime"_s, u"LockDate"_s, DateToDayNumber(before));
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"無効な日付です。「%1」は日付として読めません（1980/01/01 から 2079/12/31 までの日付を入れてください）。"_s.arg(read));
        runButton<TFormLockDate>(page.FrBtnLockDate, [&](TFormLockDate &f) {
            f.show();
            (void)QTest::qWaitForWindowActive(&f);
            f.DTPLockDate->setFocus();
            QTest::keyClick(f.DTPLockDate, Qt::Key_Home);
            for (int i = 0; i < rights; ++i)
                QTest::keyClick(f.DTPLockDate, Qt::Key_Right);
            if (backspace)
                QTest::keyClick(f.DTPLockDate, Qt::Key_Backspace);
            QTest::keyClicks(f.DTPLockDate, typed);
            QTest::mouseClick(f.ShapeBtnOK, Qt::LeftButton);
            if (f.isVisible())
                QTest::mouseClick(f.ShapeBtnOK, Qt::LeftButton);
            return f.result();
        });
        QVERIFY(dialogs.done());
        QCOMPARE(book().values->CurLockDate, before);
        QCOMPARE(onDisk(u"Sime"_s, u"LockDate"_s).toDouble(), DateToDayNumber(before));
    }

    void closingMonth_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<bool>("startYear");
        QTest::addColumn<int>("shift");
        QTest::newRow("march, named by its start") << 3 << true << -1;
        QTest::newRow("march, named by its end") << 3 << false << 0;
        QTest::newRow("december ignores the naming") << 12 << true << 0;
    }
    void closingMonth()
    {
        QFETCH(int, month);
        QFETCH(bool, startYear);
        QFETCH(int, shift);
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        runButton<TFormSimeTukiSet>(page.FrNendo, [&](TFormSimeTukiSet &f) {
            // A book from the template closes in December, where the naming
            // has no meaning.
            [&] {
                QCOMPARE(f.ComboBox1->currentText(), u"1２月締め"_s);
                QVERIFY(!f.RadioGroup1->isEnabled());
            }();
            f.ComboBox1->setCurrentIndex(month - 1);
            [&] { QCOMPARE(f.RadioGroup1->isEnabled(), month != 12); }();
            (startYear ? f.RbStartYear : f.RbEndYear)->setChecked(true);
            f.ShapeBtnOK->click();
            return f.result();
        });
        QCOMPARE(int(book().values->CurSimeTuki), month);
        QCOMPARE(book().values->CurShiftNendo, shift);
        QCOMPARE(onDisk(u"Sime"_s, u"SimeTuki"_s), QString::number(month));
        QCOMPARE(onDisk(u"Sime"_s, u"ShiftNendo"_s), QString::number(shift));

        // Cancelling afterwards changes nothing.
        runButton<TFormSimeTukiSet>(page.FrNendo, [](TFormSimeTukiSet &f) {
            f.ComboBox1->setCurrentIndex(5);
            return int(mrCancel);
        });
        QCOMPARE(int(book().values->CurSimeTuki), month);
        QCOMPARE(onDisk(u"Sime"_s, u"SimeTuki"_s), QString::number(month));
    }

    void currencyDecimalsShowAtOnce()
    {
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        const Currency amount = Currency::fromDouble(1234.5);
        QCOMPARE(KingakuToStr(amount), u"1,235"_s);
        runButton<TFormDecimals>(page.FrDecimals, [](TFormDecimals &f) {
            f.RbTwo->setChecked(true);
            f.FrBtnOK->click();
            return f.result();
        });
        QCOMPARE(onDisk(u"State"_s, u"CurrencyDecimals"_s), u"2"_s);
        QCOMPARE(KingakuToStr(amount), u"1,234.50"_s);
        runButton<TFormDecimals>(page.FrDecimals, [](TFormDecimals &f) {
            [&] { QVERIFY(f.RbTwo->isChecked()); }();
            f.RbZero->setChecked(true);
            return int(mrCancel);
        });
        QCOMPARE(Formats().currencyDecimals, 2);
        QCOMPARE(onDisk(u"State"_s, u"CurrencyDecimals"_s), u"2"_s);
    }

    void taxRatesWithStartDates()
    {
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        const int counterBefore =
            db().scalar(u"SELECT MAXNO FROM AutoInc WHERE NAME = 'zeilist.db'"_s).toInt();
        runButton<TFormTaxSet>(page.FrTaxSet, [](TFormTaxSet &f) {
            // The template's four rates in start order.
            [&] {
                QCOMPARE(f.DBGrid1->rowCount(), 4);
                QCOMPARE(f.DBGrid1->item(3, 0)->text(), u"2019/10/01"_s);
                QCOMPARE(f.DBGrid1->item(3, 1)->text(), u"10"_s);
            }();
            f.SpBtnInsertClick();
            f.EditStartDate->setDate(QDate(2030, 4, 1));
            f.EditPercent->setValue(12.5);
            f.SpBtnPostClick();
            // Posting twice stays one row.
            f.SpBtnPostClick();
            // The 1989 rate goes.
            f.DBGrid1->setCurrentCell(0, 0);
            f.SpBtnDeleteClick();
            // The 1997 rate becomes 6 %.
            f.DBGrid1->setCurrentCell(0, 0);
            f.EditPercent->setValue(6);
            f.SpBtnPostClick();
            f.RGroundOffClick(1);
            f.close();
            return f.result();
        });
        QStringList rows;
        Statement st(db(), u"SELECT STARTDATE, PERCENT FROM ZeiList ORDER BY STARTDATE"_s);
        while (st.next())
            rows << st.textValue(0) + u" "_s + QString::number(st.doubleValue(1));
        QCOMPARE(rows, (QStringList{u"1997-04-01 6"_s, u"2014-04-01 8"_s, u"2019-10-01 10"_s, u"2030-04-01 12.5"_s}));
        // The new row took one number from the counter.
        QCOMPARE(db().scalar(u"SELECT DATANO FROM ZeiList WHERE STARTDATE = '2030-04-01'"_s).toInt(),
                 counterBefore + 1);
        QCOMPARE(int(book().values->TaxCalcMode), 1);
        QCOMPARE(onDisk(u"State"_s, u"TaxCalc"_s), u"1"_s);
    }

    // One rate from a day: a second row for a start date already there is
    // refused when posted and at the close, and nothing of it is written.
    void taxRateOfAStartDateOnce()
    {
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        DialogQueue dialogs;
        runButton<TFormTaxSet>(page.FrTaxSet, [&dialogs](TFormTaxSet &f) {
            f.show();
            QTest::mouseClick(f.SpBtnInsert, Qt::LeftButton);
            f.EditStartDate->setDate(QDate(2019, 10, 1));
            f.EditPercent->setValue(12);
            dialogs.answer(mrOk, u"2019/10/01 から適用する税率はすでに登録されています。"_s);
            QTest::mouseClick(f.SpBtnPost, Qt::LeftButton);
            [&] { QCOMPARE(f.EditStartDate->date(), QDate(2019, 10, 1)); }();
            // The new row was never posted: closing asks, and いいえ gives it up.
            dialogs.answer(mrNo, u"新しい税率（2019/10/01 から 12 %）は登録されていません。"_s);
            f.close();
            return f.result();
        });
        QVERIFY(dialogs.done());
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM ZeiList WHERE STARTDATE = '2019-10-01'"_s).toInt(), 1);
        QCOMPARE(db().scalar(u"SELECT PERCENT FROM ZeiList WHERE STARTDATE = '2019-10-01'"_s).toDouble(), 10.0);
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM ZeiList"_s).toInt(), 4);
    }

    // A row 新規 made is no rate until it is posted: 取消 gives it up and
    // shows the row shown before it; typed into and closed, the dialog asks,
    // and はい stores it as typed, いいえ nothing.
    void taxRateNewRowGivenUpOrAsked_data()
    {
        QTest::addColumn<int>("answer"); // 0: 取消, else the answer to the question at 閉じる
        QTest::addColumn<int>("stored");
        QTest::newRow("取消") << 0 << 0;
        QTest::newRow("閉じる, はい") << int(mrYes) << 1;
        QTest::newRow("閉じる, いいえ") << int(mrNo) << 0;
    }
    void taxRateNewRowGivenUpOrAsked()
    {
        QFETCH(int, answer);
        QFETCH(int, stored);
        const int rows = db().scalar(u"SELECT COUNT(*) FROM ZeiList"_s).toInt();
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        DialogQueue dialogs;
        runButton<TFormTaxSet>(page.FrTaxSet, [&](TFormTaxSet &f) {
            f.show();
            const QDate shown = f.shownStartDate();
            QTest::mouseClick(f.SpBtnInsert, Qt::LeftButton);
            if (answer == 0) {
                QTest::mouseClick(f.SpBtnCancel, Qt::LeftButton);
                [&] {
                    QCOMPARE(f.rates().size(), rows);
                    QCOMPARE(f.shownStartDate(), shown);
                }();
            } else {
                f.EditStartDate->setDate(QDate(2031, 4, 1));
                f.EditPercent->setValue(15);
                dialogs.answer(answer, u"新しい税率（2031/04/01 から 15 %）は登録されていません。"_s);
            }
            f.close();
            return f.result();
        });
        QVERIFY(dialogs.done());
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM ZeiList"_s).toInt(), rows + stored);
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM ZeiList WHERE STARTDATE = '2031-04-01' AND PERCENT = 15"_s).toInt(),
                 stored);
    }

    // A start date typed over the shown year and a rate typed, both left in
    // their boxes: 登録, 閉じる or the window's close box takes them (the
    // buttons take no focus from the boxes); a day that is none is refused
    // and the dialog stays until it is corrected.
    void taxRateTypedThenClicked_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typedDate"); // over the year, the cursor put inside it
        QTest::addColumn<QString>("stored");    // empty: refused
        QTest::newRow("登録") << u"登録"_s << u"2025"_s << u"2025-10-01 12"_s;
        QTest::newRow("閉じる") << u"閉じる"_s << u"2025"_s << u"2025-10-01 12"_s;
        QTest::newRow("×") << u"×"_s << u"2025"_s << u"2025-10-01 12"_s;
        QTest::newRow("no such day") << u"閉じる"_s << u"2025/02/30"_s << QString();
    }
    void taxRateTypedThenClicked()
    {
        QFETCH(QString, button);
        QFETCH(QString, typedDate);
        QFETCH(QString, stored);
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        DialogQueue dialogs;
        bool stayed = false;
        runButton<TFormTaxSet>(page.FrTaxSet, [&](TFormTaxSet &f) {
            f.show();
            (void)QTest::qWaitForWindowActive(&f);
            f.DBGrid1->setCurrentCell(3, 0);
            [&] { QCOMPARE(f.EditStartDate->date(), QDate(2019, 10, 1)); }();
            QLineEdit *percent = f.EditPercent->findChild<QLineEdit *>();
            QTest::mouseClick(percent, Qt::LeftButton);
            percent->selectAll();
            QTest::keyClicks(f.EditPercent, u"12"_s);
            QLineEdit *date = f.EditStartDate->findChild<QLineEdit *>();
            QTest::mouseClick(date, Qt::LeftButton);
            if (typedDate.size() == 4) {
                date->setCursorPosition(2);
            } else {
                QTest::keyClick(f.EditStartDate, Qt::Key_A, Qt::ControlModifier);
                typedDate.remove(u'/');
            }
            QTest::keyClicks(f.EditStartDate, typedDate);
            if (stored.isEmpty())
                dialogs.answer(mrOk, u"無効な日付です。"_s);
            const auto click = [&f](const QString &caption) {
                if (caption == u"×"_s)
                    f.windowHandle()->close();
                else
                    QTest::mouseClick(caption == u"登録"_s ? f.SpBtnPost : f.SpBtnlClose, Qt::LeftButton);
            };
            click(button);
            if (stored.isEmpty()) {
                stayed = f.isVisible() && f.EditStartDate->hasFocus();
                click(u"閉じる"_s);
            } else if (button == u"登録"_s) {
                click(u"閉じる"_s);
            }
            return f.result();
        });
        QVERIFY(dialogs.done());
        QCOMPARE(stayed, stored.isEmpty());
        QStringList rows;
        Statement st(db(), u"SELECT STARTDATE, PERCENT FROM ZeiList ORDER BY STARTDATE"_s);
        while (st.next())
            rows << st.textValue(0) + u" "_s + QString::number(st.doubleValue(1));
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.last(), stored.isEmpty() ? u"2019-10-01 12"_s : stored);
        // Opened again, the dialog shows the rate it was left on: the typed
        // day where it was taken, not the first rate.
        QDate shownAgain;
        runButton<TFormTaxSet>(page.FrTaxSet, [&shownAgain](TFormTaxSet &f) {
            shownAgain = f.EditStartDate->date();
            f.close();
            return f.result();
        });
        QCOMPARE(shownAgain, stored.isEmpty() ? QDate(2019, 10, 1) : QDate(2025, 10, 1));
    }

    // Escape with a rate or a start date being typed gives it up (the boxes
    // show the row as it was); the second Escape closes the dialog as 閉じる
    // does, and the book keeps its rates.
    // A month no calendar has, typed into the start date, is refused as it
    // is typed; 登録 then keeps the rate's start date as it was, never a
    // January made of the month's first digit.
    void taxStartDateOfNoSuchMonth()
    {
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"無効な日付です。「2019/13/01」は日付として読めません"_s);
        runButton<TFormTaxSet>(page.FrTaxSet, [&](TFormTaxSet &f) {
            f.show();
            (void)QTest::qWaitForWindowActive(&f);
            f.DBGrid1->setCurrentCell(3, 0);
            f.EditStartDate->setFocus();
            QTest::keyClick(f.EditStartDate, Qt::Key_Home);
            for (int i = 0; i < 5; ++i)
                QTest::keyClick(f.EditStartDate, Qt::Key_Right);
            QTest::keyClicks(f.EditStartDate, u"13"_s);
            QTest::mouseClick(f.SpBtnPost, Qt::LeftButton);
            QTest::mouseClick(f.SpBtnlClose, Qt::LeftButton);
            return f.result();
        });
        QVERIFY(dialogs.done());
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM ZeiList WHERE STARTDATE = '2019-10-01'"_s).toInt(), 1);
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM ZeiList WHERE STARTDATE LIKE '2019-01-%'"_s).toInt(), 0);
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM ZeiList"_s).toInt(), 4);
    }

    void taxRateTypingGivenUpByEscape_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::newRow("税率") << u"percent"_s << u"12"_s;
        QTest::newRow("適用開始日") << u"date"_s << u"20251001"_s;
    }
    void taxRateTypingGivenUpByEscape()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        dm->bookData().DataChanged = false;
        DialogQueue dialogs; // none may come
        bool stayed = false, shownAsItWas = false, closed = false;
        runButton<TFormTaxSet>(page.FrTaxSet, [&](TFormTaxSet &f) {
            f.show();
            (void)QTest::qWaitForWindowActive(&f);
            f.DBGrid1->setCurrentCell(3, 0);
            const QString percentShown = f.EditPercent->text();
            const QString dateShown = f.EditStartDate->text();
            QAbstractSpinBox *edit = box == u"percent"_s ? static_cast<QAbstractSpinBox *>(f.EditPercent)
                                                         : static_cast<QAbstractSpinBox *>(f.EditStartDate);
            QTest::mouseClick(edit->findChild<QLineEdit *>(), Qt::LeftButton);
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, typed);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            stayed = f.isVisible();
            shownAsItWas = f.EditPercent->text() == percentShown && f.EditStartDate->text() == dateShown;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            closed = !f.isVisible();
            return f.result();
        });
        QVERIFY(stayed);
        QVERIFY(closed);
        QVERIFY(shownAsItWas);
        QVERIFY(dialogs.done());
        QVERIFY(!dm->bookData().DataChanged);
        QCOMPARE(db().scalar(u"SELECT PERCENT FROM ZeiList WHERE STARTDATE = '2019-10-01'"_s).toDouble(), 10.0);
    }

    void taxDialogClosedWithoutChangesWritesNothing()
    {
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        dm->bookData().DataChanged = false;
        runButton<TFormTaxSet>(page.FrTaxSet, [](TFormTaxSet &f) {
            f.DBGrid1->setCurrentCell(2, 0);
            f.close();
            return f.result();
        });
        QVERIFY(!dm->bookData().DataChanged);
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM ZeiList"_s).toInt(), 4);
    }

    void accountManagementSwitch()
    {
        const TPageContext context = StandalonePageContext(dm->Book());
        TFrameDataKanri page(context, *dm);
        QSignalSpy arranged(context.navigator.get(), &TPageNavigator::pageArrangementWanted);
        const bool before = book().values->KouzaUseFlag;
        {
            DialogQueue dialogs;
            dialogs.answer(mrNo, before ? u"『行わない』"_s : u"『行う』"_s);
            page.FrKouzaUse->click();
            QVERIFY(dialogs.done());
        }
        QCOMPARE(book().values->KouzaUseFlag, before);
        QCOMPARE(arranged.count(), 0);
        {
            DialogQueue dialogs;
            dialogs.answer(mrYes);
            page.FrKouzaUse->click();
            QVERIFY(dialogs.done());
        }
        QCOMPARE(book().values->KouzaUseFlag, !before);
        QCOMPARE(arranged.count(), 1);
        QCOMPARE(onDisk(u"State"_s, u"KouzaUse"_s), !before ? u"1"_s : u"0"_s);
    }

    void accountOptionsSeedTheirDefaults()
    {
        THimokuSonota options(book());
        options.LoadPage(db(), 3);
        QCOMPARE(onDisk(u"Kouza"_s, u"ShowKouzaOnly"_s), u"1"_s);
        QCOMPARE(onDisk(u"Kouza"_s, u"ReceiptAiteCODE"_s), u"100"_s);
        QVERIFY(options.ChkBoxKouzaOnly->isChecked());
        QVERIFY(!options.CmbReceipt->isVisibleTo(&options));
        // The first visible income and expense categories.
        QCOMPARE(options.CmbKinkenInCome->currentData().toInt(), onDisk(u"Kouza"_s, u"KinkenInComeCODE"_s).toInt());
        QVERIFY(onDisk(u"Kouza"_s, u"ZandakaTyouseiCODE"_s).toInt() > 100);
    }

    void otherOptions()
    {
        // The window the page asks shows tabs with their pictures.
        const TPageContext context = StandalonePageContext(dm->Book());
        TFrameDataKanri page(context, *dm);
        const QString backUpFolder = env->path(u"backups"_s);
        int styleAsked = 0;
        const QMetaObject::Connection window = QObject::connect(
            context.navigator.get(), &TPageNavigator::windowLookAsked, [&styleAsked](TWindowLook *look, bool *known) {
                ++styleAsked;
                *look = {TViewStyle::Tabs, true};
                *known = true;
            });
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"表示スタイルの変更は次回起動時から有効です。"_s);
            runButton<TFormOtherOption>(page.FrBtnOther, [&](TFormOtherOption &f) {
                f.show();
                [&] {
                    QVERIFY(QTest::qWaitForWindowExposed(&f));
                    QVERIFY(!f.FrBtnNoHint->down());
                    QVERIFY(f.FrBtnStylePage->down());
                    QVERIFY(f.FrBtnKakikataRead->down());
                    QCOMPARE(f.SpinEdit1->value(), 10);
                    QCOMPARE(f.SpinEdit1->maximum(), 20);
                    QVERIFY(f.CkBxTabImage->isEnabled());
                }();
                // By mouse: the hint switch goes down, the menu style takes
                // the place of the page style, and a second click on a
                // chosen style keeps it.
                QTest::mouseClick(f.FrBtnNoHint, Qt::LeftButton);
                QTest::mouseClick(f.FrBtnStyleMenu, Qt::LeftButton);
                QTest::mouseClick(f.FrBtnStyleMenu, Qt::LeftButton);
                [&] {
                    QVERIFY(f.FrBtnNoHint->down());
                    QVERIFY(f.FrBtnStyleMenu->down());
                    QVERIFY(!f.FrBtnStylePage->down());
                    QVERIFY(!f.CkBxTabImage->isEnabled());
                }();
                // By keyboard: the choice mode's other button, reached by
                // the focus, pressed with the space bar.
                f.FrBtnKakikataAuto->setFocus();
                QTest::keyClick(f.FrBtnKakikataAuto, Qt::Key_Space);
                [&] {
                    QVERIFY(f.FrBtnKakikataAuto->down());
                    QVERIFY(!f.FrBtnKakikataRead->down());
                }();
                f.SpinEdit1->setValue(0);
                f.JvDEAutoBackUpPlace->setText(backUpFolder);
                QTest::mouseClick(f.ShapeBtnOK, Qt::LeftButton);
                return f.result();
            });
            QVERIFY(dialogs.done());
        }
        // From here on no window answers: nothing is said of the next start.
        QObject::disconnect(window);
        QCOMPARE(styleAsked, 1);
        QVERIFY(book().reg->readBool(u"MainForm"_s, u"NoShowHint"_s, false));
        QCOMPARE(book().reg->readInteger(u"BackUp"_s, u"AutoBackUpCount"_s, -1), 0);
        QCOMPARE(book().reg->readString(u"BackUp"_s, u"BackUpPlace"_s, QString()), backUpFolder);
        QCOMPARE(book().reg->readInteger(u"MainForm"_s, u"ViewStyle"_s, -1), 1);
        QCOMPARE(book().reg->readInteger(u"MainForm"_s, u"KakikatAuto"_s, -1), 1);
        // Hints are off everywhere at once.
        QVERIFY(!HintsShown());
        QLabel label(u"x"_s);
        label.setToolTip(u"ヒント"_s);
        QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        QVERIFY(QCoreApplication::sendEvent(&label, &tip));
        QVERIFY(!QToolTip::isVisible());

        // Going back to the default backup folder stores the default (empty),
        // so the backups follow the data place again; cancel stores nothing.
        runButton<TFormOtherOption>(page.FrBtnOther, [&](TFormOtherOption &f) {
            f.show();
            // The stored choices come back as the buttons' state; the hint
            // switch goes up again with the Enter key.
            [&] {
                QVERIFY(f.FrBtnNoHint->down());
                QVERIFY(f.FrBtnStyleMenu->down());
                QVERIFY(f.FrBtnKakikataAuto->down());
            }();
            f.JvDEAutoBackUpPlace->setText(TFormOtherOption::DefaultBackUpPlace(f.JvDEDefaultDataPlace->text()));
            f.FrBtnNoHint->setFocus();
            QTest::keyClick(f.FrBtnNoHint, Qt::Key_Return);
            [&] { QVERIFY(!f.FrBtnNoHint->down()); }();
            QTest::mouseClick(f.ShapeBtnOK, Qt::LeftButton);
            return f.result();
        });
        QCOMPARE(book().reg->readString(u"BackUp"_s, u"BackUpPlace"_s, u"<none>"_s), QString());
        QVERIFY(HintsShown());
        runButton<TFormOtherOption>(page.FrBtnOther, [&](TFormOtherOption &f) {
            f.SpinEdit1->setValue(20);
            return int(mrCancel);
        });
        QCOMPARE(book().reg->readInteger(u"BackUp"_s, u"AutoBackUpCount"_s, -1), 0);
    }

    // A number of backups typed past the box's limit, or that is no number,
    // is refused with the box and the limit named, not cut to its first
    // digits or stripped of a key: 25 never becomes 2, -1 never 1, 1e3
    // never 13. Full-width digits, as an input method commits them, count.
    void backupCountPastItsLimit()
    {
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        const QList<std::pair<QString, QString>> cases{
            {u"25"_s, u"保存数の「25」は入れられる範囲を超えています。0から20までの数を入れてください。"_s},
            {u"-1"_s, u"保存数の「-1」は入れられる範囲を超えています。0から20までの数を入れてください。"_s},
            {u"1e3"_s, u"保存数の「1e3」は数として読めません。0から20までの数を入れてください。"_s},
            {u"15"_s, QString()},
            {u"１２"_s, QString()}};
        int stored = 10;
        for (const auto &oneCase : cases) {
            const QString &typed = oneCase.first;
            const QString &told = oneCase.second;
            DialogQueue dialogs;
            if (!told.isEmpty())
                dialogs.answer(mrOk, told);
            runButton<TFormOtherOption>(page.FrBtnOther, [&](TFormOtherOption &f) {
                f.show();
                (void)QTest::qWaitForWindowActive(&f);
                f.SpinEdit1->setFocus();
                QTest::keyClick(f.SpinEdit1, Qt::Key_A, Qt::ControlModifier);
                if (typed.at(0).unicode() < 0x80) {
                    QTest::keyClicks(f.SpinEdit1, typed);
                } else {
                    QInputMethodEvent commit;
                    commit.setCommitString(typed);
                    QApplication::sendEvent(f.SpinEdit1, &commit);
                }
                QTest::mouseClick(f.ShapeBtnOK, Qt::LeftButton);
                return f.result();
            });
            QVERIFY2(dialogs.done(), qPrintable(typed));
            if (told.isEmpty())
                stored = typed == u"15" ? 15 : 12;
            QCOMPARE(book().reg->readInteger(u"BackUp"_s, u"AutoBackUpCount"_s, -1), stored);
        }
    }

    // The text colour is chosen beside the font, by the keys in its list,
    // kept with OK of both dialogs, and offered as chosen the next time;
    // キャンセル of the font dialog keeps the colour before it.
    void textColourChosenWithTheFont()
    {
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        const QColor red(255, 0, 0);
        auto pickColour = [](int key, int result) {
            ModalForms::push([key, result](QDialog &d) {
                auto &dialog = dynamic_cast<TFontColourDialog &>(d);
                dialog.CmbColour->setFocus();
                // From the top of the list, down to the wanted colour.
                QTest::keyClick(dialog.CmbColour, Qt::Key_Home);
                for (int i = 0; i < key; ++i)
                    QTest::keyClick(dialog.CmbColour, Qt::Key_Down);
                return result;
            });
        };
        runButton<TFormOtherOption>(page.FrBtnOther, [&](TFormOtherOption &f) {
            f.show();
            pickColour(9, QDialog::Accepted); // 赤
            QTest::mouseClick(f.FrBtnFont, Qt::LeftButton);
            QTest::mouseClick(f.ShapeBtnOK, Qt::LeftButton);
            return f.result();
        });
        QFont font;
        QColor colour;
        LoadFontFromRegistry(book().reg, u"MainForm"_s, font, colour);
        QCOMPARE(colour, red);

        runButton<TFormOtherOption>(page.FrBtnOther, [&](TFormOtherOption &f) {
            f.show();
            ModalForms::push([&](QDialog &d) {
                auto &dialog = dynamic_cast<TFontColourDialog &>(d);
                [&] { QCOMPARE(dialog.CmbColour->currentText(), u"赤"_s); }();
                return int(QDialog::Accepted);
            });
            QTest::mouseClick(f.FrBtnFont, Qt::LeftButton);
            pickColour(4, QDialog::Rejected); // 紺, then キャンセル
            QTest::mouseClick(f.FrBtnFont, Qt::LeftButton);
            QTest::mouseClick(f.ShapeBtnOK, Qt::LeftButton);
            return f.result();
        });
        LoadFontFromRegistry(book().reg, u"MainForm"_s, font, colour);
        QCOMPARE(colour, red);
    }

    void everyButtonOfTheOpenBook()
    {
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        page.ApplicationEvents1Idle();
        for (TFrameBtn *b : {page.FrHimoku, page.FrBtnPassword, page.FrCalender, page.FrNendo, page.FrTaxSet,
                             page.FrBtnLockDate, page.FrDecimals, page.FrKouzaUse, page.FrBtnBackUp})
            QVERIFY2(b->isEnabled(), qPrintable(b->text()));
        dm->CloseAndBackUp(false);
        page.ApplicationEvents1Idle();
        for (TFrameBtn *b : {page.FrHimoku, page.FrBtnPassword, page.FrCalender, page.FrNendo, page.FrTaxSet,
                             page.FrBtnLockDate, page.FrDecimals, page.FrKouzaUse, page.FrBtnBackUp})
            QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
        QVERIFY(page.FrBtnOther->isEnabled());
        QVERIFY(page.FrBtnRestore->isEnabled());
        // The book buttons test for themselves: without a book no dialog comes.
        page.FrBtnLockDateClick();
        page.FrTaxSetClick();
        page.FrHimokuClick();
        QCOMPARE(ModalForms::pending(), 0);
    }

    void accessCode()
    {
        TFrameDataKanri page(StandalonePageContext(dm->Book()), *dm);
        {
            DialogQueue dialogs;
            dialogs.input(u"KW"_s, u"?"_s);
            page.SpeedButton1->click();
            QVERIFY(dialogs.done());
        }
        QVERIFY(!page.cltView());
        {
            DialogQueue dialogs;
            dialogs.input(u"kw"_s, u"?"_s);
            page.SpeedButton1->click();
            QVERIFY(dialogs.done());
        }
        QVERIFY(page.cltView());
        QCOMPARE(page.cltView()->ValueListEditor1->item(0, 0)->text(), u"CltNewRecPos"_s);
    }
};

QTEST_MAIN(TestSettingsDialogs)
#include "tst_settingsdialogs.moc"
