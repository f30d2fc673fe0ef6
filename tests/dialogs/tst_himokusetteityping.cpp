#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QWindow>
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "controls/FrameBtn.h"
#include "controls/MySpeedButton.h"
#include "dialogs/EngineDialogs.h"
#include "dialogs/FormHimokuSettei.h"
#include "dialogs/HimokuListView.h"
#include "dialogs/HimokuSetteiRows.h"
#include "session/DatMod.h"
#include "engine/Utils.h"
#include "platform/db/Currency.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

// The category and account settings as a user types into them: a value still
// in its box, or in the list view's open cell, when a button is clicked (the
// buttons take no focus, so the box is never left first) reaches the book, or
// is refused with its reason and stays to be corrected.
class TestHimokuSetteiTyping : public QObject, private BookFixture::BookPlace
{
    Q_OBJECT

    Database &db() { return dm->bookData().MainDatabase; }

    // The column as the book holds it; an amount as its whole yen.
    QString stored(int code, const QString &field)
    {
        const QVariant v = db().scalar(u"SELECT %1 FROM Himoku WHERE CODE = ?"_s.arg(field), {code});
        return field == u"SYOKIZAN"_s ? QString::number(qRound64(v.toDouble())) : v.toString();
    }

    static TMySpeedButton *button(QWidget *dialog, const QString &caption)
    {
        for (auto *b : dialog->findChildren<TMySpeedButton *>())
            if (b->text() == caption && b->isVisibleTo(dialog))
                return b;
        return nullptr;
    }

    static void showActive(QDialog &dialog)
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
    }

    // Clicks into the box and types over what it shows, leaving the focus there.
    static void typeOver(QLineEdit *box, const QString &text)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(box->hasFocus());
        box->selectAll();
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(box, text);
        else
            box->insert(text); // committed by the input method
        QVERIFY(box->hasFocus());
    }

    // Clicks the buttons in turn; the dialog may close on the last one.
    static void click(TFormHimokuSettei &dialog, const QStringList &buttons)
    {
        for (const QString &caption : buttons) {
            if (caption == u"×"_s) {
                // The window's close box: a close request from the window system.
                dialog.windowHandle()->close();
                continue;
            }
            TMySpeedButton *b = button(&dialog, caption);
            QVERIFY2(b, qPrintable(caption));
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }

    // The list view in edit mode, the cell of code's field opened: its text
    // box, with the focus.
    static QLineEdit *openListCell(TFormHimokuSettei &dialog, int code, const QString &field)
    {
        QTest::mouseClick(dialog.FrBtnItiran, Qt::LeftButton);
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"一覧の編集可能モード"_s);
            QTest::mouseClick(dialog.FrBtnEditGrid, Qt::LeftButton);
            if (!dialogs.done())
                return nullptr;
        }
        THimokuListView *list = dialog.MyDBGrid1;
        QTableWidgetItem *item =
            list->item(dialog.rows().indexOfCode(code), int(THimokuListView::fields().indexOf(field)));
        if (!item)
            return nullptr;
        list->setFocus();
        list->setCurrentItem(item);
        list->editItem(item);
        QWidget *editor = list->indexWidget(list->currentIndex());
        auto *combo = qobject_cast<QComboBox *>(editor);
        QLineEdit *edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(editor);
        if (edit)
            edit->setFocus();
        return edit;
    }

