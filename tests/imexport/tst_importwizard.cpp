#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "ImportFixture.h"
#include "JournalLine.h"
#include "controls/FrameBtn.h"
#include "controls/MyDBNavigator.h"
#include "dialogs/ModalForm.h"
#include "session/DatMod.h"
#include "imexport/FormImExport.h"
#include "imexport/FormImport.h"
#include "imexport/FormMatchList.h"
#include "imexport/FormProgress.h"
#include "imexport/FormSelectHimoku.h"
#include "imexport/FormSelectAite.h"
#include "imexport/FormZei.h"
#include "imexport/FormZeiSelect.h"
#include "imexport/FrameFieldMatch.h"
#include "imexport/ImportReviewPage.h"
#include "imexport/ImportRowsModel.h"
#include "platform/prompt/DialogScript.h"
#include "platform/system/ShiftJis.h"

using namespace Qt::StringLiterals;
using ImportFixture::acceptAite;
using ImportFixture::acceptZei;
using ImportFixture::scalarInt;
using ImportFixture::snapshot;

namespace {

// A bank statement: date, description, withdrawal, deposit... here one amount
// column with the sign of the movement and the category in the text.
const QString kStatement = u"取引日,摘要,金額,残高\r\n"
                           u"2026/01/05,食費,\"1,200\",98800\r\n"
                           u"2026/01/10,給与,\"250,000\",348800\r\n"
                           u"2026/01/12,日用品,\"3,400\",345400\r\n"_s;

} // namespace

// The import window, its field matching and the import and export dialog, as
// the user drives them, on books made from the shipped template.
class TestImportWizard : public QObject, private ImportFixture::ImportPlace
{
    Q_OBJECT

    void matchStatement(TFrameFieldMatch &page, bool thousandsSeparator = true)
    {
        page.RGrpFieldName->button(1)->click();
        if (thousandsSeparator)
            page.CmbBoxThousand->setCurrentIndex(1);
        page.SetTarget(0, u"日付"_s);
        page.SetTarget(1, u"費目"_s);
        page.SetTarget(2, u"金額"_s);
    }

private slots:
    void init() { QVERIFY(openBook()); }
    void cleanup() { closePlace(); }

