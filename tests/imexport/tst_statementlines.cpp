#include <functional>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableWidget>
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "ImportFixture.h"
#include "JournalLine.h"
#include "engine/FormatSettings.h"
#include "dialogs/ModalForm.h"
#include "imexport/FieldMatch.h"
#include "imexport/FormImExport.h"
#include "imexport/FormImport.h"
#include "imexport/FormZei.h"
#include "imexport/FormSelectAite.h"
#include "imexport/FrameFieldMatch.h"
#include "imexport/ImportReviewPage.h"
#include "platform/db/Currency.h"
#include "platform/system/ShiftJis.h"

using namespace Qt::StringLiterals;
using ImportFixture::acceptAite;
using ImportFixture::acceptZei;
using ImportFixture::scalarInt;

namespace {

enum Code { Cash = 100, Food = 107, Bank = 123 };

// A box of the page chosen as the user does from the keyboard: Home, then ↓
// to the item.
void chooseByKeys(QComboBox *box, const QString &item)
{
    QVERIFY(box);
    const int index = box->findText(item);
    QVERIFY2(index >= 0, qPrintable(item));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), item);
}

// A column's target picked in its box's list: a click opens it, ↓ goes to
// the target and Enter takes it. Only the target taken counts: ↓ on the
// closed box would pass through the targets between and take them from the
// other columns.
void chooseTarget(TFrameFieldMatch &page, int column, const QString &target)
{
    auto *box = qobject_cast<QComboBox *>(page.VlLstField->cellWidget(column, 1));
    QVERIFY(box && box->isVisible());
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView *list = box->view();
    QTRY_VERIFY(list->isVisible());
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < box->findText(target); ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(box->currentText(), target);
}

// A click where the user clicks a button: a radio button on its circle (its
// middle may lie past its short label, where a click does nothing).
void click(QAbstractButton *button)
{
    QVERIFY(button && button->isVisible());
    QPoint at = button->rect().center();
    if (qobject_cast<QRadioButton *>(button)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        at = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button).center();
    }
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
}

QStringList problems(const TFormImport &form)
{
    QStringList texts;
    for (int i = 0; i < form.Review->Memo1->count(); ++i)
        texts << form.Review->Memo1->item(i)->text();
    return texts;
}

// The targets of a statement of 日付, 費目 and 金額, chosen in that order.
void matchDateCategoryAmount(TFrameFieldMatch &page)
{
    chooseTarget(page, 0, QStringLiteral("日付"));
    chooseTarget(page, 1, QStringLiteral("費目"));
    chooseTarget(page, 2, QStringLiteral("金額"));
}

// The rows read taken on as the user does: 次へ, the tax dialog's OK, the
// counterpart account 普通預金, and 保存する on the converted lines.
void saveConverted(TFormImport &form)
{
    acceptZei();
    acceptAite(QStringLiteral("普通預金"));
    click(form.Review->BtnSave);
    click(form.Review->BtnSave);
}

} // namespace

// Statements and exchange files brought in through the import window as the
// user drives it (the file chosen in the import and export dialog, the
// matching page's boxes by keys, its buttons by clicks) into a book from the
// shipped template, read back afterwards: every line lands as it was meant,
// and every line refused is named in the review with its reason.
class TestStatementLines : public QObject, private ImportFixture::ImportPlace
{
    Q_OBJECT

    // Chooses the file in the import and export dialog (its import tab, the
    // format, インポート; the file itself from the caller's dialog queue) and
    // drives the import window it opens. Closed without a save, the dialog
    // comes back and is closed too.
    void runImport(bool own, const std::function<void(TFormImport &)> &drive)
    {
        ModalForms::push([own](QDialog &d) {
            auto &f = dynamic_cast<TFormImExport &>(d);
            f.show();
            QTabBar *tabs = f.PageControl1->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
            click(own ? f.FrBtnPomuIm : f.FrBtnSyousaiIm);
            click(f.BtnImport);
            return f.result();
        });
        ModalForms::push([drive](QDialog &d) {
            auto &form = dynamic_cast<TFormImport &>(d);
            form.show();
            drive(form);
            if (form.result() != QDialog::Accepted)
                ModalForms::push([](QDialog &) { return int(mrCancel); });
            return form.result();
        });
        TFormImExport dialog(book(), db());
        dialog.RunImportExport();
        QCOMPARE(ModalForms::pending(), 0);
    }