private slots:
    void init()
    {
        openPlaceWithDialogs();
        const QString folder = makeBook(u"家計簿"_s);
        QVERIFY(!folder.isEmpty());
        QString f = folder;
        QVERIFY(dm->OpenBook(u"家計簿"_s, f));
        book().values->KouzaUseFlag = true;
    }
    void cleanup() { closePlace(); }

    // A box of the record panel typed into and a button clicked while it
    // still has the focus: the book holds what was typed.
    void buttonTakesTheTypedBox_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        const QString balance = u"DBEditSyokizan"_s, memo = u"memo"_s;
        struct Road
        {
            const char *name;
            QStringList buttons;
        };
        const QList<Road> roads{{"保存", {u"保存"_s}},
                                {"登録 then 保存", {u"登録"_s, u"保存"_s}},
                                {"閉じる", {u"閉じる"_s}},
                                {"×", {u"×"_s}}};
        for (const Road &r : roads) {
            QTest::addRow("口座 初期残高 %s", r.name) << 3 << balance << u"400000"_s << r.buttons << u"SYOKIZAN"_s
                                                   << u"400000"_s;
            QTest::addRow("口座 メモ %s", r.name) << 3 << memo << u"引落し 27日"_s << r.buttons << u"MEMO"_s
                                               << u"引落し 27日"_s;
            QTest::addRow("支出 メモ %s", r.name) << 2 << memo << u"外食も含む"_s << r.buttons << u"MEMO"_s
                                               << u"外食も含む"_s;
            QTest::addRow("収入 メモ %s", r.name) << 1 << memo << u"手取り"_s << r.buttons << u"MEMO"_s << u"手取り"_s;
        }
        // 次 leaves the row; the close that follows saves only what the rows hold.
        QTest::newRow("口座 初期残高 次") << 3 << balance << u"1000*2"_s << QStringList{u"次"_s, u"閉じる"_s}
                                   << u"SYOKIZAN"_s << u"2000"_s;
        // A minus typed over the shown balance is a negative balance, not the
        // shown one less 1; "*2" still works on the shown one.
        QTest::newRow("口座 初期残高 negative") << 3 << balance << u"-1"_s << QStringList{u"保存"_s} << u"SYOKIZAN"_s
                                        << u"-1"_s;
        QTest::newRow("口座 メモ 次") << 3 << memo << u"給与口座"_s << QStringList{u"次"_s, u"閉じる"_s} << u"MEMO"_s
                                 << u"給与口座"_s;
    }
    void buttonTakesTheTypedBox()
    {
        QFETCH(int, page);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QStringList, buttons);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        TFormHimokuSettei dialog(book());
        dialog.CmbBoxTitle->setCurrentIndex(page - 1);
        QCOMPARE(dialog.pageKind(), page);
        QVERIFY(dialog.currentRow() >= 0);
        const int code = dialog.rows().row(dialog.currentRow()).code();
        QVERIFY(code > 0);
        const QString before = this->stored(code, field);
        QVERIFY(before != stored);
        showActive(dialog);
        QLineEdit *edit = box == u"memo"_s ? (page == 3 ? dialog.DBEditKouzaMemo : dialog.DBEditHimokuMemo)
                                           : dialog.DBEditSyokizan;
        typeOver(edit, typed);
        click(dialog, buttons);
        QCOMPARE(this->stored(code, field), stored);
        if (buttons.last() == u"保存"_s)
            QCOMPARE(edit->text(), field == u"SYOKIZAN"_s ? KingakuToStr(Currency::fromInt(stored.toInt())) : stored);
    }

    // An opening balance that is no amount is refused by each button with
    // its reason: the dialog stays, the box keeps the text with the focus,
    // and the book keeps what it held until the text is corrected.
    void refusedBalanceStaysInItsBox_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("保存") << u"保存"_s;
        QTest::newRow("登録") << u"登録"_s;
        QTest::newRow("次") << u"次"_s;
        QTest::newRow("閉じる") << u"閉じる"_s;
        QTest::newRow("×") << u"×"_s;
    }
    void refusedBalanceStaysInItsBox()
    {
        QFETCH(QString, button);
        TFormHimokuSettei dialog(book());
        dialog.CmbBoxTitle->setCurrentIndex(2);
        const int code = dialog.rows().row(dialog.currentRow()).code();
        const QString before = stored(code, u"SYOKIZAN"_s);
        showActive(dialog);
        typeOver(dialog.DBEditSyokizan, u"5000+"_s);
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"式が正しくありません。"_s);
            click(dialog, {button});
            QVERIFY(dialogs.done());
        }
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.rows().row(dialog.currentRow()).code(), code);
        QCOMPARE(dialog.DBEditSyokizan->text(), u"5000+"_s);
        QTRY_VERIFY(dialog.DBEditSyokizan->hasFocus());
        QCOMPARE(stored(code, u"SYOKIZAN"_s), before);
        QTest::keyClick(dialog.DBEditSyokizan, Qt::Key_End);
        QTest::keyClick(dialog.DBEditSyokizan, Qt::Key_Backspace);
        click(dialog, {u"閉じる"_s});
        QVERIFY(!dialog.isVisible());
        QCOMPARE(stored(code, u"SYOKIZAN"_s).toInt(), 5000);
    }

    // A category or account name keeps one rule, 20 characters whatever
    // they are (the import and the book itself count the same way): twenty
    // kanji are taken whole; a 21st character typed or a longer name pasted
    // is refused with the rule and the box keeps what it had; a longer name
    // typed into the list view's cell is refused by 保存 with the rule.
    void categoryNamesKeepTheirRule_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("road"); // "type", "paste" or "list"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("told"); // empty: taken
        QTest::addColumn<QString>("stored");
        const QString twenty = u"水道光熱費電気代ガス代水道代灯油代下水道"_s;
        QTest::newRow("支出 twenty kanji") << 2 << u"type"_s << twenty << QString() << twenty;
        QTest::newRow("口座 twenty letters")
            << 3 << u"type"_s << u"Savings account no.1"_s << QString() << u"Savings account no.1"_s;
        QTest::newRow("支出 a 21st character")
            << 2 << u"type"_s << twenty + u"等"_s << u"20文字までしか入力できません。（21文字あります。）"_s << twenty;
        QTest::newRow("口座 a long name pasted") << 3 << u"paste"_s << twenty + u"口座の名前"_s
                                                 << u"20文字までしか入力できません。（25文字あります。）"_s << twenty;
        // Composed over the selected name and committed, as an input method
        // types: the name shown before the composition stays whole.
        QTest::newRow("支出 a long name composed") << 2 << u"compose"_s << twenty + u"等"_s
                                                  << u"20文字までしか入力できません。（21文字あります。）"_s << QString();
        QTest::newRow("収入 the list's cell")
            << 1 << u"list"_s << twenty + u"等"_s << u"費目・口座名は 20 文字までです。"_s << QString();
    }
    void categoryNamesKeepTheirRule()
    {
        QFETCH(int, page);
        QFETCH(QString, road);
        QFETCH(QString, typed);
        QFETCH(QString, told);
        QFETCH(QString, stored);
        TFormHimokuSettei dialog(book());
        dialog.CmbBoxTitle->setCurrentIndex(page - 1);
        const int code = dialog.rows().row(dialog.currentRow()).code();
        const QString before = this->stored(code, u"NAME"_s);
        showActive(dialog);
        DialogQueue dialogs;
        if (road == u"list"_s)
            dialogs.answer(mrOk, u"一覧の編集可能モード"_s);
        if (!told.isEmpty())
            dialogs.answer(mrOk, told);
        if (road == u"list"_s) {
            QTest::mouseClick(dialog.FrBtnItiran, Qt::LeftButton);
            QTest::mouseClick(dialog.FrBtnEditGrid, Qt::LeftButton);
            THimokuListView *list = dialog.MyDBGrid1;
            QTableWidgetItem *item =
                list->item(dialog.rows().indexOfCode(code), int(THimokuListView::fields().indexOf(u"NAME"_s)));
            QVERIFY(item);
            list->setFocus();
            list->setCurrentItem(item);
            list->editItem(item);
            auto *cell = qobject_cast<QLineEdit *>(list->indexWidget(list->currentIndex()));
            QVERIFY(cell);
            cell->setFocus();
            cell->selectAll();
            cell->insert(typed);
            click(dialog, {u"保存"_s});
            QString why;
            QVERIFY2(dialogs.done(&why), qPrintable(why));
            QCOMPARE(this->stored(code, u"NAME"_s), before);
            return;
        }
        QLineEdit *box = page == 3 ? dialog.DBEditKouzaName : dialog.DBEditHimokuName;
        if (road == u"paste"_s) {
            typeOver(box, stored);
            QGuiApplication::clipboard()->setText(typed);
            box->selectAll();
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else if (road == u"compose"_s) {
            QTest::mouseClick(box, Qt::LeftButton);
            QTRY_VERIFY(box->hasFocus());
            box->selectAll();
            QInputMethodEvent preedit(typed, {});
            QApplication::sendEvent(box, &preedit);
            QInputMethodEvent commit;
            commit.setCommitString(typed);
            QApplication::sendEvent(box, &commit);
        } else if (told.isEmpty()) {
            typeOver(box, typed);
        } else {
            // Up to the rule, then one character more, as an input method
            // commits it.
            typeOver(box, stored);
            box->end(false);
            box->insert(typed.mid(stored.size()));
        }
        QTRY_VERIFY(dialogs.pending() == 0);
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        const QString kept = road == u"compose"_s ? before : stored;
        QCOMPARE(box->text(), kept);
        click(dialog, {u"保存"_s});
        QCOMPARE(this->stored(code, u"NAME"_s), kept);
    }

    // The list view in edit mode: a cell still being edited when 保存 or
    // 閉じる is clicked is read by its column's rule and saved; a text the rule
    // does not read is refused with its reason and stays in the reopened
    // cell, and nothing is saved until it is corrected.
    // A name longer than the rule, kept from before it, is shortened a
    // Backspace at a time without a word (the user is doing what the rule
    // asks), and 保存 takes it once it fits.
    void longNameShortenedWithoutAWord()
    {
        int code = 0;
        {
            TFormHimokuSettei first(book());
            first.CmbBoxTitle->setCurrentIndex(1);
            code = first.rows().row(first.currentRow()).code();
        }
        const QString twenty = u"水道光熱費電気代ガス代水道代灯油代下水"_s + u"𠮷"_s;
        // Written as a book from before the rule holds it.
        db().exec(u"DROP TRIGGER HimokuRules_Update"_s);
        {
            Statement st(db(), u"UPDATE Himoku SET NAME = ? WHERE CODE = ?"_s);
            st.bind(1, twenty + u"代金の名前"_s);
            st.bind(2, code);
            st.exec();
        }
        TFormHimokuSettei dialog(book());
        dialog.CmbBoxTitle->setCurrentIndex(1);
        QCOMPARE(dialog.rows().row(dialog.currentRow()).code(), code);
        showActive(dialog);
        QLineEdit *box = dialog.DBEditHimokuName;
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_End);
        {
            DialogQueue dialogs; // none may come
            for (int i = 0; i < 5; ++i)
                QTest::keyClick(box, Qt::Key_Backspace);
            QApplication::processEvents();
            QVERIFY(dialogs.done());
        }
        QCOMPARE(box->text(), twenty);
        // Once it fits, the rule holds again: a character more is refused.
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"20文字までしか入力できません。（21文字あります。）"_s);
            QTest::keyClick(box, Qt::Key_X);
            QTRY_COMPARE(dialogs.pending(), 0);
            QVERIFY(dialogs.done());
        }
        QCOMPARE(box->text(), twenty);
        click(dialog, {u"保存"_s});
        QCOMPARE(stored(code, u"NAME"_s), twenty);
    }

    void listCellBeingEditedIsTaken_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");  // empty: refused
        QTest::addColumn<QString>("message");
        QTest::newRow("保存 name") << u"保存"_s << u"NAME"_s << u"外食費"_s << u"外食費"_s << QString();
        QTest::newRow("閉じる name") << u"閉じる"_s << u"NAME"_s << u"外食費"_s << u"外食費"_s << QString();
        QTest::newRow("保存 closing day") << u"保存"_s << u"SIMEBI"_s << u"20"_s << u"20"_s << QString();
        QTest::newRow("閉じる tax") << u"閉じる"_s << u"ZEIATUKAI"_s << u"外税"_s << u"2"_s << QString();
        QTest::newRow("保存 name in use") << u"保存"_s << u"NAME"_s << u"給与"_s << QString()
                                        << u"この名称は既に使用されていますので登録できません。"_s;
        QTest::newRow("閉じる closing day 40") << u"閉じる"_s << u"SIMEBI"_s << u"40"_s << QString()
                                             << u"「締日」に「40」は入力できません。"_s;
    }
    void listCellBeingEditedIsTaken()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        TFormHimokuSettei dialog(book());
        const int food = db().scalar(u"SELECT CODE FROM Himoku WHERE NAME = '食費'"_s).toInt();
        const QString before = this->stored(food, field);
        showActive(dialog);
        const int line = dialog.rows().indexOfCode(food);
        const int column = int(THimokuListView::fields().indexOf(field));
        THimokuListView *list = dialog.MyDBGrid1;
        QLineEdit *lineEdit = openListCell(dialog, food, field);
        QVERIFY(lineEdit);
        lineEdit->selectAll();
        if (typed.at(0).unicode() < 128)
            QTest::keyClicks(lineEdit, typed);
        else
            lineEdit->insert(typed);
        {
            DialogQueue dialogs;
            if (!message.isEmpty())
                dialogs.answer(mrOk, message);
            click(dialog, {button});
            QVERIFY(dialogs.done());
        }
        if (!stored.isEmpty()) {
            QVERIFY(button == u"保存"_s || !dialog.isVisible());
            QCOMPARE(this->stored(food, field), stored);
            return;
        }
        QVERIFY(dialog.isVisible());
        QCOMPARE(this->stored(food, field), before);
        QWidget *reopened = list->indexWidget(list->currentIndex());
        QVERIFY(reopened);
        QCOMPARE(list->currentIndex(), list->model()->index(line, column));
        auto *again = qobject_cast<QComboBox *>(reopened) ? qobject_cast<QComboBox *>(reopened)->lineEdit()
                                                           : qobject_cast<QLineEdit *>(reopened);
        QVERIFY(again);
        QCOMPARE(again->text(), typed);
        QTRY_VERIFY(again->hasFocus());
    }

    // Escape with an edit open gives up what was typed (the box or cell shows
    // the value as it was), a box already left with Tab too, and only a
    // second Escape closes the dialog as 閉じる does: the book never gets the
    // typed value.
    void escapeGivesUpTheTypingThenCloses_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("初期残高 box") << u"box"_s << u"SYOKIZAN"_s << u"400000"_s;
        QTest::newRow("初期残高 box left with Tab") << u"box, Tab"_s << u"SYOKIZAN"_s << u"400000"_s;
        QTest::newRow("名称 box left with Tab") << u"box, Tab"_s << u"NAME"_s << u"Z"_s;
        QTest::newRow("初期残高 list cell") << u"list"_s << u"SYOKIZAN"_s << u"400000"_s;
        QTest::newRow("締日 list cell") << u"list"_s << u"SIMEBI"_s << u"20"_s;
        QTest::newRow("名称 list cell") << u"list"_s << u"NAME"_s << u"外食費"_s;
    }
    void escapeGivesUpTheTypingThenCloses()
    {
        QFETCH(QString, where);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        TFormHimokuSettei dialog(book());
        showActive(dialog);
        int code = 0;
        QLineEdit *edit = nullptr;
        QString shown;
        if (where.startsWith(u"box"_s)) {
            dialog.CmbBoxTitle->setCurrentIndex(2);
            code = dialog.rows().row(dialog.currentRow()).code();
            edit = field == u"NAME"_s ? dialog.DBEditKouzaName : dialog.DBEditSyokizan;
            shown = edit->text();
            // A name is typed on to the end of the one shown (現金 → 現金Z).
            typeOver(edit, field == u"NAME"_s ? shown + typed : typed);
            if (where.endsWith(u"Tab"_s)) {
                QTest::keyClick(edit, Qt::Key_Tab);
                QVERIFY(!edit->hasFocus());
            }
        } else {
            if (field != u"NAME"_s)
                dialog.CmbBoxTitle->setCurrentIndex(2);
            code = db().scalar(u"SELECT CODE FROM Himoku WHERE NAME = '%1'"_s
                                   .arg(field == u"NAME"_s ? u"食費"_s : u"現金"_s))
                       .toInt();
            edit = openListCell(dialog, code, field);
            QVERIFY(edit);
            shown = dialog.MyDBGrid1->currentItem()->text();
            edit->selectAll();
            if (typed.at(0).unicode() < 128)
                QTest::keyClicks(edit, typed);
            else
                edit->insert(typed);
        }
        const QString before = stored(code, field);
        DialogQueue dialogs; // none may come
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        if (where.startsWith(u"box"_s)) {
            QCOMPARE(edit->text(), shown);
        } else {
            QVERIFY(!dialog.MyDBGrid1->indexWidget(dialog.MyDBGrid1->currentIndex()));
            QCOMPARE(dialog.MyDBGrid1->currentItem()->text(), shown);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(stored(code, field), before);
        QVERIFY(dialogs.done());
    }
};

QTEST_MAIN(TestHimokuSetteiTyping)
#include "tst_himokusetteityping.moc"