    void statementThroughTheWizard()
    {
        TFormImport form(book(), db(), file(u"bank.csv"_s, toShiftJis(kStatement)), true);
        QVERIFY(form.Prepare());
        QVERIFY(form.ShowingMatching());
        TFrameFieldMatch &page = *form.FrameFieldMatch;
        QCOMPARE(page.VlLstField->rowCount(), 4);
        QCOMPARE(page.VlLstField->item(0, 0)->text(), u"フィールド0"_s);
        matchStatement(page);
        QCOMPARE(page.VlLstField->item(1, 0)->text(), u"摘要"_s);
        QCOMPARE(page.SoftGrid1->item(2, 2)->text(), u"食費"_s); // the preview starts after the captions
        form.FrameFieldMatchClrBtnOKClick();
        QVERIFY(!form.ShowingMatching());
        QCOMPARE(form.Review->LbRecCount->text(), u"3行"_s);
        QCOMPARE(form.Review->BtnSave->text(), u"次へ"_s);
        QCOMPARE(form.Review->Model->headerData(2, Qt::Horizontal).toString(), u"費目名"_s);

        const QStringList before = snapshot(db());
        acceptZei();
        acceptAite(u"普通預金"_s);
        form.BtnSaveClick();
        QVERIFY(form.ShowingConverted());
        QCOMPARE(form.Review->BvLbTitle->text(), u"変換されたデータ"_s);
        QCOMPARE(form.Review->BtnCancel->text(), u"戻る"_s);
        QCOMPARE(form.Review->Model->rowCount(), 3);
        QCOMPARE(form.Review->Model->data(form.Review->Model->index(1, 4)).toString(), u"普通預金"_s);
        // 戻る goes back one step, and nothing has been written.
        form.BtnCancelClick();
        QVERIFY(!form.ShowingConverted() && !form.ShowingMatching());
        QCOMPARE(snapshot(db()), before);
        acceptZei();
        acceptAite(u"普通預金"_s);
        form.BtnSaveClick();
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"3 行のデータをインポートしました。"_s);
        form.BtnSaveClick();
        QVERIFY(dialogs.done());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(scalarInt(db(), u"SELECT COUNT(*) FROM Master WHERE RECKIND = 201 AND KASICODE = 123"_s), 2);
        QCOMPARE(scalarInt(db(), u"SELECT COUNT(*) FROM Master WHERE KARICODE = 123 AND KASICODE = 101 "
                                 "AND KINGAKU = 250000"_s), 1);
        QCOMPARE(scalarInt(db(), u"SELECT ZEIATUKAI FROM Master WHERE KARICODE = 107"_s), 1);
    }

    // キャンセル on the rows read goes back to the matching as the user left
    // it: the commonest first mistake, a forgotten thousands separator, is
    // mended there without matching every column again.
    void wayBackKeepsTheMatching()
    {
        TFormImport form(book(), db(), file(u"bank.csv"_s, toShiftJis(kStatement)), true);
        QVERIFY(form.Prepare());
        form.show();
        TFrameFieldMatch &page = *form.FrameFieldMatch;
        matchStatement(page, false);
        QTest::mouseClick(page.ClrBtnOK, Qt::LeftButton);
        QVERIFY(!form.ShowingMatching());
        QCOMPARE(form.Import.FailedCount(form.Import.ImportClt), 3); // "1,200" is no amount without the separator
        QTest::mouseClick(form.Review->BtnCancel, Qt::LeftButton);
        QVERIFY(form.ShowingMatching());
        QCOMPARE((QStringList{page.Target(0), page.Target(1), page.Target(2), page.Target(3)}),
                 (QStringList{u"日付"_s, u"費目"_s, u"金額"_s, u"未使用"_s}));
        QCOMPARE(page.VlLstField->item(1, 0)->text(), u"摘要"_s);
        page.CmbBoxThousand->setCurrentIndex(1);
        QTest::mouseClick(page.ClrBtnOK, Qt::LeftButton);
        QVERIFY(!form.ShowingMatching());
        QCOMPARE(form.Import.FailedCount(form.Import.ImportClt), 0);
        QCOMPARE(form.Review->Memo1->item(form.Review->Memo1->count() - 1)->text(), u"エラーはありません。"_s);
    }

    // A refused row keeps its whole line and says which column and why; the
    // date forms of Japanese statements are read.
    void refusedRowsSayColumnAndReason()
    {
        const QString text = u"利用日,利用店名,利用金額\r\n"
                             u"2024/1/5,食費,1200\r\n"
                             u"2024-01-06,食費,800\r\n"
                             u"2024年1月7日,日用品,300\r\n"
                             u"1月4日,食費,500\r\n"
                             u"2024/1/8,食費,12OO\r\n"_s;
        TFormImport form(book(), db(), file(u"card.csv"_s, toShiftJis(text)), true);
        QVERIFY(form.Prepare());
        form.show();
        TFrameFieldMatch &page = *form.FrameFieldMatch;
        matchStatement(page, false);
        QTest::mouseClick(page.ClrBtnOK, Qt::LeftButton);
        QVERIFY(!form.ShowingMatching());
        QStringList listed;
        for (int i = 0; i < form.Review->Memo1->count(); ++i)
            listed << form.Review->Memo1->item(i)->text();
        QCOMPARE(listed, (QStringList{
                             u"5行目　エラー！！ 不正なデータ：1月4日,食費,500　→ 列「利用日」（日付）の「1月4日」は"
                             u"日付として読めません（日付の形式 yyyy/mm/dd）。"_s,
                             u"6行目　エラー！！ 不正なデータ：2024/1/8,食費,12OO　→ 列「利用金額」（金額）の「12OO」は"
                             u"金額として読めません（数字の桁区切り、通貨記号の設定も確かめてください）。"_s}));
        QList<QDate> dates;
        for (const auto &row : form.Import.ImportClt)
            if (row.good())
                dates << row[fRECDATE].toDate();
        QCOMPARE(dates, (QList<QDate>{QDate(2024, 1, 5), QDate(2024, 1, 6), QDate(2024, 1, 7)}));
        // The grid shows the refused rows with the file's values where they could not be read.
        auto cells = [&](int row) {
            QStringList texts;
            for (int c = 1; c < form.Review->Model->columnCount(); ++c)
                texts << form.Review->Model->data(form.Review->Model->index(row, c)).toString();
            return texts;
        };
        QCOMPARE(cells(3), (QStringList{u"1月4日"_s, u"食費"_s, u"500"_s, u"×"_s}));
        QCOMPARE(cells(4), (QStringList{u"2024/01/08"_s, u"食費"_s, u"12OO"_s, u"×"_s}));
    }

    // A bank statement with separate withdrawal and deposit columns, mapped
    // as a user would (the withdrawals as the amount): the deposits' empty
    // amounts are counted and shown in both reviews, never under
    // "エラーはありません。".
    void emptyAmountsAreShownBeforeSaving()
    {
        const QString text = u"取引日,摘要,お支払金額,お預り金額,残高\r\n"
                             u"2024/1/5,食費,\"1,200\",,98800\r\n"
                             u"2024/1/10,給与,,\"250,000\",348800\r\n"
                             u"2024/1/12,日用品,\"3,400\",,345400\r\n"
                             u"2024/1/25,給与,,\"1,000\",346400\r\n"_s;
        TFormImport form(book(), db(), file(u"bank.csv"_s, toShiftJis(text)), true);
        QVERIFY(form.Prepare());
        form.show();
        TFrameFieldMatch &page = *form.FrameFieldMatch;
        matchStatement(page);
        QTest::mouseClick(page.ClrBtnOK, Qt::LeftButton);
        const QString note = u"注意！！ 金額が空欄です。このまま保存すると 0 円の行になります。"_s;
        auto shown = [&] {
            QStringList texts;
            for (int i = 0; i < form.Review->Memo1->count(); ++i)
                texts << form.Review->Memo1->item(i)->text();
            return texts;
        };
        const QString count = u"金額が空欄の行が 2 行あります。このまま保存すると 0 円の行になります。"_s;
        QCOMPARE(form.Review->LbInfo->text(), count);
        QCOMPARE(shown(), (QStringList{u"3行目　"_s + note, u"5行目　"_s + note}));
        acceptZei();
        acceptAite(u"普通預金"_s);
        QTest::mouseClick(form.Review->BtnSave, Qt::LeftButton);
        QVERIFY(form.ShowingConverted());
        QCOMPARE(form.Review->LbInfo->text(), count);
        QVERIFY(!shown().contains(u"エラーはありません。"_s));
        QCOMPARE(shown().filter(note).size(), 2);
        // Saved, the user leaves them out (for a second import of the deposits).
        DialogQueue dialogs;
        dialogs.answer(mrNo, u"金額が空欄の行が 2 行あります。"_s);
        dialogs.answer(mrOk, u"2 行のデータをインポートしました。"_s);
        QTest::mouseClick(form.Review->BtnSave, Qt::LeftButton);
        QVERIFY(dialogs.done());
        QCOMPARE(scalarInt(db(), u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 2);
        QCOMPARE(scalarInt(db(), u"SELECT SUM(KINGAKU) FROM Master WHERE DATANO > 0 AND KASICODE = 123"_s), 4600);
    }

    // The preview names its rows by the file's lines, as its note and the
    // rows read name them: a quoted name over two lines is one row of the
    // line it starts on, blank lines are no rows but still count, and every
    // line is shown, those after a line of too many fields too.
    void previewRowsAreTheFileLines()
    {
        const QString text = u"取引日,費目,金額,メモ\r\n"
                             u"\r\n"
                             u"2026/01/05,食費,1200,\"お弁当\r\n2個\"\r\n"
                             u"2026/01/06,食費,300,外食,追加\r\n"
                             u"\r\n"
                             u"2026/01/07,日用品,400,\r\n"
                             u"2026/01/08,食費,500,\r\n"_s;
        TFormImport form(book(), db(), file(u"lines.csv"_s, toShiftJis(text)), true);
        QVERIFY(form.Prepare());
        form.show();
        TFrameFieldMatch &page = *form.FrameFieldMatch;
        // あり of 一行目にフィールド名, clicked on its round mark: the choice
        // is answered with the line of too many fields, named by its line.
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"フィールド数と、データ数が一致しません（5行目）。"_s);
        QAbstractButton *withCaptions = page.RGrpFieldName->button(1);
        QStyleOptionButton option;
        option.initFrom(withCaptions);
        QTest::mouseClick(withCaptions, Qt::LeftButton, {},
                          withCaptions->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, withCaptions).center());
        QVERIFY(withCaptions->isChecked());
        QVERIFY(dialogs.done());
        page.SetTarget(0, u"日付"_s);
        page.SetTarget(1, u"費目"_s);
        page.SetTarget(2, u"金額"_s);
        const auto cell = [&page](int r, int c) {
            const QTableWidgetItem *item = page.SoftGrid1->item(r, c);
            return item ? item->text() : QString();
        };
        QStringList labels, dates;
        for (int r = 2; r < page.SoftGrid1->rowCount(); ++r) {
            labels << cell(r, 0);
            dates << cell(r, 1);
        }
        QCOMPARE(labels.mid(0, 5), (QStringList{u"3行目"_s, u"5行目"_s, u"7行目"_s, u"8行目"_s, QString()}));
        QCOMPARE(dates.mid(0, 4), (QStringList{u"2026/01/05"_s, u"2026/01/06"_s, u"2026/01/07"_s, u"2026/01/08"_s}));
        QCOMPARE(cell(2, 4), u"お弁当\r\n2個"_s);
        // The longer line whole, its extra field in a column of its own.
        QCOMPARE((QStringList{cell(3, 3), cell(3, 4), cell(3, 5)}), (QStringList{u"300"_s, u"外食"_s, u"追加"_s}));
        QCOMPARE(page.LbFieldNote->text(), u"フィールド数と、データ数が一致しません（5行目）。\n"
                                           u"5行目は区切り記号「カンマ」で 5 項目、1行目は 4 項目です。"_s);
        QTest::mouseClick(page.ClrBtnOK, Qt::LeftButton);
        QVERIFY(!form.ShowingMatching());
        QStringList listed;
        for (int i = 0; i < form.Review->Memo1->count(); ++i)
            listed << form.Review->Memo1->item(i)->text();
        QCOMPARE(listed.filter(u"エラー"_s),
                 QStringList{u"5行目　エラー！！ 項目数が違います。（区切り記号「カンマ」で 5 項目、4 項目のはずです）"_s});
        QCOMPARE(form.Review->LbRecCount->text(), u"4行"_s);
    }

    // A signed statement writes withdrawals below zero. Through the wizard
    // they are listed and counted on both pages, never under
    // "エラーはありません。"; the save asks about them; a row of the locked
    // past is counted on the last page and in the end message with them.
    void negativeAmountsAreAskedAbout()
    {
        const QString text = u"取引日,摘要,金額\r\n"
                             u"2024/1/5,食費,-1200\r\n"
                             u"2024/1/10,給与,250000\r\n"
                             u"2024/1/12,日用品,-3400\r\n"
                             u"2023/12/20,食費,-500\r\n"_s;
        book().values->CurLockDate = QDate(2023, 12, 31);
        const auto unlock = qScopeGuard([this] { book().values->CurLockDate = QDate(); });
        TFormImport form(book(), db(), file(u"signed.csv"_s, toShiftJis(text)), true);
        QVERIFY(form.Prepare());
        form.show();
        matchStatement(*form.FrameFieldMatch, false);
        QTest::mouseClick(form.FrameFieldMatch->ClrBtnOK, Qt::LeftButton);
        QVERIFY(!form.ShowingMatching());
        auto shown = [&] {
            QStringList texts;
            for (int i = 0; i < form.Review->Memo1->count(); ++i)
                texts << form.Review->Memo1->item(i)->text();
            return texts;
        };
        const QString note = u"注意！！ 金額がマイナスです。このまま保存するとマイナスの金額の行になります。"_s;
        const QString count = u"金額がマイナスの行が 2 行あります。このまま保存するとマイナスの金額の行になります。"_s;
        QVERIFY(form.Review->LbInfo->text().contains(count));
        QCOMPARE(shown().filter(note), (QStringList{u"2行目　"_s + note, u"4行目　"_s + note}));
        QVERIFY(shown().contains(u"5行目　エラー！！ ロックされた日付のデータは入力できません。"_s));

        acceptZei();
        acceptAite(u"普通預金"_s);
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"1行　読み飛ばします。"_s);
            QTest::mouseClick(form.Review->BtnSave, Qt::LeftButton);
            QVERIFY(dialogs.done());
        }
        QVERIFY(form.ShowingConverted());
        QCOMPARE(form.Review->LbInfo->text(),
                 u"読み込んだデータのうち 1 行（ロックされた日付のデータ 1 行を含む）は書き込みません。\n"_s + count);
        QCOMPARE(shown().filter(note).size(), 2);
        QVERIFY(!shown().contains(u"エラーはありません。"_s));

        // Asked, the user leaves them out: only the salary is written.
        DialogQueue dialogs;
        dialogs.answer(mrNo, u"金額がマイナスの行が 2 行あります。\rマイナスの金額のまま保存しますか？"_s);
        dialogs.answer(mrOk, u"1 行のデータをインポートしました。\r"
                             u"3 行は書き込んでいません（ロックされた日付のデータ 1 行を含む）。"_s);
        QTest::mouseClick(form.Review->BtnSave, Qt::LeftButton);
        QVERIFY(dialogs.done());
        QCOMPARE(scalarInt(db(), u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 1);
        QCOMPARE(scalarInt(db(), u"SELECT COUNT(*) FROM Master WHERE DATANO > 0 AND KINGAKU < 0"_s), 0);
    }

    // The conversion and the save of a long statement show their progress
    // with キャンセル; a cancel leaves the rows on screen and the book as it
    // was, and the same button goes on afterwards.
    void conversionAndSaveShowProgressAndCancel()
    {
        QString text = u"取引日,摘要,金額\r\n"_s;
        for (int i = 0; i < 3000; ++i)
            text += u"2024/%1/%2,%3,%4\r\n"_s.arg(1 + i % 12).arg(1 + i % 28).arg(i % 2 ? u"食費"_s : u"日用品"_s).arg(100 + i);
        TFormImport form(book(), db(), file(u"long.csv"_s, toShiftJis(text)), true);
        QVERIFY(form.Prepare());
        form.show();
        TFrameFieldMatch &page = *form.FrameFieldMatch;
        matchStatement(page, false);
        QTest::mouseClick(page.ClrBtnOK, Qt::LeftButton);
        QVERIFY(!form.ShowingMatching());
        const QStringList before = snapshot(db());

        // The user presses キャンセル once the step's progress is up.
        {
            const ImportFixture::CancelWhenShown press(form.Progress, u"データ変換中"_s);
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"インポートがキャンセルされました。"_s);
            acceptZei();
            acceptAite(u"普通預金"_s);
            QTest::mouseClick(form.Review->BtnSave, Qt::LeftButton);
            QVERIFY(dialogs.done());
            QVERIFY(press.shown());
        }
        QVERIFY(!form.ShowingConverted() && !form.ShowingMatching());
        QVERIFY(form.Import.InterClt.isEmpty());
        QCOMPARE(form.Review->Model->rowCount(), 3000);
        QCOMPARE(snapshot(db()), before);

        acceptZei();
        acceptAite(u"普通預金"_s);
        QTest::mouseClick(form.Review->BtnSave, Qt::LeftButton);
        QVERIFY(form.ShowingConverted());
        QCOMPARE(form.Import.InterClt.size(), 3000);
        QVERIFY(!form.Progress->isVisible());

        {
            const ImportFixture::CancelWhenShown press(form.Progress, u"データ保存中"_s);
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"インポートがキャンセルされました。"_s);
            QTest::mouseClick(form.Review->BtnSave, Qt::LeftButton);
            QVERIFY(dialogs.done());
            QVERIFY(press.shown());
        }
        QVERIFY(form.ShowingConverted());
        QCOMPARE(snapshot(db()), before);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"3000 行のデータをインポートしました。"_s);
        QTest::mouseClick(form.Review->BtnSave, Qt::LeftButton);
        QVERIFY(dialogs.done());
        QCOMPARE(scalarInt(db(), u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 3000);
    }

    void matchingRefusals_data()
    {
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QString>("message");
        QTest::newRow("no date") << QStringList{u"費目"_s, u"金額"_s, u"未使用"_s} << u"日付フィールドが指定されていません。"_s;
        QTest::newRow("no category") << QStringList{u"日付"_s, u"金額"_s, u"未使用"_s}
                                     << u"費目フィールド　もしくは　入金先(借方)，出金元(貸方)フィールドが指定されていません。"_s;
        QTest::newRow("category and debit amount")
            << QStringList{u"日付"_s, u"費目"_s, u"借方金額"_s, u"貸方金額"_s}
            << u"費目フィールドと　借方金額，貸方金額フィールドは同時に指定できません。"_s;
        QTest::newRow("debit without credit") << QStringList{u"日付"_s, u"入金先(借方)"_s, u"金額"_s}
                                              << u"出金元(貸方)フィールドが指定されていません。"_s;
        QTest::newRow("no amount") << QStringList{u"日付"_s, u"費目"_s, u"数量"_s}
                                   << u"金額フィールドが指定されていません。"_s;
        QTest::newRow("debit tax alone") << QStringList{u"日付"_s, u"費目"_s, u"金額"_s, u"借方税扱"_s}
                                         << u"貸方税扱フィールドが指定されていません。"_s;
        QTest::newRow("good") << QStringList{u"日付"_s, u"費目"_s, u"金額"_s} << QString();
    }
    void matchingRefusals()
    {
        QFETCH(QStringList, targets);
        QFETCH(QString, message);
        TFieldMatching m;
        for (int i = 0; i < targets.size(); ++i)
            m.Keys << u"フィールド%1"_s.arg(i);
        m.Targets = targets;
        QCOMPARE(m.Check(), message);
    }

    // A bank's own file: unquoted, with a blank inside a description, read
    // under every default of the wizard, driven as a user drives it from the
    // import and export dialog. A blank is part of its field: the preview
    // keeps the line's three fields, and the line is saved under its name.
    void blanksInsideUnquotedFieldsThroughTheDialog()
    {
        const QString path = file(u"statement.csv"_s, toShiftJis(u"2026/11/01,食費,1200\r\n"
                                                                 u"2026/11/01,日用品,350\r\n"
                                                                 u"2026/11/02,ATM 引出,200\r\n"_s));
        DialogQueue dialogs;
        dialogs.openFile(path).answer(mrOk, u"3 行のデータをインポートしました。"_s);
        ModalForms::push([](QDialog &d) {
            auto &f = dynamic_cast<TFormImExport &>(d);
            f.show();
            QTabBar *tabs = f.PageControl1->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
            QTest::mouseClick(f.FrBtnSyousaiIm, Qt::LeftButton);
            QTest::mouseClick(f.BtnImport, Qt::LeftButton);
            return f.result();
        });
        QStringList preview;
        int failed = -1;
        QString shown;
        ModalForms::push([&](QDialog &d) {
            auto &form = dynamic_cast<TFormImport &>(d);
            form.show();
            TFrameFieldMatch &page = *form.FrameFieldMatch;
            for (int c = 1; c <= page.VlLstField->rowCount(); ++c)
                preview << (page.SoftGrid1->item(4, c) ? page.SoftGrid1->item(4, c)->text() : QString());
            page.SetTarget(0, u"日付"_s);
            page.SetTarget(1, u"費目"_s);
            page.SetTarget(2, u"金額"_s);
            QTest::mouseClick(page.ClrBtnOK, Qt::LeftButton);
            failed = form.Import.FailedCount(form.Import.ImportClt);
            shown = form.Review->Model->data(form.Review->Model->index(2, 2)).toString();
            acceptZei();
            acceptAite(u"普通預金"_s);
            QTest::mouseClick(form.Review->BtnSave, Qt::LeftButton);
            QTest::mouseClick(form.Review->BtnSave, Qt::LeftButton);
            return form.result();
        });
        // The one name the book does not have, made an expense category.
        ModalForms::push([](QDialog &d) {
            auto &f = dynamic_cast<TFormSelectHimoku &>(d);
            if (f.LbText->text() != u"ATM 引出"_s)
                return int(mrCancel);
            f.RdBtnNew->setChecked(true);
            f.SyuSiIdo->button(1)->setChecked(true);
            return f.BtnOKClick() ? int(mrOk) : int(mrCancel);
        });
        TFormImExport dialog(book(), db());
        dialog.RunImportExport();
        QVERIFY(dialogs.done());
        QCOMPARE(ModalForms::pending(), 0);
        QCOMPARE(preview, (QStringList{u"2026/11/02"_s, u"ATM 引出"_s, u"200"_s}));
        QCOMPARE(failed, 0);
        QCOMPARE(shown, u"ATM 引出"_s);
        QCOMPARE(scalarInt(db(), u"SELECT COUNT(*) FROM Master M JOIN Himoku H ON H.CODE = M.KARICODE "
                                 "WHERE H.NAME = 'ATM 引出' AND H.BUNRUI = 2 AND M.KINGAKU = 200 "
                                 "AND M.RECDATE = '2026-11-02'"_s),
                 1);
        QCOMPARE(scalarInt(db(), u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 3);
    }

    // A new category's name in the import's dialog is free as the category
    // settings see it: any row of the book holding it takes it, the group
    // and system rows the dialog does not offer included.
    void newCategoryNameTakenAsTheSettingsSay_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a group row") << u"収入"_s << true;
        QTest::newRow("a system row") << u"口座フリー入力用"_s << true;
        QTest::newRow("a category offered") << u"食費"_s << true;
        QTest::newRow("a free name") << u"ペット費"_s << false;
    }
    void newCategoryNameTakenAsTheSettingsSay()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        THimokuConvert convert(&db());
        TFormSelectHimoku category(convert, u"ペット"_s, false, 0x0F, false);
        category.show();
        QTest::mouseClick(category.RdBtnNew, Qt::LeftButton);
        category.LbdEditNew->setFocus();
        category.LbdEditNew->selectAll();
        category.LbdEditNew->insert(typed); // as an input method commits it
        QTest::mouseClick(category.SyuSiIdo->button(1), Qt::LeftButton);
        DialogQueue dialogs;
        if (taken)
            dialogs.answer(mrOk, u"この名称は既に使用されています。"_s);
        QTest::mouseClick(category.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QString why;
        QVERIFY2(dialogs.done(&why), qPrintable(why));
        QCOMPARE(category.isVisible(), taken);
        if (!taken)
            QCOMPARE(category.Name, typed);
    }

    // The choice dialogs of the import refuse an OK without an answer with a
    // warning and its one OK button (neither a question with はい／いいえ nor
    // the title 確認), and stay open for the answer.
    void choiceRefusalsAreWarnings()
    {
        const auto pressOk = [](QDialog &d) {
            d.show();
            QTest::mouseClick(d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        };
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"新規名称を入力してください。"_s)
            .answer(mrOk, u"相手口座を指定してください。"_s)
            .answer(mrOk, u"税扱いを指定してください。"_s);
        THimokuConvert convert(&db());
        TFormSelectHimoku category(convert, u"ATM 引出"_s, false, 0x0F, false);
        category.RdBtnNew->setChecked(true);
        category.LbdEditNew->clear();
        pressOk(category);
        TFormSelectAite counterpart(convert, QString());
        counterpart.CmbBoxAite->setCurrentText(QString());
        pressOk(counterpart);
        TFormZeiSelect tax(u"税込"_s);
        pressOk(tax);
        QVERIFY(dialogs.done());
        for (const DialogScript::Shown &shown : dialogs.shown())
            QVERIFY2(shown.caption == u"警告"_s, qPrintable(shown.caption + u": "_s + shown.text));
        for (QDialog *d : std::initializer_list<QDialog *>{&category, &counterpart, &tax})
            QVERIFY(d->isVisible() && d->result() == 0);
    }

    // New categories follow the book's rule whatever the file holds: the
    // dialog offers the name it makes (a line break as a blank, a name over
    // 20 characters cut, as the category settings' box takes no more) and
    // says what was cut; both pages show the name that will be stored, the
    // file's one behind it; the cut name keeps the whole one in its memo, is
    // told at the end, and is found again by it next time.
    void newCategoryNamesFollowTheBookRule()
    {
        const QString longName = u"外食・レストラン・カフェ・喫茶店・ファストフード代"_s; // 25 characters
        const QString cut = u"外食・レストラン・カフェ・喫茶店・ファス"_s;
        const QString text = u"取引日,摘要,金額\r\n2026/01/05,\"食費\r\n外食\",800\r\n2026/01/06,"_s + longName
                             + u",1200\r\n"_s;
        const QString path = file(u"names.csv"_s, toShiftJis(text));
        QStringList offered, notes;
        for (int i = 0; i < 2; ++i)
            ModalForms::push([&](QDialog &d) {
                auto &f = dynamic_cast<TFormSelectHimoku &>(d);
                f.RdBtnNew->setChecked(true);
                offered << f.LbdEditNew->text();
                notes << f.LbNameNote->text();
                f.SyuSiIdo->button(1)->setChecked(true);
                return f.BtnOKClick() ? int(mrOk) : int(mrCancel);
            });
        {
            TFormImport form(book(), db(), path, true);
            QVERIFY(form.Prepare());
            form.show();
            matchStatement(*form.FrameFieldMatch, false);
            QTest::mouseClick(form.FrameFieldMatch->ClrBtnOK, Qt::LeftButton);
            QCOMPARE(offered, (QStringList{u"食費 外食"_s, cut}));
            QCOMPARE(notes.at(0), QString());
            QVERIFY2(notes.at(1).contains(u"「"_s + longName + u"」を「"_s + cut + u"」として登録します"_s),
                     qPrintable(notes.at(1)));
            const QModelIndex read = form.Review->Model->index(1, 2);
            QCOMPARE(form.Review->Model->data(read).toString(), cut);
            QCOMPARE(form.Review->Model->data(read, Qt::ToolTipRole).toString(), u"ファイルの名称："_s + longName);
            acceptZei();
            acceptAite(u"普通預金"_s);
            QTest::mouseClick(form.Review->BtnSave, Qt::LeftButton);
            QVERIFY(form.ShowingConverted());
            QCOMPARE(form.Review->Model->data(form.Review->Model->index(1, 4)).toString(), cut);
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"2 行のデータをインポートしました。"_s);
            dialogs.answer(mrOk, u"名称が長すぎる費目か存在します。"_s);
            QTest::mouseClick(form.Review->BtnSave, Qt::LeftButton);
            QVERIFY(dialogs.done());
            QVERIFY(dialogs.shownTexts().last().contains(longName));
        }
        QCOMPARE(scalarInt(db(), u"SELECT COUNT(*) FROM Himoku WHERE NAME = '食費 外食' AND BUNRUI = 2"_s), 1);
        QCOMPARE(scalarInt(db(), u"SELECT COUNT(*) FROM Himoku WHERE NAME LIKE '%' || char(10) || '%'"_s), 0);
        QCOMPARE(db().scalar(u"SELECT MEMO FROM Himoku WHERE NAME = ?"_s, {cut}).toString(), longName);

        // The same file again: both names are the rows just made, and no
        // category dialog comes (one would fail as unexpected).
        TFormImport again(book(), db(), path, true);
        QVERIFY(again.Prepare());
        again.show();
        matchStatement(*again.FrameFieldMatch, false);
        QTest::mouseClick(again.FrameFieldMatch->ClrBtnOK, Qt::LeftButton);
        QVERIFY(!again.ShowingMatching());
        QCOMPARE(again.Import.FailedCount(again.Import.ImportClt), 0);
        QCOMPARE(again.Import.HimokuConvert.ToName(again.Import.ImportClt.entry(1, fHimokuCode)), cut);
    }

    // The own format is read before the import window opens, and the export
    // runs from the dialog: both progress windows come up over the import
    // and export dialog, not at the screen's corner.
    void progressAppearsOverItsWindow()
    {
        db().exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                  "INSERT INTO Master (DATANO, GYONO, RECDATE, KINGAKU, QUANTITY, SHOPCODE, HINMEICODE, PERSONCODE, "
                  "KARISIDE, KARICODE, KASICODE, RESERVED, LOOKUPNO, RECEIPTNO, RECKIND, STYLE, ORIGIN, ZEIATUKAI) "
                  "SELECT i, 1, '2026-01-05', i, 1, 0, 0, 0, NULL, 107, 100, 0, 0, 0, 1, 1, 2, 1 FROM n"_s);
        TFormImExport dialog(book(), db());
        dialog.setGeometry(700, 350, 500, 400);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QString path = env->path(u"all.pep"_s);
        QList<QPoint> centres;
        QTimer watch;
        TFormProgress *watched = dialog.Progress;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (watched->isVisible()) {
                centres << watched->frameGeometry().center();
                watch.stop();
            }
        });
        watch.start(0);
        {
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"3000 レコード　出力しました。"_s);
            QCOMPARE(dialog.ExportEntries(ExportOptions{}, path), 3000);
            QVERIFY(dialogs.done());
        }
        TFormImport form(book(), db(), path, true, &dialog);
        watched = form.Progress;
        watch.start(0);
        QVERIFY(form.Prepare());
        watch.stop();
        QCOMPARE(centres.size(), 2);
        for (const QPoint &centre : centres)
            QVERIFY2(dialog.frameGeometry().contains(centre),
                     qPrintable(u"%1,%2"_s.arg(centre.x()).arg(centre.y())));
    }

    void pageKeepsOneColumnPerTarget()
    {
        DialogQueue dialogs;
        TFormImport form(book(), db(), file(u"t.csv"_s, "a,b,c\r\n1,2,3\r\n"), true);
        QVERIFY(form.Prepare());
        TFrameFieldMatch &page = *form.FrameFieldMatch;
        page.SetTarget(0, u"金額"_s);
        page.SetTarget(2, u"金額"_s);
        QCOMPARE(page.Target(0), u"未使用"_s);
        QCOMPARE(page.Target(2), u"金額"_s);
        QCOMPARE(page.SoftGrid1->item(1, 3)->text(), u"金額"_s);
        // Another delimiter rebuilds the list and clears the targets.
        dialogs.answer(mrOk, u"項目数が足りません。"_s);
        page.RGrpKugiri->button(1)->click();
        QCOMPARE(page.VlLstField->rowCount(), 0);
        page.RGrpKugiri->button(0)->click();
        QCOMPARE(page.Target(2), u"未使用"_s);
        QVERIFY(dialogs.done());
    }

    void matchingFileSavedAndLoaded()
    {
        const QString path = file(u"bank.csv"_s, toShiftJis(kStatement));
        const QString pfm = env->path(u"ImportField.pfm"_s);
        {
            TFormImport form(book(), db(), path, true);
            QVERIFY(form.Prepare());
            matchStatement(*form.FrameFieldMatch);
            form.FrameFieldMatch->CmbBoxDate->setCurrentIndex(2);
            form.FrameFieldMatch->CmbBoxCurrencyString->setCurrentIndex(1);
            form.Import.AiteName = u"財布"_s;
            form.Import.ZeiKeyWords = {u"消費税"_s, QString(), u"切手"_s};
            form.Import.HimokuConvert.AddPairEx(u"スーパー"_s, u"食費"_s, 2, THimokuKind::Expense, 107);
            QVERIFY(form.FrameFieldMatch->SaveSettei(pfm));
        }
        TFormImport form(book(), db(), path, true);
        QVERIFY(form.Prepare());
        TFrameFieldMatch &page = *form.FrameFieldMatch;
        QVERIFY(page.LoadSettei(pfm));
        QCOMPARE(page.RGrpFieldName->checkedId(), 1);
        QCOMPARE(page.CmbBoxThousand->currentIndex(), 1);
        QCOMPARE(page.CmbBoxDate->currentIndex(), 2);
        QCOMPARE(page.CmbBoxCurrencyString->currentIndex(), 1);
        QCOMPARE((QStringList{page.Target(0), page.Target(1), page.Target(2), page.Target(3)}),
                 (QStringList{u"日付"_s, u"費目"_s, u"金額"_s, u"未使用"_s}));
        QCOMPARE(form.Import.AiteName, u"財布"_s);
        QCOMPARE(form.Import.ZeiKeyWords, (QStringList{u"消費税"_s, QString(), u"切手"_s}));
        const int entry = form.Import.HimokuConvert.IndexOfFromName(u"スーパー"_s);
        QVERIFY(entry > 0);
        QCOMPARE(form.Import.HimokuConvert.ToName(entry), u"食費"_s);
        QCOMPARE(form.Import.HimokuConvert.GetCode(entry), -1); // found again by its name at save

        // A file that is no matching leaves the page as it was.
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"設定の呼び出しに失敗しました．"_s);
        QVERIFY(!page.LoadSettei(file(u"junk.pfm"_s, "{\"format\": 1}")));
        QCOMPARE(page.Target(1), u"費目"_s);
    }

    void taxDialogKeepsItsWords_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("syohizei");
        QTest::addColumn<bool>("zei");
        QTest::addColumn<QString>("memo");
        QTest::newRow("first use") << QStringList{} << true << true << QString();
        // Two lines are what an OK with an empty memo leaves: the boxes come
        // back as they were, and the words do not pile up in the memo.
        QTest::newRow("税 unticked") << QStringList{u"消費税"_s, QString()} << true << false << QString();
        QTest::newRow("with more words") << QStringList{QString(), u"税"_s, u"切手"_s} << false << true << u"切手"_s;
    }
    void taxDialogKeepsItsWords()
    {
        QFETCH(QStringList, words);
        QFETCH(bool, syohizei);
        QFETCH(bool, zei);
        QFETCH(QString, memo);
        TImportRun run(book(), db());
        run.ZeiKeyWords = words;
        TFormZei form(run);
        QCOMPARE(form.ChkBoxSyohizei->isChecked(), syohizei);
        QCOMPARE(form.ChkBoxZei->isChecked(), zei);
        QCOMPARE(form.MemoKeyWord->toPlainText(), memo);
        form.BtnOKClick();
        QStringList expected{syohizei ? u"消費税"_s : QString(), zei ? u"税"_s : QString()};
        if (!memo.isEmpty())
            expected << memo;
        QCOMPARE(run.ZeiKeyWords, expected);
    }

    void progressCancelBelongsToOneStep()
    {
        TFormProgress progress;
        progress.Start(u"データ読み込み中"_s, 200);
        QVERIFY(!progress.Step(100));
        QCOMPARE(progress.ProgressBar1->value(), 50); // the bar shows the real fraction
        progress.BtnCancelClick();
        QVERIFY(progress.Step(101));
        QCOMPARE(progress.BtnCancel->text(), u"停止"_s);
        progress.Start(u"データ検証中"_s, 10);
        QVERIFY(!progress.Step(1));
        progress.Finish();
    }

    void encodingChosenByHand_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("readAs");
        QTest::addColumn<int>("failed");
        const QByteArray utf8Broken = kStatement.toUtf8() + "2026/01/20,\xE9\xA3\xFF,\"500\",0\r\n";
        QTest::newRow("shift-jis read as utf-8") << toShiftJis(kStatement) << 2 << u"UTF-8"_s << 3;
        QTest::newRow("utf-8 read as shift-jis") << kStatement.toUtf8() << 1 << u"Shift-JIS"_s << 3;
        QTest::newRow("utf-8 detected") << kStatement.toUtf8() << 0 << u"UTF-8"_s << 0;
        QTest::newRow("broken utf-8 detected") << utf8Broken << 0 << u"Shift-JIS"_s << 4;
        QTest::newRow("broken utf-8 chosen") << utf8Broken << 2 << u"UTF-8"_s << 1;
    }
    void encodingChosenByHand()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, chosen);
        QFETCH(QString, readAs);
        QFETCH(int, failed);
        TFormImport form(book(), db(), file(u"bank.csv"_s, bytes), true);
        QVERIFY(form.Prepare());
        DialogQueue dialogs; // garbage names would bring the category dialog
        form.CmbBoxCharCode->setCurrentIndex(chosen);
        form.CmbBoxCharCodeChange();
        QVERIFY(form.ShowingMatching());
        QVERIFY(form.LbCharCode->text().contains(readAs));
        matchStatement(*form.FrameFieldMatch);
        form.FrameFieldMatchClrBtnOKClick();
        QVERIFY(!form.ShowingMatching());
        QCOMPARE(form.Import.FailedCount(form.Import.ImportClt), failed);
        int listed = 0;
        for (const auto &p : form.Import.ReadingList)
            listed += p.text.contains(u"文字コードが合いません"_s) ? 1 : 0;
        QCOMPARE(listed, failed);
        QCOMPARE(form.Import.ErrorsPresent, failed > 0);
        QVERIFY(dialogs.done());
        // The good rows carry the book's own names, never garbage.
        for (const auto &row : form.Import.ImportClt)
            if (row.good())
                QVERIFY(QStringList({u"食費"_s, u"給与"_s, u"日用品"_s})
                            .contains(form.Import.HimokuConvert.ToName(row.entry(fHimokuCode))));
        // 諸口 and the names of the good rows, nothing made of a failed line.
        QCOMPARE(form.Import.HimokuConvert.Count(), 1 + (failed >= 3 ? 0 : 3));
    }

    void ownFormatReadAgainInTheChosenEncoding()
    {
        const QString pep = file(u"e.pep"_s, (u"RuzuVizuraStlye_1\r\n1,0,0,1,2014/01/05,\"食費\",\"現金\",500,1,1,"
                                               "\"\",\"\",\"\",False,1,1,2,False\r\n"_s).toUtf8());
        TFormImport form(book(), db(), pep, true);
        QVERIFY(form.Prepare());
        QCOMPARE(form.Import.FailedCount(form.Import.ImportClt), 0);
        QVERIFY(form.CmbBoxCharCode->isEnabled());
        form.CmbBoxCharCode->setCurrentIndex(1);
        form.CmbBoxCharCodeChange();
        QVERIFY(form.LbCharCode->text().contains(u"Shift-JIS"_s));
        QCOMPARE(form.Import.FailedCount(form.Import.ImportClt), 1);
        QCOMPARE(form.Review->Model->rowCount(), 1);
        const QStringList before = snapshot(db());
        DialogQueue dialogs;
        dialogs.answer(mrCancel, u"1行　読み飛ばします。"_s);
        form.BtnSaveClick();
        QVERIFY(dialogs.done());
        QCOMPARE(snapshot(db()), before);
    }

    // An item name past the book's length is marked on the review page
    // before anything is saved: listed with what it would be stored as,
    // counted over the list and red in the grid, so the user chooses to save
    // it cut or to go back; saved, it is the name the page said.
    void longNameMarkedBeforeSaving()
    {
        const QString longName = u"𠮷"_s + QString(40, QChar(0x3042));
        const QString cut = u"𠮷"_s + QString(39, QChar(0x3042));
        const QString pep = file(u"n.pep"_s, (u"RuzuVizuraStlye_1\r\n1,0,0,1,2014/01/05,\"食費\",\"現金\",500,1,1,\""_s
                                               + longName + u"\",\"\",\"\",False,1,1,2,False\r\n"_s)
                                                  .toUtf8());
        TFormImport form(book(), db(), pep, true);
        QVERIFY(form.Prepare());
        QCOMPARE(form.Import.FailedCount(form.Import.ImportClt), 0);
        QStringList listed;
        for (int i = 0; i < form.Review->Memo1->count(); ++i)
            listed << form.Review->Memo1->item(i)->text();
        QCOMPARE(listed, (QStringList{u"2行目　品名「%1」は 41 文字あります（品名は 40 文字まで）。保存すると「%2」として登録します。"_s
                                          .arg(longName, cut)}));
        QVERIFY(form.Review->LbInfo->text().contains(u"長すぎる名前が 1 件あります。"_s));
        int column = -1;
        for (int c = 0; c < form.Review->Model->columnCount(); ++c)
            if (form.Review->Model->data(form.Review->Model->index(0, c)).toString() == longName)
                column = c;
        QVERIFY(column >= 0);
        QCOMPARE(form.Review->Model->data(form.Review->Model->index(0, column), Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(Qt::red));
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"1 行のデータをインポートしました。"_s);
        dialogs.answer(mrOk, u"長すぎる名前があったため"_s);
        form.BtnSaveClick();
        QVERIFY(dialogs.done());
        QCOMPARE(scalarInt(db(), u"SELECT COUNT(*) FROM HinmeiMast WHERE NAME = '%1'"_s.arg(cut)), 1);
    }

    void deletedListEntriesAreLookedUpAgain_data()
    {
        QTest::addColumn<bool>("fromConverted");
        QTest::newRow("from the rows read") << false;
        QTest::newRow("from the converted lines") << true;
    }
    void deletedListEntriesAreLookedUpAgain()
    {
        QFETCH(bool, fromConverted);
        TFormImport form(book(), db(), file(u"bank.csv"_s, toShiftJis(kStatement)), true);
        QVERIFY(form.Prepare());
        // A loaded conversion list that takes 給与 for 食費.
        form.Import.HimokuConvert.AddPairEx(u"給与"_s, u"食費"_s, 0, THimokuKind::Expense, -1);
        matchStatement(*form.FrameFieldMatch);
        form.FrameFieldMatchClrBtnOKClick();
        if (fromConverted) {
            acceptZei();
            acceptAite(u"普通預金"_s);
            form.BtnSaveClick();
            QVERIFY(form.ShowingConverted());
        }
        int listed = 0;
        QString deleted;
        ModalForms::push([&](QDialog &d) {
            auto &f = dynamic_cast<TFormMatchList &>(d);
            listed = f.DBGrid1->rowCount();
            for (int r = 0; r < f.DBGrid1->rowCount(); ++r)
                if (f.DBGrid1->item(r, 0)->text() == u"給与")
                    f.DBGrid1->setCurrentCell(r, 1);
            deleted = f.DBGrid1->item(f.DBGrid1->currentRow(), 0)->text();
            f.DBNavigator1->click(TMyDBNavigator::Delete);
            return int(mrOk);
        });
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"レコードを削除してもよいですか？"_s);
        dialogs.answer(mrOk, u"設定が変更されましたので戻します。"_s);
        form.ClrBtnExcangeListClick();
        QVERIFY(dialogs.done());
        QVERIFY(listed >= 3);
        QCOMPARE(deleted, u"給与"_s);
        if (!fromConverted) {
            QCOMPARE(form.Import.HimokuConvert.IndexOfFromName(u"給与"_s), -1);
            QVERIFY(form.ShowingMatching());
            matchStatement(*form.FrameFieldMatch);
            form.FrameFieldMatchClrBtnOKClick();
        }
        QVERIFY(!form.ShowingMatching() && !form.ShowingConverted());
        // Every row read again names its own category: none points at an
        // entry renumbered by the deletion.
        QStringList names;
        for (const auto &row : form.Import.ImportClt)
            names << form.Import.HimokuConvert.ToName(row.entry(fHimokuCode));
        QCOMPARE(names, (QStringList{u"食費"_s, u"給与"_s, u"日用品"_s}));
        QCOMPARE(form.Review->Model->rowCount(), 3);
    }

    // The list's navigator: an entry's change is taken back by cancel, posted
    // by moving on, and closing posts the entry still being edited; a
    // declined delete keeps the entry.
    void matchListNavigator()
    {
        TConvertPearArray list(1);
        for (const char *name : {"給与", "食費", "日用品"}) {
            TConvertPear p;
            p.fromName = QString::fromUtf8(name);
            p.toName = p.fromName;
            p.kind = THimokuKind::Expense;
            list << p;
        }
        TFormMatchList f(list, true, false);
        TMyDBNavigator *nav = f.DBNavigator1;
        QVERIFY(!nav->BtnPost->isEnabled() && nav->BtnEdit->isEnabled());
        f.DBGrid1->item(0, 1)->setText(u"賞与"_s);
        QVERIFY(nav->BtnPost->isEnabled() && nav->BtnCancel->isEnabled());
        nav->click(TMyDBNavigator::Cancel);
        QCOMPARE(f.DBGrid1->item(0, 1)->text(), u"給与"_s);
        QVERIFY(!nav->BtnCancel->isEnabled());

        static_cast<QComboBox *>(f.DBGrid1->cellWidget(0, 2))->setCurrentText(u"収入費目"_s);
        nav->click(TMyDBNavigator::Next); // posts
        QCOMPARE(f.DBGrid1->currentRow(), 1);
        nav->click(TMyDBNavigator::Cancel); // nothing left to take back
        QCOMPARE(static_cast<QComboBox *>(f.DBGrid1->cellWidget(0, 2))->currentText(), u"収入費目"_s);

        DialogQueue dialogs;
        dialogs.answer(mrCancel, u"レコードを削除してもよいですか？"_s);
        nav->click(TMyDBNavigator::Delete);
        QVERIFY(dialogs.done());
        QCOMPARE(f.DBGrid1->rowCount(), 3);

        // Typing into the cell's editor starts the edit at the first key:
        // cancel takes it back before the text is handed in.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.DBGrid1->setCurrentCell(1, 1);
        f.DBGrid1->editItem(f.DBGrid1->item(1, 1)); // as a double click does
        auto *editor = f.DBGrid1->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QVERIFY(!nav->BtnCancel->isEnabled());
        QTest::keyClicks(editor, u"xyz"_s);
        QVERIFY(nav->BtnCancel->isEnabled());
        nav->click(TMyDBNavigator::Cancel);
        QCOMPARE(f.DBGrid1->item(1, 1)->text(), u"食費"_s);
        QVERIFY(!nav->BtnCancel->isEnabled());

        nav->click(TMyDBNavigator::Last);
        f.DBGrid1->item(2, 1)->setText(u"雑費"_s);
        QVERIFY(f.Post());
        QCOMPARE(list.size(), 4);
        QCOMPARE(list.at(1).kind, THimokuKind::Income);
        QCOMPARE(list.at(2).toName, u"食費"_s);
        QCOMPARE(list.at(3).toName, u"雑費"_s);
    }

    void overwriteIsAskedOnce_data()
    {
        QTest::addColumn<bool>("matchingFile");
        QTest::addColumn<QStringList>("questions");
        QTest::newRow("export") << false << QStringList{u"上書きしますか？"_s, u"0 レコード　出力しました。"_s};
        QTest::newRow("matching file") << true << QStringList{u"上書きしますか？"_s};
    }
    void overwriteIsAskedOnce()
    {
        QFETCH(bool, matchingFile);
        QFETCH(QStringList, questions);
        // The real file dialog and message boxes, answered as a user would:
        // the existing file chosen, then はい to every question.
        const QString path = env->path(matchingFile ? u"ImportField.pfm"_s : u"ruzuvizura.pep"_s);
        TestEnv::writeFile(path, "old");
        QObject context; // ends the polling with the test
        QStringList asked;
        bool running = true;
        int polls = 0;
        std::function<void()> poll = [&] {
            if (!running)
                return;
            QTimer::singleShot(10, &context, poll); // before answering: answers run nested loops
            QWidget *w = QApplication::activeModalWidget();
            if (auto *fd = qobject_cast<QFileDialog *>(w)) {
                fd->selectFile(path);
                QMetaObject::invokeMethod(fd, "accept"); // as its 保存 button does
            } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
                asked << box->text();
                for (QAbstractButton *b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::YesRole || box->buttonRole(b) == QMessageBox::AcceptRole) {
                        b->click();
                        break;
                    }
            } else if (w && ++polls > 500) {
                w->close(); // something unexpected: end it rather than hang
            }
        };
        DialogScript::setRefuseUnscripted(false);
        QTimer::singleShot(10, &context, poll);
        if (matchingFile) {
            TFormImport form(book(), db(), file(u"bank.csv"_s, toShiftJis(kStatement)), true);
            QVERIFY(form.Prepare());
            form.FrameFieldMatch->ClrBtnSaveSetteiClick();
        } else {
            TFormImExport dialog(book(), db());
            dialog.BtnExportClick();
            QVERIFY(dialog.Done());
        }
        running = false;
        DialogScript::setRefuseUnscripted(true);
        QCOMPARE(asked, questions);
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll() != "old");
    }

    void cancelledReadingStaysOnThePage()
    {
        TFormImport form(book(), db(), file(u"bank.csv"_s, toShiftJis(kStatement)), true);
        QVERIFY(form.Prepare());
        matchStatement(*form.FrameFieldMatch);
        form.Progress->Start(QString(), 1);
        form.Progress->BtnCancelClick();
        // A cancel pressed before does not carry over into this reading.
        form.FrameFieldMatchClrBtnOKClick();
        QVERIFY(!form.ShowingMatching());
    }

    void dialogExportsAndComesBackAfterACancelledImport()
    {
        InsertJournalLine(db(), {.dataNo = 1, .date = u"2014-01-05"_s, .amount = 500, .debit = 107, .credit = 100,
                                 .tax = TTaxTreatment::Included});
        const QString csv = env->path(u"out.csv"_s);
        DialogQueue dialogs;
        ModalForms::push([&](QDialog &d) {
            auto &f = dynamic_cast<TFormImExport &>(d);
            f.FrBtnSyousaiEx->setChecked(true);
            f.CmbBoxDate->setCurrentIndex(3);
            f.BtnExportClick();
            return f.result();
        });
        dialogs.saveFile(csv).answer(mrOk, u"1 レコード　出力しました。"_s);
        TFormImExport dialog(book(), db());
        dialog.RunImportExport();
        QVERIFY(dialog.Done());
        QFile out(csv);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QStringList lines = fromShiftJis(out.readAll()).split(u"\r\n"_s);
        QCOMPARE(lines.value(0), u"\"データNo\",\"伝票No\",\"行No\",\"日付\",\"借方科目\",\"貸方科目\",\"金額\",\"数量\","
                                 "\"税扱\",\"品名\",\"店名\",\"使用者\",\"予約\""_s);
        QCOMPARE(lines.value(1), u"\"1\",\"0\",\"1\",\"01/05/14\",\"食費\",\"現金\",\"500\",\"1\",\"内税\",\"\",\"\",\"\",\"\""_s);

        // Import: the file chosen, the import window cancelled, the dialog back.
        const QStringList before = snapshot(db());
        TFormImExport again(book(), db());
        int shown = 0;
        ModalForms::push([&](QDialog &d) {
            ++shown;
            auto &f = dynamic_cast<TFormImExport &>(d);
            f.FrBtnSyousaiIm->setChecked(true);
            f.BtnImportClick();
            return f.result();
        });
        dialogs.openFile(csv);
        bool importShown = false;
        ModalForms::push([&](QDialog &d) {
            importShown = dynamic_cast<TFormImport *>(&d) != nullptr;
            return int(mrCancel);
        });
        ModalForms::push([&](QDialog &) {
            ++shown;
            return int(mrCancel);
        });
        again.RunImportExport();
        QCOMPARE(shown, 2);
        QVERIFY(importShown);
        QVERIFY(!again.Done());
        QCOMPARE(snapshot(db()), before);
        QVERIFY(dialogs.done());
    }
};

QTEST_MAIN(TestImportWizard)
#include "tst_importwizard.moc"