    // Exports the book through the dialog: its export tab, the format (the
    // own one, or その他の形式 with a delimiter and a quote), 出力実行; the
    // file and the answers come from the caller's dialog queue.
    void runExport(bool own, int delimiter, int quote)
    {
        ModalForms::push([=](QDialog &d) {
            auto &f = dynamic_cast<TFormImExport &>(d);
            f.show();
            QTabBar *tabs = f.PageControl1->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            click(own ? f.FrBtnPomuEx : f.FrBtnSyousaiEx);
            if (!own) {
                click(f.RGrpKugiri->button(delimiter));
                click(f.RGrpKakoi->button(quote));
            }
            click(f.BtnExport);
            return f.result();
        });
        TFormImExport dialog(book(), db());
        dialog.RunImportExport();
        QVERIFY(dialog.Done());
    }

private slots:
    // A box's list opens at once, without the desktop's sliding effect.
    void initTestCase() { QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false); }
    void init() { QVERIFY(openBook()); }
    void cleanup() { closePlace(); }

    // ▲, △, － and − are the minus they stand for under every 通貨記号
    // choice: counted and asked about as negative amounts, never turned into
    // income (「* (その他)」 once dropped them as a currency mark).
    void minusMarksStayMinus_data()
    {
        QTest::addColumn<QString>("currency");
        for (const QString &choice : kCurrencyItems)
            QTest::newRow(qPrintable(choice)) << choice;
    }
    void minusMarksStayMinus()
    {
        QFETCH(QString, currency);
        const QString text = u"取引日,摘要,金額\r\n"
                             u"2026/01/05,食費,\"▲5,000\"\r\n"
                             u"2026/01/06,日用品,\"－1,200\"\r\n"
                             u"2026/01/07,食費,\"−300\"\r\n"
                             u"2026/01/08,食費,\"△40\"\r\n"
                             u"2026/01/10,給与,\"250,000\"\r\n"_s;
        DialogQueue dialogs;
        dialogs.openFile(file(u"bank.csv"_s, text.toUtf8()))
            .answer(mrYes, u"金額がマイナスの行が 4 行あります。\rマイナスの金額のまま保存しますか？"_s)
            .answer(mrOk, u"5 行のデータをインポートしました。"_s);
        QString counted;
        QStringList listed;
        runImport(false, [&](TFormImport &form) {
            TFrameFieldMatch &page = *form.FrameFieldMatch;
            click(page.RGrpFieldName->button(1));
            chooseByKeys(page.CmbBoxThousand, u","_s);
            chooseByKeys(page.CmbBoxCurrencyString, currency);
            matchDateCategoryAmount(page);
            click(page.ClrBtnOK);
            counted = form.Review->LbInfo->text();
            listed = problems(form);
            saveConverted(form);
        });
        QVERIFY(dialogs.done());
        QCOMPARE(counted, u"金額がマイナスの行が 4 行あります。このまま保存するとマイナスの金額の行になります。"_s);
        QCOMPARE(listed.size(), 4);
        QVERIFY(listed.filter(u"注意！！ 金額がマイナスです。"_s).size() == 4);
        QCOMPARE(ImportFixture::masterRows(db(), u"KINGAKU"_s),
                 (QList<QVariantList>{{-5000.0}, {-1200.0}, {-300.0}, {-40.0}, {250000.0}}));
        // Withdrawals stay on the expense side: nothing was taken for income.
        QCOMPARE(scalarInt(db(), u"SELECT COUNT(*) FROM Master WHERE DATANO > 0 AND KASICODE = 123 AND KINGAKU < 0"_s),
                 4);
    }

    // A TAB-separated statement (ending in a blank line) opens under the
    // comma without a box: the page says why it has no columns, and the
    // user's choice of タブ gives them. The blank last line is no row.
    void tabFileReachesTheDelimiterChoice()
    {
        const QString text = u"取引日\t摘要\t金額\r\n2026/01/05\t食費\t1200\r\n2026/01/06\t日用品\t350\r\n\r\n"_s;
        DialogQueue dialogs;
        dialogs.openFile(file(u"bank.txt"_s, toShiftJis(text)));
        dialogs.answer(mrOk, u"2 行のデータをインポートしました。"_s);
        int columnsAtOpening = -1;
        QString note;
        QString shownWhole;
        bool noteAfterChoice = true;
        QString count;
        QStringList listed;
        runImport(false, [&](TFormImport &form) {
            TFrameFieldMatch &page = *form.FrameFieldMatch;
            columnsAtOpening = page.VlLstField->rowCount();
            note = page.LbFieldNote->isVisible() ? page.LbFieldNote->text() : QString();
            shownWhole = page.SoftGrid1->item(2, 1)->text();
            click(page.RGrpKugiri->button(1));
            noteAfterChoice = page.LbFieldNote->isVisible();
            click(page.RGrpFieldName->button(1));
            matchDateCategoryAmount(page);
            click(page.ClrBtnOK);
            count = form.Review->LbRecCount->text();
            listed = problems(form);
            saveConverted(form);
        });
        QVERIFY(dialogs.done());
        QCOMPARE(dialogs.shownTexts().last(), u"2 行のデータをインポートしました。"_s); // nothing left unwritten
        QCOMPARE(columnsAtOpening, 0);
        QCOMPARE(note, u"項目数が足りません。\n1行目は、区切り記号「カンマ」で 1 項目です（3 項目以上が必要です）。\n"
                       u"区切り記号と文字列の囲い記号を確かめてください。"_s);
        QCOMPARE(shownWhole, u"取引日\t摘要\t金額"_s); // the lines shown whole while there are no columns
        QVERIFY(!noteAfterChoice);
        QCOMPARE(count, u"2行"_s);
        QCOMPARE(listed, QStringList{u"エラーはありません。"_s});
        QCOMPARE(ImportFixture::masterRows(db(), u"RECDATE, KINGAKU"_s),
                 (QList<QVariantList>{{u"2026-01-05"_s, 1200.0}, {u"2026-01-06"_s, 350.0}}));
    }

    // A first line of too few fields (an account summary above the table)
    // is named with what was found under each delimiter the user chooses,
    // once for each: choosing the same again, or 次へ's refusal, says it
    // again only where the user asked.
    void tooFewFieldsNameTheLine()
    {
        const QString text = u"口座番号,1234567\r\n取引日,摘要,金額\r\n2026/01/05,食費,1200\r\n"_s;
        const QString underComma = u"項目数が足りません。\r1行目は、区切り記号「カンマ」で 2 項目です（3 項目以上が必要です）。"_s;
        DialogQueue dialogs;
        dialogs.openFile(file(u"summary.csv"_s, toShiftJis(text)))
            .answer(mrOk, u"項目数が足りません。\r1行目は、区切り記号「タブ」で 1 項目です（3 項目以上が必要です）。"_s)
            .answer(mrOk, underComma)
            .answer(mrOk, underComma);
        QString note;
        bool stayed = false;
        runImport(false, [&](TFormImport &form) {
            TFrameFieldMatch &page = *form.FrameFieldMatch;
            note = page.LbFieldNote->text();
            click(page.RGrpKugiri->button(1)); // the tab: a box
            click(page.RGrpKugiri->button(0)); // the comma: its own box
            click(page.RGrpKugiri->button(0)); // the comma again: told already
            click(page.RGrpFieldName->button(1));
            click(page.ClrBtnOK); // refused by the same reason
            stayed = form.ShowingMatching();
            click(page.ClrBtnCancel);
        });
        QVERIFY(dialogs.done());
        QVERIFY(note.startsWith(QString(underComma).replace(u'\r', u'\n')));
        QVERIFY(stayed);
        QCOMPARE(scalarInt(db(), u"SELECT COUNT(*) FROM Master WHERE DATANO > 0"_s), 0);
    }

    // A preview line of more fields than the first is said on the page, not
    // in a box at every target chosen; reading lists it with its counts.
    void longerLineIsSaidOnceAndListed()
    {
        const QString text = u"2026/01/05,食費,100\r\n2026/01/06,食費,200\r\n2026/01/07,食費,外食,300\r\n"
                             u"2026/01/08,食費,400\r\n"_s;
        DialogQueue dialogs;
        dialogs.openFile(file(u"extra.csv"_s, toShiftJis(text)))
            .answer(mrOk, u"1行　読み飛ばします。"_s)
            .answer(mrOk, u"3 行のデータをインポートしました。\r1 行は書き込んでいません。"_s);
        QString note;
        QStringList listed;
        runImport(false, [&](TFormImport &form) {
            TFrameFieldMatch &page = *form.FrameFieldMatch;
            note = page.LbFieldNote->text();
            matchDateCategoryAmount(page);
            click(page.ClrBtnOK);
            listed = problems(form);
            saveConverted(form);
        });
        QVERIFY(dialogs.done());
        QCOMPARE(note, u"フィールド数と、データ数が一致しません（3行目）。\n"
                       u"3行目は区切り記号「カンマ」で 4 項目、1行目は 3 項目です。"_s);
        QCOMPARE(listed, QStringList{u"3行目　エラー！！ 項目数が違います。（区切り記号「カンマ」で 4 項目、3 項目のはずです）"_s});
        QCOMPARE(ImportFixture::masterRows(db(), u"KINGAKU"_s), (QList<QVariantList>{{100.0}, {200.0}, {400.0}}));
    }

    // Lines dated outside the years the book holds (1980 to 2079) are listed
    // with their line and reason like other unreadable dates, and the rest
    // is saved; the save once refused the whole file naming no line.
    void datesOutsideTheBookAreListed_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<QStringList>("dates"); // as the file writes them
        QTest::addColumn<QStringList>("refused"); // the reasons expected, by line
        QTest::addColumn<QStringList>("saved");
        const QString range = u"家計簿に書ける日付（1980/01/01 から 2079/12/31 まで）ではありません"_s;
        // A two-digit year is read within fifty years of today: 79 is 1979
        // until 2029, and 2079 from then on.
        const bool seventyNineIsPast = QDate::currentDate().year() + 50 < 2079;
        QStringList refused{u"1:「1979/12/31」は"_s + range, u"4:「2100/01/05」は"_s + range};
        QStringList saved{u"1980-01-01"_s, u"2079-12-31"_s};
        if (seventyNineIsPast)
            refused.insert(1, u"2:「79/12/31」は1979/12/31 と読め、"_s + range);
        else
            saved.prepend(u"2079-12-31"_s);
        QTest::newRow("statement") << false
                                   << QStringList{u"1979/12/31"_s, u"79/12/31"_s, u"80/01/01"_s, u"2100/01/05"_s,
                                                  u"2079/12/31"_s}
                                   << refused << saved;
        QTest::newRow("own format") << true
                                    << QStringList{u"1979/12/31"_s, u"1980/01/01"_s, u"2079/12/31"_s, u"2080/01/01"_s}
                                    << QStringList{u"2:「1979/12/31」は"_s + range, u"5:「2080/01/01」は"_s + range}
                                    << QStringList{u"1980-01-01"_s, u"2079-12-31"_s};
    }
    void datesOutsideTheBookAreListed()
    {
        QFETCH(bool, own);
        QFETCH(QStringList, dates);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, saved);
        QString text = own ? u"RuzuVizuraStlye_1\r\n"_s : QString();
        for (int i = 0; i < dates.size(); ++i)
            text += own ? u"%1,0,0,1,%2,\"食費\",\"現金\",%3,1,1,\"\",\"\",\"\",,1,1,2,False\r\n"_s.arg(i + 1).arg(
                              dates.at(i)).arg(100 * (i + 1))
                        : u"%1,食費,%2\r\n"_s.arg(dates.at(i)).arg(100 * (i + 1));
        const int written = int(saved.size());
        DialogQueue dialogs;
        dialogs.openFile(file(own ? u"old.pep"_s : u"dates.csv"_s, toShiftJis(text)))
            .answer(mrOk, u"%1行　読み飛ばします。"_s.arg(refused.size()))
            .answer(mrOk, u"%1 行のデータをインポートしました。\r%2 行は書き込んでいません。"_s.arg(written).arg(
                              refused.size()));
        QString info;
        QStringList listed;
        runImport(own, [&](TFormImport &form) {
            if (!own) {
                TFrameFieldMatch &page = *form.FrameFieldMatch;
                chooseByKeys(page.CmbBoxDate, u"yy/mm/dd"_s);
                matchDateCategoryAmount(page);
                click(page.ClrBtnOK);
            }
            info = form.Review->LbInfo->text();
            listed = problems(form);
            if (own)
                click(form.Review->BtnSave);
            else
                saveConverted(form);
        });
        QVERIFY(dialogs.done());
        QCOMPARE(info, u"インポートデータにエラーがあります。エラーデータ以外をインポートすることもできます。"_s);
        QCOMPARE(listed.size(), refused.size());
        for (int i = 0; i < refused.size(); ++i) {
            const QString line = refused.at(i).section(u':', 0, 0);
            QVERIFY2(listed.at(i).startsWith(line + u"行目　エラー！！ 不正なデータ："_s), qPrintable(listed.at(i)));
            QVERIFY2(listed.at(i).endsWith(refused.at(i).section(u':', 1) + u"。"_s), qPrintable(listed.at(i)));
        }
        QStringList stored;
        for (const QVariantList &row : ImportFixture::masterRows(db(), u"RECDATE"_s))
            stored << row.at(0).toString();
        QCOMPARE(stored, saved);
    }

    // A quote is a field's own only when it opens the field and closes right
    // before the delimiter: a shop written 「"ATM" 引出」 or 「"特売"店」 by a
    // bank's unquoted file is that name, quotes and blank kept.
    void quotesInsideNamesAreText()
    {
        const QString text = u"2026/11/02,食費,\"ATM\" 引出,200\r\n2026/11/03,食費,\"特売\"店,300\r\n"
                             u"2026/11/04,食費,\"駅前, 本店\",400\r\n"_s;
        DialogQueue dialogs;
        dialogs.openFile(file(u"shops.csv"_s, toShiftJis(text)))
            .answer(mrOk, u"3 行のデータをインポートしました。"_s);
        QStringList preview;
        runImport(false, [&](TFormImport &form) {
            TFrameFieldMatch &page = *form.FrameFieldMatch;
            for (int r = 2; r < 5; ++r)
                preview << page.SoftGrid1->item(r, 3)->text();
            chooseTarget(page, 0, u"日付"_s);
            chooseTarget(page, 1, u"費目"_s);
            chooseTarget(page, 2, u"店名"_s);
            chooseTarget(page, 3, u"金額"_s);
            click(page.ClrBtnOK);
            saveConverted(form);
        });
        QVERIFY(dialogs.done());
        const QStringList names{u"\"ATM\" 引出"_s, u"\"特売\"店"_s, u"駅前, 本店"_s};
        QCOMPARE(preview, names);
        QStringList stored;
        Statement st(db(), u"SELECT S.NAME FROM Master M JOIN ShopMast S ON S.CODE = M.SHOPCODE "
                           "WHERE M.DATANO > 0 ORDER BY M.DATANO"_s);
        while (st.next())
            stored << st.textValue(0);
        QCOMPARE(stored, names);
    }

    // What the export writes, the import reads back as it was, under its
    // defaults (the quote 「"」, no separator or currency mark) with the
    // delimiter and caption line the user picks to match: every amount to
    // its last digit, quantities, and names holding quotes. A name that an
    // unquoted file cannot hold as it stands is listed, with its line,
    // before the file is written.
    void exportsReadBack_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<int>("delimiter"); // カンマ, タブ, ピリオド, スペース
        QTest::addColumn<int>("quote");     // ", ', なし
        QTest::newRow("own format") << true << 0 << 0;
        QTest::newRow("comma, quoted") << false << 0 << 0;
        QTest::newRow("comma, no quotes") << false << 0 << 2;
        QTest::newRow("tab, no quotes") << false << 1 << 2;
        QTest::newRow("period, quoted") << false << 2 << 0;
        QTest::newRow("space, quoted") << false << 3 << 0;
    }
    void exportsReadBack()
    {
        QFETCH(bool, own);
        QFETCH(int, delimiter);
        QFETCH(int, quote);
        const QStringList items{u"\"ATM\" 引出"_s, u"\"特売\""_s, u"\"半額"_s, u"牛乳"_s};
        for (int i = 0; i < items.size(); ++i) {
            Statement st(db(), u"INSERT INTO HinmeiMast (CODE, NAME, QUANTITY, GAKU, ZEIATUKAI) VALUES (?, ?, 1, 0, 3)"_s);
            st.bind(1, 150 + i);
            st.bind(2, items.at(i));
            st.exec();
        }
        // Amounts as typed (through the money type, as the pages store them),
        // up to the fifteen digits an amount may have, in a book whose
        // currency keeps four decimals.
        const int decimals = std::exchange(Formats().currencyDecimals, 4);
        const auto restore = qScopeGuard([decimals] { Formats().currencyDecimals = decimals; });
        const QStringList amounts{u"1500"_s, u"-300"_s, u"12.5"_s, u"0.0001"_s, u"1234567890123.45"_s,
                                  u"-1234567890123.45"_s, u"99999999999999"_s, u"1234.5678"_s};
        const QList<QVariant> quantities{1.0, 1.5, QVariant(), 1234567.891234567, 2.0, 0.1, 1.0, 3.0};
        for (int i = 0; i < amounts.size(); ++i)
            InsertJournalLine(db(), {.dataNo = i + 1, .date = u"2026-01-%1"_s.arg(i + 5, 2, 10, QLatin1Char('0')),
                                     .amount = QVariant::fromValue(Currency::fromString(amounts.at(i))),
                                     .quantity = quantities.at(i), .item = i < items.size() ? 150 + i : 0,
                                     .debit = Food, .credit = Cash, .tax = TTaxTreatment::Included});
        const int count = int(amounts.size());
        const QString path = env->path(own ? u"book.pep"_s : u"book.txt"_s);
        // Unquoted, 「"特売"」 would read back as 特売 and 「"半額」 would take
        // the lines after it: their opening quote goes full-width, asked first.
        QStringList readBack = items;
        {
            DialogQueue dialogs;
            dialogs.saveFile(path);
            if (quote == 2) {
                readBack[1] = u"＂特売\""_s;
                readBack[2] = u"＂半額"_s;
                dialogs.answer(mrYes, u"次の 2 行の名前は、このファイルにはそのまま書けません。"_s);
            }
            dialogs.answer(mrOk, u"%1 レコード　出力しました。"_s.arg(count));
            runExport(own, delimiter, quote);
            QVERIFY(dialogs.done());
            if (quote == 2) {
                const QString asked = dialogs.shownTexts().filter(u"そのまま書けません"_s).value(0);
                QVERIFY2(asked.contains(u"データNo 2（2026/01/06）品名「\"特売\"」→「＂特売\"」"_s), qPrintable(asked));
                QVERIFY2(asked.contains(u"データNo 3（2026/01/07）品名「\"半額」→「＂半額」"_s), qPrintable(asked));
            }
        }
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(fromShiftJis(written.readAll()).contains(u"1234567890123.45"_s));

        DialogQueue dialogs;
        dialogs.openFile(path);
        // The own format carries its lines as they were, negative ones
        // included; a statement's are asked about.
        if (!own)
            dialogs.answer(mrYes, u"金額がマイナスの行が 2 行あります。"_s);
        dialogs.answer(mrOk, u"%1 行のデータをインポートしました。"_s.arg(count));
        runImport(own, [&](TFormImport &form) {
            if (!own) {
                TFrameFieldMatch &page = *form.FrameFieldMatch;
                click(page.RGrpKugiri->button(delimiter));
                click(page.RGrpFieldName->button(1)); // the export's captions
                const QStringList targets{u"日付"_s, u"入金先(借方)"_s, u"出金元(貸方)"_s, u"金額"_s,
                                          u"数量"_s, u"税扱い"_s, u"品名"_s};
                const QList<int> columns{3, 4, 5, 6, 7, 8, 9};
                for (int i = 0; i < targets.size(); ++i)
                    chooseTarget(page, columns.at(i), targets.at(i));
                click(page.ClrBtnOK);
                QCOMPARE(form.Import.FailedCount(form.Import.ImportClt), 0);
                click(form.Review->BtnSave);
            }
            click(form.Review->BtnSave);
        });
        QVERIFY(dialogs.done());
        QList<QVariantList> stored;
        Statement st(db(), u"SELECT M.KINGAKU, M.QUANTITY, IFNULL(H.NAME, '') FROM Master M LEFT JOIN HinmeiMast H "
                           "ON H.CODE = M.HINMEICODE AND M.HINMEICODE > 0 WHERE M.DATANO > 0 ORDER BY M.DATANO"_s);
        while (st.next())
            stored << QVariantList{st.value(0), st.value(1), st.textValue(2)};
        QCOMPARE(stored.size(), 2 * count);
        const QList<QVariantList> before = stored.mid(0, count);
        const QList<QVariantList> after = stored.mid(count);
        for (int i = 0; i < count; ++i) {
            const Currency back = Currency::fromDouble(after.at(i).at(0).toDouble());
            QCOMPARE(back.toString(back.decimalsNeeded()), amounts.at(i));
            QCOMPARE(after.at(i).at(0), before.at(i).at(0)); // the very number the book held
            // A statement's line without a quantity is one of quantity 1.
            const QVariant quantity = before.at(i).at(1);
            QCOMPARE(after.at(i).at(1), own || !quantity.isNull() ? quantity : QVariant(1.0));
            QCOMPARE(after.at(i).at(2).toString(), i < items.size() ? readBack.at(i) : QString());
        }
    }
};

QTEST_MAIN(TestStatementLines)
#include "tst_statementlines.moc"
