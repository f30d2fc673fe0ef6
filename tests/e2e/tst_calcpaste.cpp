#include <QtTest>

#include "DialogQueue.h"
#include "JournalPageDriver.h"
#include "journal/DeruLineActions.h"
#include "app/FormCalclater.h"
#include "controls/ShapeBtn.h"
#include "engine/DatModEvents.h"
#include "engine/HimokuCache.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"

using namespace Qt::StringLiterals;

// The calculator's 貼付 into the expense page's lines, as a user presses it:
// the calculator's keys, a click on a saved line's amount, 貼付, 登録, 保存.
// What it puts into a line passes the checks typing passes.
class TestCalcPaste : public QObject, public JournalPageDriver
{
    Q_OBJECT

    TFrameDeru *page = nullptr;
    TFormCalclater *calc = nullptr;
    int food = 0;

    void press(const char *button)
    {
        auto *b = calc->findChild<TShapeBtn *>(QLatin1String(button));
        QVERIFY2(b, button);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // The calculator's keys for a text of digits and operators.
    void keys(const QString &text)
    {
        for (QChar c : text) {
            switch (c.unicode()) {
            case '*': press("Bkake"); break;
            case '/': press("Bwaru"); break;
            case '.': press("Bten"); break;
            case '=': press("Bequal"); break;
            default: press(QByteArray("B").append(char(c.unicode())).constData()); break;
            }
        }
    }

    void clickAmountOfLine(int row)
    {
        TMeisaiGrid *grid = page->MyDbGridMeisai;
        const QModelIndex index = grid->dataModel()->index(row, gridColumn(page, u"KINGAKU"_s));
        QVERIFY(index.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        QTRY_COMPARE(grid->currentIndex(), index);
    }

    // A new line of today's food cell with its item and amount typed, Tab
    // leaving each, so that the line is still being made.
    TMeisaiClientDataSet *todaysNewLine(const QString &item, const QString &amount)
    {
        clickCell(page, page->table()->columnOfDate(QDate::currentDate()), page->table()->rowOfCode(food));
        [&] { QTRY_VERIFY(!page->cellLoadPending()); }();
        newLine(page);
        typeInto(page, u"HinmeiName"_s, item, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, amount, Qt::Key_Tab);
        return MeisaiClt(dm->bookData());
    }

    int storedAmount(const QString &item)
    {
        return dm->bookData().MainDatabase
            .scalar(u"SELECT M.KINGAKU FROM Master M JOIN HinmeiMast H ON H.CODE = M.HINMEICODE WHERE H.NAME = ?"_s,
                    {item})
            .toInt();
    }

private slots:
    void init()
    {
        makeBook();
        page = start();
        QVERIFY(page);
        QTRY_VERIFY(page->attached());
        food = GetHimokuCodeByName(*book().caches, u"食費"_s, 2);
        calc = qobject_cast<TFormCalclater *>(window->calculator());
        QVERIFY(calc);
        calc->show();
    }
    void cleanup()
    {
        book().values->CurLockDate = QDate();
        calc = nullptr;
        page = nullptr;
        dropWorld();
    }

    // 9999999999 × 9999999999 shows Over: 貼付 says so and changes nothing,
    // 登録 and 保存 leave the saved 300; a number is pasted and saved. Into a
    // line of a locked day 貼付 gives the lock message and the line stays.
    void pasteTakesWhatTypingTakes()
    {
        DialogQueue dialogs;
        const QDate today = QDate::currentDate();
        clickCell(page, page->table()->columnOfDate(today), page->table()->rowOfCode(food));
        QTRY_VERIFY(!page->cellLoadPending());
        newLine(page);
        typeInto(page, u"HinmeiName"_s, u"パン"_s, Qt::Key_Tab);
        typeInto(page, u"KINGAKU"_s, u"300"_s, Qt::Key_Return);
        page->lineActions()->DataSetApplyUpdates1->trigger();
        QTRY_COMPARE(storedAmount(u"パン"_s), 300);

        keys(u"9999999999*9999999999="_s);
        QCOMPARE(calc->registerA().DisplayText, u"Over"_s);
        clickAmountOfLine(0);
        dialogs.answer(mrOk, u"Over"_s);
        press("Bpaste");
        QVERIFY(dialogs.done());
        TMeisaiClientDataSet *lines = MeisaiClt(dm->bookData());
        QVERIFY(!lines->isEditing());
        QCOMPARE(lines->fieldByName(u"KINGAKU"_s)->asCurrency(), Currency::fromInt(300));
        press("ShpBtnPost");
        page->lineActions()->DataSetApplyUpdates1->trigger();
        QCOMPARE(storedAmount(u"パン"_s), 300);

        keys(u"1234="_s);
        clickAmountOfLine(0);
        press("Bpaste");
        QCOMPARE(lines->fieldByName(u"KINGAKU"_s)->asCurrency(), Currency::fromInt(1234));
        press("ShpBtnPost");
        page->lineActions()->DataSetApplyUpdates1->trigger();
        QTRY_COMPARE(storedAmount(u"パン"_s), 1234);

        book().values->CurLockDate = today;
        CopyLockDate(dm->bookData(), book().values->CurLockDate);
        QVERIFY(page->LoadCell(food, -1, false, today));
        QTRY_VERIFY(!page->cellLoadPending());
        keys(u"5="_s);
        clickAmountOfLine(0);
        dialogs.answer(mrOk, u"ロックされた日付"_s);
        press("Bpaste");
        QVERIFY(dialogs.done());
        QVERIFY(!lines->isEditing());
        QCOMPARE(lines->fieldByName(u"KINGAKU"_s)->asCurrency(), Currency::fromInt(1234));
        QCOMPARE(storedAmount(u"パン"_s), 1234);
    }

    // The book holds yen: a worked-out 1.5 is pasted as the number it is and
    // refused by the book's decimals, 1 ÷ 3 (more than four decimals on the
    // display) by the rule of every amount; neither is rounded into the line,
    // and the line being typed keeps what was typed into it.
    void pasteOfDecimalsTheBookCannotHoldIsRefused()
    {
        DialogQueue dialogs;
        TMeisaiClientDataSet *lines = todaysNewLine(u"牛乳"_s, u"250"_s);
        QVERIFY(lines->isEditing());

        const struct
        {
            const char *keys;
            const char *display;
            QString said;
        } cases[] = {
            {"3/2=", "1.5", u"電卓の値「1.5」は貼り付けできません。\r1.5：この家計簿の金額は小数点以下 0 桁までです。"_s},
            {"1/3=", "0.33333333", u"金額の小数点以下の桁数が多すぎます。"_s},
        };
        for (const auto &c : cases) {
            press("Bac");
            keys(QString::fromLatin1(c.keys));
            QCOMPARE(calc->registerA().DisplayText, QString::fromLatin1(c.display));
            dialogs.answer(mrOk, c.said);
            press("Bpaste");
            QVERIFY2(dialogs.done(), c.keys);
            QVERIFY(lines->isEditing());
            QCOMPARE(lines->fieldByName(u"HinmeiName"_s)->asString(), u"牛乳"_s);
            QCOMPARE(lines->fieldByName(u"KINGAKU"_s)->asCurrency(), Currency::fromInt(250));
        }
        page->lineActions()->DataSetApplyUpdates1->trigger();
        QTRY_COMPARE(storedAmount(u"牛乳"_s), 250);
    }

    // What an expression typed into the amount works out is rounded by the
    // book's rule, as the user asked for a computation; a number typed with
    // a decimal the book does not hold is refused, naming it.
    void typedExpressionIsRoundedTypedDecimalIsRefused()
    {
        DialogQueue dialogs;
        TMeisaiClientDataSet *lines = todaysNewLine(u"卵"_s, u"1000/3"_s);
        QCOMPARE(lines->fieldByName(u"KINGAKU"_s)->asCurrency(), Currency::fromInt(333));
        dialogs.answer(mrOk, u"1.5：この家計簿の金額は小数点以下 0 桁までです。"_s);
        QLineEdit *editor = nullptr;
        openCellEditor(page, u"KINGAKU"_s, editor);
        QVERIFY(editor);
        typeText(editor, u"1.5"_s);
        QTest::keyClick(editor, Qt::Key_Tab);
        QTRY_VERIFY(dialogs.done());
        QCOMPARE(lines->fieldByName(u"KINGAKU"_s)->asCurrency(), Currency::fromInt(333));
        if (page->MyDbGridMeisai->editorMode())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        page->lineActions()->DataSetApplyUpdates1->trigger();
        QTRY_COMPARE(storedAmount(u"卵"_s), 333);
    }
};

QTEST_MAIN(TestCalcPaste)
#include "tst_calcpaste.moc"
