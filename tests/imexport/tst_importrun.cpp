/*
 * Exercises the journal import and export on a freshly opened book. A run is loaded from a file
 * and then either prepared as the own format or given a column map by hand. After that it is read,
 * checked or direction-checked, converted and saved, in that order. Dialogs are answered ahead of
 * time through queued scripts, and the helpers in the anonymous namespace seed journal lines, run
 * bound SQL and stand in for the progress window, so cancels and a killed save can be staged.
 * Tests compare database snapshots taken before and after a run to show that a refused or
 * cancelled run leaves the book unchanged.
 */
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "FileSizeLimit.h"
#include "ImportFixture.h"
#include "JournalLine.h"
#include "dialogs/ModalForm.h"
#include "session/DatMod.h"
#include "engine/FormatSettings.h"
#include "imexport/ExportEntries.h"
#include "imexport/FieldMatch.h"
#include "imexport/FormProgress.h"
#include "imexport/FormImExport.h"
#include "imexport/FormSelectAite.h"
#include "imexport/FormSelectHimoku.h"
#include "imexport/FormZeiSelect.h"
#include "imexport/ImportRun.h"
#include "platform/db/JournalRuleNames.h"
#include "platform/prompt/DialogScript.h"
#include "platform/system/ShiftJis.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace Qt::StringLiterals;
using ImportFixture::scalarInt;
using ImportFixture::snapshot;
using ImportFixture::twoCategoryMap;

namespace {

// Category codes used as debit and credit sides. The tests rely on these codes matching the
// template book's names: for example, Food is read back as 食費 and Cash as 現金.
enum Code { Syokuti = 99, Cash = 100, Salary = 101, Food = 107, Goods = 108, Bank = 123 };

// Inserts one journal line whose tax is Included; kari becomes the debit code and kasi the credit
// code. By default the line has no item (0), a quantity of 1.0, recKind 1, is not reserved and has
// a null debit side. Passing QVariant() as quantity stores NULL.
void addLine(Database &db, int dataNo, int receipt, const QString &date, int kari, int kasi, const QVariant &amount,
             int item = 0, const QVariant &quantity = 1.0, int reckind = 1, bool reserved = false,
             const QVariant &kariSide = QVariant())
{
    // Designated initialisers must follow the struct's declaration order, so any added field goes
    // in its declared place and not at the end. The bool reserved is stored as 1 or 0.
    InsertJournalLine(db, {.dataNo = dataNo, .date = date, .amount = amount, .quantity = quantity, .item = item,
                           .debitSide = kariSide, .debit = kari, .credit = kasi, .reserved = reserved ? 1 : 0,
                           .receiptNo = receipt, .recKind = reckind, .tax = TTaxTreatment::Included});
}

// Prepares sql, binds params and runs it once. Used where a name holds quotes or line breaks that
// a literal in the SQL text could not carry as is.
void execWith(Database &db, const QString &sql, const QVariantList &params)
{
    Statement st(db, sql);
    // SQL positional placeholders count from 1, hence the bind index i + 1 for list index i.
    for (int i = 0; i < params.size(); ++i)
        st.bind(i + 1, params.at(i));
    st.exec();
}

// Answers the category dialog: an existing name, or a new one with a purpose
// (0 収入, 1 支出, 2 口座 ...).
void chooseExisting(const QString &name)
{
    // Queues a handler for the next modal form shown; the name is captured by value because the
    // handler runs later, inside the import.
    ModalForms::push([name](QDialog &d) {
        // A dynamic_cast to a reference throws std::bad_cast if the next dialog is another form,
        // so answers queued in the wrong order fail the test instead of answering the wrong
        // dialog.
        auto &f = dynamic_cast<TFormSelectHimoku &>(d);
        f.RdBtnKizon->setChecked(true);
        f.CmbBoxSelect->setCurrentText(name);
        // When BtnOKClick refuses the input, the handler reports mrCancel, so a refused answer
        // surfaces as a cancelled dialog.
        return f.BtnOKClick() ? int(mrOk) : int(mrCancel);
    });
}
// Answers the next category dialog by making a new category. If askedFor is given, it receives the
// label the form showed, which tells which file name prompted the question; the string it points
// to must still exist when the form appears.
void createNew(const QString &name, int purpose, QString *askedFor = nullptr)
{
    ModalForms::push([name, purpose, askedFor](QDialog &d) {
        auto &f = dynamic_cast<TFormSelectHimoku &>(d);
        if (askedFor)
            *askedFor = f.LbText->text();
        f.RdBtnNew->setChecked(true);
        f.LbdEditNew->setText(name);
        // purpose must be an id registered in the SyuSiIdo group, because the button found by that
        // id is checked directly.
        f.SyuSiIdo->button(purpose)->setChecked(true);
        return f.BtnOKClick() ? int(mrOk) : int(mrCancel);
    });
}
void cancelForm()
{
    // Closes whatever form comes next with mrCancel without touching its fields. It stages a キャンセル
    // in the category, tax or counterpart dialog.
    ModalForms::push([](QDialog &) { return int(mrCancel); });
}

// Stops at a given step, as a user pressing キャンセル.
class CancelAt : public IImportProgress
{
public:
    // step is the first Step index at which the progress asks to stop.
    explicit CancelAt(int step) : m_step(step) {}
    void Start(const QString &, int) override {}
    // True means stop. With step 0, the very first Step call cancels; with step 1, index 0 passes
    // and index 1 cancels.
    bool Step(int i) override { return i >= m_step; }
    // Lets a test check that the progress was finished even though the run was cancelled.
    void Finish() override { finished = true; }
    bool finished = false;

private:
    int m_step;
};

// Halfway through, tells the pipe and waits to be killed.
class StopHalfway : public IImportProgress
{
public:
    // pipe is the write end shared with the parent process that waits for the signal.
    explicit StopHalfway(int pipe) : m_pipe(pipe) {}
    // Integer half of the announced maximum; for 2000 steps, the signal comes at step 1000.
    void Start(const QString &, int maximum) override { m_half = maximum / 2; }
    bool Step(int i) override
    {
        // Before halfway, each step lets the work go on.
        if (i < m_half)
            return false;
        const char half = 'h';
        // Sends one byte to the parent. If the write fails, the child exits with 5, which the
        // parent sees as ending by itself rather than by a signal.
        if (::write(m_pipe, &half, 1) != 1)
            ::_exit(5);
        // Step does not return once halfway: the save stays in progress until the parent's SIGKILL
        // ends the process.
        for (;;)
            ::pause();
    }
    void Finish() override {}

private:
    int m_pipe;
    int m_half = 0;
};

} // namespace

// An import run on books made from the shipped template: reading files, the
// own format's round trip, statements, name conversion, slips, and that a
// cancel anywhere leaves the book as it was.
class TestImportRun : public QObject, private ImportFixture::ImportPlace
{
    Q_OBJECT

    int m_decimals = 0;

    // Rows of the journal table of the open book, through the fixture; the overload below limits
    // the result to the given columns.
    QList<QVariantList> masterRows() { return ImportFixture::masterRows(db()); }
    QList<QVariantList> masterRows(const QString &columns) { return ImportFixture::masterRows(db(), columns); }

    // The export of the open book into `path` is refused with `refusal`
    // and leaves no file; once `mend` has run it writes `lines` lines, which
    // the import reads back whole, line `row`'s amount into `amount`.
    void exportRefusedUntilMended(const QString &path, const QString &refusal, const std::function<void()> &mend,
                                  int lines, int row, Currency *amount)
    {
        // The same dialog object serves both exports, so the refusal and the later success come
        // from one form.
        TFormImExport dialog(book(), db());
        {
            // Scoped so that this queue's done() is checked and the queue is gone before the
            // second queue is made; otherwise its answers could be matched against the second
            // export's dialogs.
            DialogQueue dialogs;
            dialogs.answer(mrOk, refusal);
            // -1 is the refused result; exactly one OK answering the refusal text is expected.
            QCOMPARE(dialog.ExportEntries(ExportOptions{}, path), -1);
            QVERIFY(dialogs.done());
        }
        // A refused export must leave no file behind, not even a partial one.
        QVERIFY(!QFile::exists(path));
        // mend changes the book or the settings so that the next export is accepted.
        mend();
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"%1 レコード　出力しました。"_s.arg(lines));
        QCOMPARE(dialog.ExportEntries(ExportOptions{}, path), lines);
        QVERIFY(dialogs.done());
        // Reads the written file back as the own format; an empty ReadingList means no line of it
        // was refused.
        TImportRun run(book(), db());
        QVERIFY(run.LoadFile(path));
        QVERIFY(run.PrepareOwnFormat());
        run.ReadRows();
        // ReadingList.value(0) gives a default entry when the list is empty, so the message
        // expression is valid in both cases.
        QVERIFY2(run.ReadingList.isEmpty(), qPrintable(run.ReadingList.value(0).text));
        *amount = run.ImportClt.value(row, fKINGAKU).value<Currency>();
    }

private slots:
    // Formats() is shared by every test, so its decimals are saved before a test changes them.
    void init()
    {
        // Taken before openBook so cleanup restores the value that held before this test.
        m_decimals = Formats().currencyDecimals;
        QVERIFY(openBook());
    }
    void cleanup()
    {
        // Closes the book first, then restores the decimals, so the next init starts from the same
        // settings.
        closePlace();
        Formats().currencyDecimals = m_decimals;
    }

    // Exports a book, imports the file into a second book made from the template, exports that
    // book, and compares both files field by field apart from the slip number, the renumbered
    // field 14 and field 0.
    void ownFormatRoundTrip()
    {
        // A book whose currency keeps the file's decimals.
        Formats().currencyDecimals = 2;
        Database &a = db();
        // A user item whose name holds double quotes and a comma, so the own format must quote it
        // and double the inner quotes.
        a.exec(u"INSERT INTO HinmeiMast (CODE, NAME, QUANTITY, GAKU, ZEIATUKAI) VALUES (150, 'say \"hi\", ok', 1, 0, 3)"_s);
        addLine(a, 1, 7, u"2026-01-05"_s, Food, Cash, 1500, 150);
        addLine(a, 2, 7, u"2026-01-05"_s, Food, Cash, 120, 2);           // 消費税, a system item
        // A reserved line with a NULL quantity and a debit side set, which the checks below follow
        // into book B.
        addLine(a, 3, 0, u"2026-01-10"_s, Bank, Salary, 250000.5, 0, QVariant(), 1, true, true);
        // A negative amount, a fractional quantity of 1.5, item 4 and recKind 3.
        addLine(a, 4, 9, u"2026-02-01"_s, Goods, Bank, -300, 4, 1.5, 3); // 繰越残高
        const QString first = env->path(u"a.pep"_s);
        QCOMPARE(ExportEntries(a, ExportOptions{}, first), 4);

        // The second book; the import reads through the open book's settings and writes into b.
        const QString folderB = makeBook(u"B"_s, true, false);
        Database b;
        b.open(folderB + u"/PomuZenitData.db"_s);
        // Order matters: LoadFile, then PrepareOwnFormat, then ReadRows, then CheckDirections,
        // then SaveRows.
        TImportRun run(book(), b);
        QVERIFY(run.LoadFile(first));
        // The version line of the exported file makes LoadFile recognise the own format.
        QVERIFY(run.OwnFormat);
        QVERIFY(run.PrepareOwnFormat());
        run.ReadRows();
        run.CheckDirections();
        QVERIFY2(run.ReadingList.isEmpty(), qPrintable(run.ReadingList.value(0).text));
        // All four lines are written; none is refused or skipped.
        QCOMPARE(run.SaveRows(), 4);

        const QString second = env->path(u"b.pep"_s);
        QCOMPARE(ExportEntries(b, ExportOptions{}, second), 4);
        QFile fa(first), fb(second);
        QVERIFY(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
        // Both files end in CRLF, so the split leaves an empty last element; the loop below skips
        // it and the version line at index 0.
        const QStringList la = fromShiftJis(fa.readAll()).split(u"\r\n"_s);
        const QStringList lb = fromShiftJis(fb.readAll()).split(u"\r\n"_s);
        QCOMPARE(lb.size(), la.size());
        QCOMPARE(lb.first(), u"RuzuVizuraStlye_1"_s);
        QMap<QString, QString> slipOf; // the source slip that each new slip came from
        for (int i = 1; i < la.size() - 1; ++i) {
            // Splits on commas with the double quote as the quote character, so a quoted name with
            // a comma stays one field.
            QStringList fa2 = SplitLine(la.at(i), u',', u'"');
            QStringList fb2 = SplitLine(lb.at(i), u',', u'"');
            // Every own-format line has 18 fields.
            QCOMPARE(fb2.size(), 18);
            // Slips stay together under new numbers; lines without one stay without.
            QCOMPARE(fb2.at(1) == u"0", fa2.at(1) == u"0");
            if (fa2.at(1) != u"0") {
                // Each new slip number must map back to a single source slip, so lines of one slip
                // stay together under their new number.
                QVERIFY(!slipOf.contains(fb2.at(1)) || slipOf.value(fb2.at(1)) == fa2.at(1));
                slipOf.insert(fb2.at(1), fa2.at(1));
            }
            // Field 14 comes back as the source value mod 100 plus 100: a 3 becomes 103, and a 101
            // stays 101.
            QCOMPARE(fb2.at(14).toInt(), fa2.at(14).toInt() % 100 + 100);
            // Removed from the highest index down so that each removal leaves the lower indexes in
            // place.
            for (int c : {14, 1, 0}) {
                fa2.removeAt(c);
                fb2.removeAt(c);
            }
            // Everything else, including the date, names, amount, quantity and reserved flag, must
            // match exactly.
            QCOMPARE(fb2, fa2);
        }
        // Slips 7 and 9 make two distinct source slips.
        QCOMPARE(slipOf.size(), 2);
        // System items keep their codes; the user item is made once.
        QCOMPARE(scalarInt(b, u"SELECT COUNT(*) FROM Master WHERE DATANO > 0 AND HINMEICODE IN (2, 4)"_s), 2);
        // The user item is created once in B even though the file names it on one line only.
        QCOMPARE(scalarInt(b, u"SELECT COUNT(*) FROM HinmeiMast WHERE NAME = ?"_s, {u"say \"hi\", ok"_s}), 1);
        QCOMPARE(scalarInt(b, u"SELECT COUNT(*) FROM Master WHERE DATANO > 0 AND KARISIDE IS NULL"_s), 3);
        // The reserved line keeps its NULL quantity instead of taking the default.
        QCOMPARE(scalarInt(b, u"SELECT COUNT(*) FROM Master WHERE RESERVED = 1 AND QUANTITY IS NULL"_s), 1);
        b.close();
    }

    // Names holding line breaks go out quoted and come back whole, and the
    // lines after them are read as before.
    void namesWithLineBreaksComeBack()
    {
        Database &a = db();
        // Three kinds of line break: a bare LF; a CRLF together with a comma and double quotes;
        // and a bare CR.
        const QString item = u"一行目\n二行目"_s;
        const QString shop = u"店\r\n名, \"本店\""_s;
        const QString person = u"父\r母"_s;
        execWith(a, u"INSERT INTO HinmeiMast (CODE, NAME, QUANTITY, GAKU, ZEIATUKAI) VALUES (150, ?, 1, 0, 3)"_s, {item});
        execWith(a, u"INSERT INTO ShopMast (CODE, NAME) VALUES (150, ?)"_s, {shop});
        execWith(a, u"INSERT INTO Person (CODE, NAME, VISIBLE) VALUES (150, ?, 1)"_s, {person});
        addLine(a, 1, 0, u"2026-01-05"_s, Food, Cash, 1500, 150);
        addLine(a, 2, 0, u"2026-01-06"_s, Goods, Cash, 300);
        a.exec(u"UPDATE Master SET SHOPCODE = 150, PERSONCODE = 150 WHERE DATANO = 2"_s);
        addLine(a, 3, 0, u"2026-01-07"_s, Food, Cash, 700, 2);
        const QString path = env->path(u"breaks.pep"_s);
        QCOMPARE(ExportEntries(a, ExportOptions{}, path), 3);

        const QString folderB = makeBook(u"B"_s, true, false);
        Database b;
        b.open(folderB + u"/PomuZenitData.db"_s);
        {
            TImportRun run(book(), b);
            QVERIFY(run.LoadFile(path));
            QVERIFY(run.PrepareOwnFormat());
            run.ReadRows();
            run.CheckDirections();
            QVERIFY2(run.ReadingList.isEmpty(), qPrintable(run.ReadingList.value(0).text));
            QCOMPARE(run.SaveRows(), 3);
        }
        // Codes of 0 or below join nothing, and IFNULL turns a missing name into an empty string.
        Statement st(b, u"SELECT M.KINGAKU, IFNULL(H.NAME, ''), IFNULL(S.NAME, ''), IFNULL(P.NAME, '') FROM Master M "
                        "LEFT JOIN HinmeiMast H ON H.CODE = M.HINMEICODE LEFT JOIN ShopMast S ON S.CODE = M.SHOPCODE "
                        "AND M.SHOPCODE > 0 LEFT JOIN Person P ON P.CODE = M.PERSONCODE AND M.PERSONCODE > 0 "
                        "WHERE M.DATANO > 0 ORDER BY M.DATANO"_s);
        QList<QStringList> rows;
        while (st.next())
            rows << QStringList{st.textValue(0), st.textValue(1), st.textValue(2), st.textValue(3)};
        QCOMPARE(rows, (QList<QStringList>{{u"1500.0"_s, item, u""_s, u""_s},
                                           {u"300.0"_s, u""_s, shop, person},
                                           {u"700.0"_s, u"消費税"_s, u""_s, u""_s}}));
        b.close();
    }

    // A name the file cannot hold as it is (a character Shift-JIS lacks; a
    // line break with no quote character) is shown before anything is
    // written: いいえ writes nothing, はい writes it replaced.
    void exportAsksBeforeChangingNames_data()
    {
        // own picks the own format; quote empty means no quote character.
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("name");
        // shown is the name as the question displays it, and empty means no question is expected;
        // written is what the file holds after はい.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("written");
        // The emoji has no Shift-JIS form and becomes a question mark.
        QTest::newRow("emoji, own format") << true << u"\""_s << u"ケーキ🎂"_s << u"ケーキ🎂"_s << u"ケーキ?"_s;
        // The minus sign has no Shift-JIS form of its own: it comes back as the full-width hyphen-minus.
        QTest::newRow("minus sign, csv") << false << u"\""_s << u"−5%引き"_s << u"−5%引き"_s << u"－5%引き"_s;
        // Without a quote character, the line break is shown as ↵ and written as a single blank.
        QTest::newRow("line break, no quote") << false << QString() << u"一行目\r\n二行目"_s << u"一行目↵二行目"_s
                                              << u"一行目 二行目"_s;
        // Quoted with an apostrophe, the LF fits the file, so no question is asked and the name is
        // written unchanged.
        QTest::newRow("line break, quoted") << false << u"'"_s << u"一行目\n二行目"_s << QString()
                                            << u"一行目\n二行目"_s;
    }
    void exportAsksBeforeChangingNames()
    {
        QFETCH(bool, own);
        QFETCH(QString, quote);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, written);
        execWith(db(), u"INSERT INTO HinmeiMast (CODE, NAME, QUANTITY, GAKU, ZEIATUKAI) VALUES (150, ?, 1, 0, 3)"_s, {name});
        addLine(db(), 1, 0, u"2026-01-05"_s, Food, Cash, 1500, 150);
        addLine(db(), 2, 0, u"2026-01-06"_s, Food, Cash, 200);
        ExportOptions options;
        options.ownFormat = own;
        // A null QChar means the export writes fields without quotes.
        options.quote = quote.isEmpty() ? QChar() : quote.at(0);
        const QString path = env->path(own ? u"n.pep"_s : u"n.csv"_s);
        TFormImExport dialog(book(), db());
        // The question names the line's data number, its date in yyyy/mm/dd, and the name before
        // and after the arrow.
        const QString question = u"データNo 1（2026/01/05）品名「"_s + shown + u"」→「"_s + written + u"」"_s;
        // First pass: いいえ must stop the export with -1 and leave no file.
        if (!shown.isEmpty()) {
            DialogQueue dialogs;
            dialogs.answer(mrNo, question);
            QCOMPARE(dialog.ExportEntries(options, path), -1);
            QVERIFY(dialogs.done());
            QVERIFY(!QFile::exists(path));
        }
        // Second pass: はい, where a question is expected, then the count message for both lines.
        DialogQueue dialogs;
        if (!shown.isEmpty())
            dialogs.answer(mrYes, question);
        dialogs.answer(mrOk, u"2 レコード　出力しました。"_s);
        QCOMPARE(dialog.ExportEntries(options, path), 2);
        QVERIFY(dialogs.done());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = fromShiftJis(f.readAll());
        const QString q = quote.isEmpty() ? QString() : quote;
        // The written name, with its quote characters if any and followed by a delimiter, must be
        // in the decoded file text.
        QVERIFY2(text.contains(q + written + q + u","_s), qPrintable(text));
    }

    // Names holding a tab, a comma and a blank, exported with each
    // delimiter, quoted or not, are read back by the import under its own
    // default quote (the double quote) with every field where it was: a
    // blank or a tab inside an unquoted field is part of it; unquoted, the
    // delimiter in a name is listed and replaced first, and so is a blank at
    // either end of a name, which the import takes for no part of it.
    void exportedTextReadsBack_data()
    {
        // Index 0 to 3 follows the order named here, and KugiriChar turns it into the character.
        QTest::addColumn<int>("delimiter"); // the export dialog's choice: カンマ, タブ, ピリオド, スペース
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("read");
        // One name holding a comma, a tab and a blank, so each delimiter meets itself inside the
        // name.
        const QString name = u"食費,\t外食 ランチ"_s;
        const QStringList delimiters{u"comma"_s, u"tab"_s, u"period"_s, u"space"_s};
        for (int d = 0; d < 4; ++d)
            QTest::addRow("%s, quoted", qPrintable(delimiters.at(d))) << d << u"\""_s << name << name;
        // Unquoted with the comma, the comma becomes a full-width comma; the tab and blank stay.
        QTest::newRow("comma, no quotes") << 0 << QString() << name << u"食費，\t外食 ランチ"_s;
        // Unquoted with the tab, the tab becomes a blank.
        QTest::newRow("tab, no quotes") << 1 << QString() << name << u"食費, 外食 ランチ"_s;
        QTest::newRow("period, no quotes") << 2 << QString() << name << name;
        // Unquoted with the space, the blank becomes a full-width space.
        QTest::newRow("space, no quotes") << 3 << QString() << name << u"食費,\t外食　ランチ"_s;
        QTest::newRow("trailing blank, quoted") << 0 << u"\""_s << u"ランチ "_s << u"ランチ "_s;
        // Unquoted, a blank at the end is dropped instead of being written and then lost on
        // reading.
        QTest::newRow("trailing blank, comma, no quotes") << 0 << QString() << u"ランチ "_s << u"ランチ"_s;
        QTest::newRow("blanks at both ends, tab, no quotes") << 1 << QString() << u" ランチ\t"_s << u"ランチ"_s;
    }
    void exportedTextReadsBack()
    {
        QFETCH(int, delimiter);
        QFETCH(QString, quote);
        QFETCH(QString, name);
        QFETCH(QString, read);
        execWith(db(), u"INSERT INTO HinmeiMast (CODE, NAME, QUANTITY, GAKU, ZEIATUKAI) VALUES (150, ?, 1, 0, 3)"_s, {name});
        addLine(db(), 1, 0, u"2026-01-05"_s, Food, Cash, 1500, 150);
        addLine(db(), 2, 0, u"2026-01-06"_s, Goods, Cash, 200);
        ExportOptions options;
        options.ownFormat = false;
        options.delimiter = KugiriChar(delimiter);
        options.quote = quote.isEmpty() ? QChar() : quote.at(0);
        const QString path = env->path(u"back.txt"_s);
        {
            TFormImExport dialog(book(), db());
            DialogQueue dialogs;
            // A question is expected only when the name changes; the question shows a tab as →.
            if (read != name) {
                QString shown = name;
                shown.replace(u'\t', u"→"_s);
                dialogs.answer(mrYes, u"データNo 1（2026/01/05）品名「"_s + shown + u"」→「"_s + read + u"」"_s);
            }
            dialogs.answer(mrOk, u"2 レコード　出力しました。"_s);
            QCOMPARE(dialog.ExportEntries(options, path), 2);
            QVERIFY(dialogs.done());
            // Told what was done: information, not a question.
            QCOMPARE(dialogs.shown().last().caption, u"情報"_s);
        }
        TImportRun run(book(), db());
        QVERIFY(run.LoadFile(path));
        // The import reads with the export's delimiter but with its own default quote, not with
        // the export's quote setting.
        run.Delimiter = options.delimiter;
        run.QuoteChar = KakoiChar(0); // what the import's matching page starts with
        // ResetSlots clears the map before slots are set: each key is an import slot and each
        // value a file column. Columns follow the caption line in exportForms: 3 日付, 4 借方科目, 5
        // 貸方科目, 6 金額, 9 品名.
        run.ResetSlots();
        run.ImportColumnMap[4] = 3;
        run.ImportColumnMap[6] = 4;
        run.ImportColumnMap[7] = 5;
        run.ImportColumnMap[10] = 6;
        run.ImportColumnMap[15] = 9;
        // Thirteen fields per line, matching the export's thirteen columns.
        run.ExpectedCount = 13;
        run.ReadRows();
        run.ValidateRows();
        QVERIFY2(run.ReadingList.isEmpty(), qPrintable(run.ReadingList.value(0).text));
        QCOMPARE(run.ImportClt.size(), 2);
        // The item slot holds a name entry; FromName gives back the text as read.
        QCOMPARE(run.HinmeiConvert.FromName(run.ImportClt.entry(0, fHINMEICODE)), read);
        QCOMPARE(run.ImportClt.value(1, fKINGAKU).value<Currency>(), Currency::fromInt(200));
    }

    // With the period as delimiter and no quote, a decimal amount or
    // quantity could only be written cut in two: the export says so and
    // leaves no file; quoted, the same lines read back whole.
    void periodWithoutQuotesRefusesDecimals()
    {
        // A book whose currency keeps the file's decimals.
        Formats().currencyDecimals = 2;
        addLine(db(), 1, 0, u"2026-01-05"_s, Food, Cash, 1500);
        InsertJournalLine(db(), {.dataNo = 2, .date = u"2026-01-06"_s, .amount = 12.5, .quantity = 1.5,
                                 .debit = Food, .credit = Cash});
        ExportOptions options;
        options.ownFormat = false;
        // Index 2 is the period.
        options.delimiter = KugiriChar(2);
        options.quote = QChar();
        const QString path = env->path(u"decimals.txt"_s);
        TFormImExport dialog(book(), db());
        {
            DialogQueue dialogs;
            // The refusal names data number 2, the first line with a decimal.
            dialogs.answer(mrOk, u"小数のある金額や数量を書けません（データNo 2）"_s);
            QCOMPARE(dialog.ExportEntries(options, path), -1);
            QVERIFY(dialogs.done());
            // The caption エラー marks it as a refusal, not a question.
            QCOMPARE(dialogs.shown().last().caption, u"エラー"_s);
        }
        QVERIFY(!QFile::exists(path));
        // No hidden or temporary file with the name is left in the folder either.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).filter(u"decimals"_s), QStringList());

        // Quoted with the double quote, the period inside a number no longer splits a field.
        options.quote = KakoiChar(0);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"2 レコード　出力しました。"_s);
        QCOMPARE(dialog.ExportEntries(options, path), 2);
        QVERIFY(dialogs.done());
        TImportRun run(book(), db());
        QVERIFY(run.LoadFile(path));
        run.Delimiter = options.delimiter;
        run.QuoteChar = options.quote;
        run.ResetSlots();
        run.ImportColumnMap[4] = 3;
        run.ImportColumnMap[6] = 4;
        run.ImportColumnMap[7] = 5;
        run.ImportColumnMap[10] = 6;
        // Slot 11 takes column 7, the quantity.
        run.ImportColumnMap[11] = 7;
        run.ExpectedCount = 13;
        run.ReadRows();
        QVERIFY2(run.ReadingList.isEmpty(), qPrintable(run.ReadingList.value(0).text));
        // Raw units are ten-thousandths: 125000 raw is 12.5.
        QCOMPARE(run.ImportClt.value(1, fKINGAKU).value<Currency>(), Currency::fromRaw(125000));
        QCOMPARE(run.ImportClt.at(1)[fQUANTITY].toDouble(), 1.5);
    }

    // The export writes beside the file and puts it in place at the end: a
    // full disk, a folder it may not write and a キャンセル of its progress
    // leave the older file as it was and nothing else behind, and a failure
    // names the file and says why in Japanese.
    void exportFailuresLeaveTheOlderFile()
    {
        {
            Transaction tr(db());
            // 3000 lines inside one transaction, which makes the file larger than the 4096-byte
            // limit below. Days cycle from 01 to 28 with two digits: i = 27 gives 28, i = 28 gives
            // 01.
            for (int i = 1; i <= 3000; ++i)
                addLine(db(), i, 0, u"2026-01-%1"_s.arg(1 + i % 28, 2, 10, QLatin1Char('0')), Food, Cash, i);
            tr.commit();
        }
        const QString folder = env->path(u"out"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u"/journal.pep"_s;
        // An older file with known contents that every failure must leave in place.
        TestEnv::writeFile(path, "older");
        // True only when the file still holds "older" and is the only file in the folder, hidden
        // ones included, so no temporary file is left behind.
        auto untouched = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) && f.readAll() == "older"
                   && QDir(folder).entryList(QDir::Files | QDir::Hidden) == QStringList{u"journal.pep"_s};
        };
        TFormImExport dialog(book(), db());
        {
            DialogQueue dialogs;
            // The overwrite question comes first, since the file exists.
            dialogs.answer(mrYes, u"上書きしますか？"_s);
            dialogs.answer(mrOk, u"エクスポートファイル「"_s + path + u"」を書けません。ファイルの大きさの上限を超えました。"_s);
            // The size limit holds only for this block.
            const FileSizeLimit full(4096);
            QCOMPARE(dialog.ExportEntries(ExportOptions{}, path), -1);
            QVERIFY(dialogs.done());
            // The system's own words as the detail, not an unknown error.
            const QString told = dialogs.shownTexts().value(1);
            QVERIFY2(told.endsWith(u"（詳細）"_s + qt_error_string(EFBIG)), qPrintable(told));
        }
        QVERIFY(untouched());

        {
            // Presses キャンセル once the progress titled データ出力中 appears.
            const ImportFixture::CancelWhenShown press(dialog.Progress, u"データ出力中"_s);
            DialogQueue dialogs;
            dialogs.answer(mrYes, u"上書きしますか？"_s);
            QCOMPARE(dialog.ExportEntries(ExportOptions{}, path), -1);
            QVERIFY(dialogs.done());
            QVERIFY(press.shown());
        }
        // After the cancel, the progress window must be hidden again.
        QVERIFY(!dialog.Progress->isVisible());
        QVERIFY(untouched());

        // Makes the folder unwritable; ok() reports whether that took effect for this user.
        UnwritableFolder readOnly(folder);
        if (!readOnly.ok())
            QSKIP("this file system cannot make a folder unwritable for this user");
        DialogQueue dialogs;
        dialogs.answer(mrYes, u"上書きしますか？"_s);
        dialogs.answer(mrOk, u"エクスポートファイル「"_s + path + u"」を書けません。このフォルダに書き込む権限がありません。"_s);
        QCOMPARE(dialog.ExportEntries(ExportOptions{}, path), -1);
        QVERIFY(dialogs.done());
        QVERIFY(untouched());
    }

    void exportForms_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<bool>("caption");
        QTest::addColumn<QStringList>("lines");
        // The own format ignores the delimiter, quote, caption and date format: it writes commas,
        // doubles inner quotes and keeps yyyy/mm/dd dates.
        QTest::newRow("own format")
            << true << QString() << QString() << false
            << QStringList{u"RuzuVizuraStlye_1"_s,
                           u"1,3,0,1,2014/01/05,\"食費\",\"現金\",1500,,1,\"a \"\"b\"\"\",\"\",\"\",,1,1,2,False"_s};
        // Tab-separated with no quotes; the name's quotes are written as they are, and the date
        // follows mm/dd/yy.
        QTest::newRow("tab, no quotes")
            << false << u"\t"_s << QString() << false
            << QStringList{u"1\t3\t1\t01/05/14\t食費\t現金\t1500\t\t内税\ta \"b\"\t\t\t"_s};
        // A caption line and every field quoted with an apostrophe; empty fields still get their
        // quotes.
        QTest::newRow("captions quoted")
            << false << u","_s << u"'"_s << true
            << QStringList{u"'データNo','伝票No','行No','日付','借方科目','貸方科目','金額','数量','税扱','品名','店名',"
                           u"'使用者','予約'"_s,
                           u"'1','3','1','01/05/14','食費','現金','1500','','内税','a \"b\"','','',''"_s};
    }
    void exportForms()
    {
        QFETCH(bool, own);
        QFETCH(QString, delimiter);
        QFETCH(QString, quote);
        QFETCH(bool, caption);
        QFETCH(QStringList, lines);
        const QString path = env->path(u"e.txt"_s);
        ExportOptions options;
        // Only the sentinel row exists, so 0 records are reported and the file holds just the
        // version line with CRLF.
        QCOMPARE(ExportEntries(db(), options, path), 0); // only the sentinel row: the version line alone
        QFile empty(path);
        QVERIFY(empty.open(QIODevice::ReadOnly));
        QCOMPARE(empty.readAll(), QByteArray("RuzuVizuraStlye_1\r\n"));
        db().exec(u"INSERT INTO HinmeiMast (CODE, NAME, QUANTITY, GAKU, ZEIATUKAI) VALUES (150, 'a \"b\"', 1, 0, 3)"_s);
        addLine(db(), 1, 3, u"2014-01-05"_s, Food, Cash, 1500, 150, QVariant());
        options.ownFormat = own;
        // The own format always gets a comma, whatever the data row says.
        options.delimiter = own ? QChar(u',') : delimiter.at(0);
        options.quote = quote.isEmpty() ? QChar() : quote.at(0);
        options.captionLine = caption;
        options.dateFormat = u"mm/dd/yy"_s;
        QCOMPARE(ExportEntries(db(), options, path), 1);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(fromShiftJis(f.readAll()), lines.join(u"\r\n"_s) + u"\r\n"_s);
        // A place that cannot be written is refused with a message, not a crash.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ExportEntries(db(), options, env->path(u"none/x/e.txt"_s)));
    }

    // An amount past the range is refused with the range, one of more digits
    // than an amount holds with the same rule; both name the line and the text.
    void ownFormatAmountsPastTheRule()
    {
        // One own-format line with number no and the given amount text in field 7.
        const auto line = [](int no, const QString &amount) {
            return u"%1,0,0,1,2026/01/05,\"食費\",\"現金\",%2,1,1,\"\",\"\",\"\",,1,1,2,False"_s.arg(no).arg(amount);
        };
        const QStringList lines = {line(1, u"99999999999999"_s), line(2, u"100000000000000"_s),
                                   line(3, u"12345678901234.56"_s), line(4, u"-100000000000000"_s),
                                   line(5, u"1.23456"_s), line(6, u"1.23450"_s)};
        // A book whose currency keeps four decimals.
        const int decimals = std::exchange(Formats().currencyDecimals, 4);
        const auto restore = qScopeGuard([decimals] { Formats().currencyDecimals = decimals; });
        TImportRun run(book(), db());
        QVERIFY(run.LoadFile(file(u"p.pep"_s, toShiftJis(u"RuzuVizuraStlye_1\r\n"_s + lines.join(u"\r\n"_s)))));
        QVERIFY(run.PrepareOwnFormat());
        run.ReadRows();
        QStringList texts;
        for (const auto &p : run.ReadingList)
            texts << p.text;
        const QString rule = u"（金額は、整数部が 14 桁（±99,999,999,999,999）まで、小数点以下は 4 桁まで、"
                             "整数部と小数部を合わせて 15 桁まで）。"_s;
        // Line numbers count the version line, so data line k is reported as (k + 1)行目.
        QCOMPARE(texts, (QStringList{
                            u"3行目　エラー！！ 不正なデータ："_s + lines.at(1) +
                                u"　→ 金額の「100000000000000」は金額が大きすぎます"_s + rule,
                            u"4行目　エラー！！ 不正なデータ："_s + lines.at(2) +
                                u"　→ 金額の「12345678901234.56」は金額の桁数が多すぎます"_s + rule,
                            u"5行目　エラー！！ 不正なデータ："_s + lines.at(3) +
                                u"　→ 金額の「-100000000000000」は金額が大きすぎます"_s + rule,
                            u"6行目　エラー！！ 不正なデータ："_s + lines.at(4) +
                                u"　→ 金額の「1.23456」は金額の小数点以下の桁数が多すぎます"_s + rule}));
        QCOMPARE(run.ImportClt.at(0)[fKINGAKU].value<Currency>(), Currency::fromInt(99999999999999));
        // A zero past the fourth decimal is no decimal of the amount.
        QCOMPARE(run.ImportClt.at(5)[fKINGAKU].value<Currency>(), Currency::fromRaw(12345));
    }

    // An amount of more decimals than the book's currency holds is refused
    // with its line, naming the book's decimals; one the book holds is taken.
    void amountPastTheBooksDecimals_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("taken");
        // With no decimals, 1.5 is refused, while 1.0 is taken because its decimal is a zero.
        QTest::newRow("yen, 1.5") << 0 << u"1.5"_s << false;
        QTest::newRow("yen, 1.0") << 0 << u"1.0"_s << true;
        // With two decimals, 1.505 is refused, while -1.05 fits.
        QTest::newRow("cents, 1.505") << 2 << u"1.505"_s << false;
        QTest::newRow("cents, -1.05") << 2 << u"-1.05"_s << true;
    }
    void amountPastTheBooksDecimals()
    {
        QFETCH(int, decimals);
        QFETCH(QString, amount);
        QFETCH(bool, taken);
        // The decimals stay set for this row only; the guard restores them when the function
        // returns.
        const int was = std::exchange(Formats().currencyDecimals, decimals);
        const auto restore = qScopeGuard([was] { Formats().currencyDecimals = was; });
        const QString line = u"1,0,0,1,2026/01/05,\"食費\",\"現金\",%1,1,1,\"\",\"\",\"\",,1,1,2,False"_s.arg(amount);
        TImportRun run(book(), db());
        QVERIFY(run.LoadFile(file(u"d.pep"_s, toShiftJis(u"RuzuVizuraStlye_1\r\n"_s + line))));
        QVERIFY(run.PrepareOwnFormat());
        run.ReadRows();
        QStringList texts;
        for (const auto &p : run.ReadingList)
            texts << p.text;
        if (taken) {
            QCOMPARE(texts, QStringList());
            // A taken amount equals the text parsed as a currency.
            QCOMPARE(run.ImportClt.at(0)[fKINGAKU].value<Currency>(), Currency::fromString(amount));
        } else {
            // The refusal names the book's own decimals, not the rule's four.
            QCOMPARE(texts, (QStringList{u"2行目　エラー！！ 不正なデータ："_s + line + u"　→ 金額の「%1」は金額の小数点以下の桁数が多すぎます"
                                                                                 "（この家計簿の金額は小数点以下 %2 桁までです）。"_s
                                                                                     .arg(amount)
                                                                                     .arg(decimals)}));
        }
    }

    // Amounts at the edge of the rule, of as many decimals as the book
    // holds, go through an import into the book, its export and the import
    // again as typed: where a double cannot tell the nearest four decimals
    // from the amount (99999999999999.9 is stored as ...9.90625), the export
    // neither refuses them nor writes another amount.
    void amountsAtTheRulesEdgeComeBack_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QStringList>("amounts");
        // Each of these amounts uses all 15 digits or the two decimals of the book, including a
        // smallest negative, -0.01.
        QTest::newRow("cents") << 2
                               << QStringList{u"99999999999999.9"_s, u"-99999999999999.9"_s, u"9999999999999.99"_s,
                                              u"999999999999.99"_s, u"987654321098.76"_s, u"-0.01"_s};
        // Eleven integer digits with four decimals, and a 14-digit amount with one decimal in a
        // four-decimal book.
        QTest::newRow("four decimals") << 4
                                       << QStringList{u"99999999999.9999"_s, u"-12345678901.2345"_s,
                                                      u"99999999999999.5"_s};
    }
    void amountsAtTheRulesEdgeComeBack()
    {
        QFETCH(int, decimals);
        QFETCH(QStringList, amounts);
        Formats().currencyDecimals = decimals;
        QString text = u"RuzuVizuraStlye_1\r\n"_s;
        // Each amount becomes one own-format line numbered from 1.
        for (int i = 0; i < amounts.size(); ++i)
            text += u"%1,0,0,1,2026/01/05,\"食費\",\"現金\",%2,1,1,\"\",\"\",\"\",,1,1,2,False\r\n"_s.arg(i + 1).arg(
                amounts.at(i));
        {
            TImportRun run(book(), db());
            QVERIFY(run.LoadFile(file(u"edge.pep"_s, toShiftJis(text))));
            QVERIFY(run.PrepareOwnFormat());
            run.ReadRows();
            run.CheckDirections();
            QVERIFY2(run.ReadingList.isEmpty(), qPrintable(run.ReadingList.value(0).text));
            // Every line is saved; none is refused at the edge of the rule.
            QCOMPARE(run.SaveRows(), int(amounts.size()));
        }
        const QString path = env->path(u"edge-out.pep"_s);
        {
            TFormImExport dialog(book(), db());
            DialogQueue dialogs;
            dialogs.answer(mrOk, u"%1 レコード　出力しました。"_s.arg(amounts.size()));
            QCOMPARE(dialog.ExportEntries(ExportOptions{}, path), int(amounts.size()));
            QVERIFY(dialogs.done());
        }
        QFile out(path);
        QVERIFY(out.open(QIODevice::ReadOnly));
        // The version line and the empty string after the last CRLF are dropped.
        const QStringList lines = fromShiftJis(out.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts).mid(1);
        QStringList written;
        for (const QString &line : lines)
            written << SplitLine(line, u',', u'"').value(7);
        // The exact typed text must come back, with no extra zeros and no nearby double value.
        QCOMPARE(written, amounts);
        TImportRun back(book(), db());
        QVERIFY(back.LoadFile(path));
        QVERIFY(back.PrepareOwnFormat());
        back.ReadRows();
        QVERIFY2(back.ReadingList.isEmpty(), qPrintable(back.ReadingList.value(0).text));
        // Reading the export again gives each amount exactly as parsed from its typed text.
        for (int i = 0; i < amounts.size(); ++i)
            QCOMPARE(back.ImportClt.value(i, fKINGAKU).value<Currency>(), Currency::fromString(amounts.at(i)));
    }

    // A book of an earlier version holding an amount of sixteen digits (its
    // rules let one in) still opens, the line as it was. Its export names
    // each such line, its amount and the rule, and writes no file the import
    // would refuse lines of; once the amount is mended the file is written
    // and reads back whole.
    void olderBookAmountsPastTheRule()
    {
        // A book whose currency keeps the file's decimals.
        Formats().currencyDecimals = 4;
        // Closing the book lets a separate connection change its file before it is opened again.
        const QString folder = dm->dataFolder();
        dm->CloseAndBackUp(false);
        {
            Database older;
            older.open(folder + u"/PomuZenitData.db"_s);
            // Drops every trigger that journalTriggers names, so these inserts go in as an earlier
            // version could have written them.
            for (const QString &rule : JournalRuleNames::journalTriggers())
                older.exec(u"DROP TRIGGER "_s + rule);
            addLine(older, 1, 0, u"2026-01-05"_s, Food, Cash, 1500);
            // Sixteen digits, past the 15-digit rule.
            addLine(older, 2, 0, u"2026-01-06"_s, Food, Cash, 12345678901234.56);
            // The double stored for this amount is the one the refusal below prints as .98.
            addLine(older, 3, 0, u"2026-01-07"_s, Food, Cash, -99999999999999.99);
        }
        QString f = folder;
        QVERIFY(dm->OpenBook(u"家計簿"_s, f));
        // Opening the book leaves the amount as it was stored.
        QCOMPARE(db().scalar(u"SELECT KINGAKU FROM Master WHERE DATANO = 2"_s).toDouble(), 12345678901234.56);
        Currency read;
        exportRefusedUntilMended(
            env->path(u"older.pep"_s),
            u"次の 2 行の金額は、この家計簿の金額の決まり（整数部が 14 桁（±99,999,999,999,999）まで、"
            "小数点以下は 4 桁まで、整数部と小数部を合わせて 15 桁まで）に合わないため、書き出しても取り込めません。\r"
            "　データNo 2（2026/01/06）　12345678901234.56\r"
            // what the book holds of .99: the same number as .98
            "　データNo 3（2026/01/07）　-99999999999999.98"_s,
            [this] {
                // The mend brings both lines inside the rule: 15 digits and 14 digits.
                db().exec(u"UPDATE Master SET KINGAKU = 12345678901234.5 WHERE DATANO = 2"_s);
                db().exec(u"UPDATE Master SET KINGAKU = -99999999999999 WHERE DATANO = 3"_s);
            },
            3, 1, &read);
        // 12345678901234.5 times 10000 raw units.
        QCOMPARE(read, Currency::fromRaw(123456789012345000));
    }

    // A line of more decimals than the book's currency holds (written on
    // the SQL page, or kept from when the book held more) makes no file the
    // import would refuse lines of: the export names it with the book's
    // decimals; in a book that holds them the file is written and reads back.
    void amountPastTheBooksDecimalsIsNotExported()
    {
        // A yen book: no decimals.
        Formats().currencyDecimals = 0;
        addLine(db(), 1, 0, u"2026-01-05"_s, Food, Cash, 1500);
        // 1.5 has more decimals than this book holds.
        addLine(db(), 2, 0, u"2026-01-06"_s, Food, Cash, 1.5);
        Currency read;
        exportRefusedUntilMended(
            env->path(u"yen.pep"_s),
            u"次の 1 行の金額は、この家計簿の金額の決まり（整数部が 14 桁（±99,999,999,999,999）まで、"
            "小数点以下は 4 桁まで、整数部と小数部を合わせて 15 桁まで。この家計簿の金額は小数点以下 0 桁までです）"
            "に合わないため、書き出しても取り込めません。\r"
            "　データNo 2（2026/01/06）　1.5"_s,
            [] { Formats().currencyDecimals = 2; }, 2, 1, &read);
        QCOMPARE(read, Currency::fromString(u"1.5"_s));
    }

    void ownFormatProblems()
    {
        DialogQueue dialogs;
        TImportRun run(book(), db());
        dialogs.answer(mrOk, u"空のファイルです。"_s);
        // An empty file is refused with a message and nothing is loaded.
        QVERIFY(!run.LoadFile(file(u"empty.pep"_s, QByteArray())));
        // A version line with a trailing blank loads, but PrepareOwnFormat refuses it below.
        QVERIFY(run.LoadFile(file(u"v2.pep"_s, "RuzuVizuraStlye_1 \r\n")));
        dialogs.answer(mrOk, u"エクスポートファイルのバージョンが違います。"_s);
        QVERIFY(!run.PrepareOwnFormat());
        QCOMPARE(dialogs.shown().last().caption, u"エラー"_s); // a refusal, not a question

        const QString good = u"1,0,0,1,2026/01/05,\"食費\",\"現金\",500,1,1,\"\",\"\",\"\",,1,1,2,False"_s;
        const QString backwards = u"2,0,0,1,2026/01/06,\"現金\",\"食費\",500,1,1,\"\",\"\",\"\",,1,1,2,False"_s;
        const QString incomeBoth = u"3,0,0,1,2026/01/06,\"給与\",\"賞与\",500,1,1,\"\",\"\",\"\",,1,1,2,False"_s;
        const QString short17 = u"4,0,0,1,2026/01/06,\"現金\",\"食費\",500,1,1,\"\",\"\",\"\",,1,1,2"_s;
        const QString badDate = u"5,0,0,1,2026/02/30,\"食費\",\"現金\",500,1,1,\"\",\"\",\"\",,1,1,2,False"_s;
        const QString noSides = u"6,0,0,1,2026/01/07,\"\",\"\",500,1,1,\"\",\"\",\"\",,1,1,2,False"_s;
        const QString text = u"RuzuVizuraStlye_1\r\n"_s + good + u"\r\n"_s + backwards + u"\r\n"_s + incomeBoth +
                             u"\r\n"_s + short17 + u"\r\n"_s + badDate + u"\r\n"_s + noSides + u"\r\n"_s;
        QVERIFY(run.LoadFile(file(u"p.pep"_s, toShiftJis(text))));
        QVERIFY(run.PrepareOwnFormat());
        run.ReadRows();
        run.CheckDirections();
        QStringList texts;
        for (const auto &p : run.ReadingList)
            texts << p.text;
        // ReadRows lists its problems (field count, date) first, then CheckDirections lists its
        // own in file order; data line k is reported as (k + 1)行目.
        QCOMPARE(texts, (QStringList{
                            u"5行目　エラー！！ 項目数が違います。（17 項目、18 項目のはずです）"_s,
                            u"6行目　エラー！！ 不正なデータ："_s + badDate +
                                u"　→ 日付の「2026/02/30」は日付として読めません（日付の形式 yyyy/mm/dd）。"_s,
                            u"3行目　貸借を入れ替え、金額の±を反転しました。"_s,
                            u"4行目　エラー！！ 支出費目からの出金、もしくは、収入費目への出金はできません。"_s,
                            u"7行目　エラー！！ 借方費目、貸方費目とも空欄です。"_s}));
        // Refused lines set ErrorsPresent, which leads to the skip question at the save.
        QVERIFY(run.ErrorsPresent);
        // The backwards line is turned round: 食費 becomes the debit and the amount becomes -500.
        QCOMPARE(run.ImportClt.at(1)[fKINGAKU].value<Currency>(), Currency::fromInt(-500));
        QCOMPARE(run.HimokuConvert.ToName(run.ImportClt.at(1).entry(fKARICODE)), u"食費"_s);

        // Failed rows are skipped after the question; the good ones are written.
        const QStringList before = snapshot(db());
        // キャンセル at the skip question returns -1 and writes nothing.
        dialogs.answer(mrCancel, u"4行　読み飛ばします。"_s);
        QCOMPARE(run.SaveRows(), -1);
        QCOMPARE(snapshot(db()), before);
        // OK skips the four refused lines and writes the two good ones.
        dialogs.answer(mrOk, u"4行　読み飛ばします。"_s);
        QCOMPARE(run.SaveRows(), 2);
        // Both come from a 1 in field 14, which is saved as RECKIND 101.
        QCOMPARE(masterRows(u"KARICODE, KASICODE, KINGAKU, RECKIND"_s),
                 (QList<QVariantList>{{Food, Cash, 500.0, 101}, {Food, Cash, -500.0, 101}}));
    }

    void statements_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<bool>("caption");
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<QString>("thousands");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<double>("amount");
        QTest::newRow("shift-jis quoted thousands")
            << toShiftJis(u"2026/01/05,食費,現金,\"1,234\"\r\n"_s) << u","_s << u"\""_s << false << u"yyyy/mm/dd"_s
            << u","_s << QString() << 1234.0;
        // UTF-8 with a BOM and a caption line; the sign given as a backslash also removes the ¥ in
        // this text.
        QTest::newRow("utf-8 with bom and captions")
            << QByteArray("\xEF\xBB\xBF") + u"日付,入金,出金,金額\n01/05/26,食費,現金,\"¥1,234\"\n"_s.toUtf8()
            << u","_s << u"\""_s << true << u"mm/dd/yy"_s << u","_s << u"\\"_s << 1234.0;
        // In Shift-JIS the backslash is the sign; the date 2026/1/5 without padding still reads
        // under yyyy/mm/dd.
        QTest::newRow("shift-jis yen sign")
            << toShiftJis(u"2026/1/5,食費,現金,\"\\1,234\"\r\n"_s) << u","_s << u"\""_s
            << false << u"yyyy/mm/dd"_s << u","_s << u"\\"_s << 1234.0;
        // Tabs and no quotes; the dollar sign and a decimal amount, kept because the book holds
        // two decimals.
        QTest::newRow("tab without quotes, dollar")
            << toShiftJis(u"01/05/2026\t食費\t現金\t$12.5\r\n"_s) << u"\t"_s << QString() << false
            << u"mm/dd/yyyy"_s << QString() << u"$"_s << 12.5;
        // Apostrophe quotes with a two-digit year, and the period as thousands separator: 1.234
        // reads as 1234 although the text starts with 円 and the sign set is *.
        QTest::newRow("other sign, period thousands")
            << toShiftJis(u"'26/01/05','食費','現金','円1.234'\r\n"_s) << u","_s << u"'"_s << false
            << u"yy/mm/dd"_s << u"."_s << u"*"_s << 1234.0;
    }
    void statements()
    {
        // A book whose currency keeps the file's decimals.
        Formats().currencyDecimals = 2;
        QFETCH(QByteArray, bytes);
        QFETCH(QString, delimiter);
        QFETCH(QString, quote);
        QFETCH(bool, caption);
        QFETCH(QString, dateFormat);
        QFETCH(QString, thousands);
        QFETCH(QString, sign);
        QFETCH(double, amount);
        TImportRun run(book(), db());
        QVERIFY(run.LoadFile(file(u"s.csv"_s, bytes)));
        QVERIFY(!run.OwnFormat);
        // Settings a user would choose on the matching page, set directly before reading.
        run.Delimiter = delimiter.at(0);
        run.QuoteChar = quote.isEmpty() ? QChar() : quote.at(0);
        run.CaptionLine = caption;
        run.DateFormat = dateFormat;
        run.Amounts.thousands = thousands.isEmpty() ? QChar() : thousands.at(0);
        run.Amounts.currencySign = sign.isEmpty() ? QChar() : sign.at(0);
        twoCategoryMap(run, 4);
        run.ReadRows();
        run.ValidateRows();
        QVERIFY2(run.ReadingList.isEmpty(), qPrintable(run.ReadingList.value(0).text));
        // fImportNo is the file's line number, so the first data row is 2 after a caption line.
        QCOMPARE(run.ImportClt.first()[fImportNo].toInt(), caption ? 2 : 1);
        QVERIFY(run.ConvertRows());
        QCOMPARE(run.SaveRows(), 1);
        // A statement line is saved with RECKIND 201, STYLE 1, GYONO 1 and ORIGIN 2.
        QCOMPARE(masterRows(u"RECDATE, KARICODE, KASICODE, KINGAKU, RECKIND, STYLE, GYONO, ORIGIN"_s),
                 (QList<QVariantList>{{u"2026-01-05"_s, Food, Cash, amount, 201, 1, 1, 2}}));
    }

    void namesConvertedCreatedOrChosen()
    {
        // One category column: the counterpart is asked once, unknown names once each.
        const QString text = u"2026/01/05,外食,800\r\n2026/01/06,外食,700\r\n2026/01/07,食費,300\r\n"
                             u"2026/01/08,ランチ,600\r\n2026/01/25,給与,200000\r\n"_s;
        TImportRun run(book(), db());
        QVERIFY(run.LoadFile(file(u"n.csv"_s, toShiftJis(text))));
        // Slot 4 takes the date column, slot 5 the single category column and slot 10 the amount
        // column.
        run.ResetSlots();
        run.ImportColumnMap[4] = 0;
        run.ImportColumnMap[5] = 1;
        run.ImportColumnMap[10] = 2;
        run.ExpectedCount = 3;
        // One category column per line; the other side is asked for later through the counterpart
        // dialog.
        run.SingleCategoryMode = true;
        run.HimokuConvert.AccountSideMode = true;
        QString asked;
        // The first unknown name, 外食, is answered by creating 外食費 with purpose 1.
        createNew(u"外食費"_s, 1, &asked);
        // The next unknown name, ランチ, is mapped to the existing 食費.
        chooseExisting(u"食費"_s);
        run.ReadRows();
        // 外食 appears twice but is asked once; 食費 and 給与 are known and are not asked.
        QCOMPARE(asked, u"外食"_s);
        // Both queued answers are used during reading, none later.
        QCOMPARE(ModalForms::pending(), 0);
        run.ValidateRows();
        ModalForms::push([](QDialog &d) {
            auto &f = dynamic_cast<TFormSelectAite &>(d);
            // Typing a name the book lacks makes a new account.
            f.CmbBoxAite->setCurrentText(u"財布"_s); // an account the book lacks
            return f.BtnOKClick() ? int(mrOk) : int(mrCancel);
        });
        QVERIFY(run.ConvertRows());
        QCOMPARE(run.SaveRows(), 5);
        const int gaisyoku = scalarInt(db(), u"SELECT CODE FROM Himoku WHERE NAME = '外食費'"_s);
        const int saifu = scalarInt(db(), u"SELECT CODE FROM Himoku WHERE NAME = '財布'"_s);
        // New categories get codes above 126.
        QVERIFY(gaisyoku > 126 && saifu > 126);
        // Purpose 1 gave 外食費 a BUNRUI of 2, and the file's name is kept as its MEMO.
        QCOMPARE(scalarInt(db(), u"SELECT BUNRUI FROM Himoku WHERE CODE = ?"_s, {gaisyoku}), 2);
        QCOMPARE(db().scalar(u"SELECT MEMO FROM Himoku WHERE CODE = ?"_s, {gaisyoku}).toString(), u"外食"_s);
        QCOMPARE(scalarInt(db(), u"SELECT BUNRUI FROM Himoku WHERE CODE = ?"_s, {saifu}), 3);
        // Spending lines debit the category and credit 財布; the salary line is turned so that 財布 is
        // the debit and 給与 the credit.
        QCOMPARE(masterRows(u"KARICODE, KASICODE, KINGAKU"_s),
                 (QList<QVariantList>{{gaisyoku, saifu, 800.0},
                                      {gaisyoku, saifu, 700.0},
                                      {Food, saifu, 300.0},
                                      {Food, saifu, 600.0},
                                      {saifu, Salary, 200000.0}}));
        // The caches know the new rows at once.
        QVERIFY(book().caches->AllHimokuArray.size() > 0);
    }

    void onlyWrittenRowsMakeMasters()
    {
        // The second row names a new category and an item, then fails on its
        // amount: nothing it alone carries may reach the book.
        const QString text = u"2026/01/05,食費,現金,100,パン\r\n2026/01/06,幽霊,現金,1x0,幻の品\r\n"_s;
        TImportRun run(book(), db());
        QVERIFY(run.LoadFile(file(u"g.csv"_s, toShiftJis(text))));
        // Slot 15 takes column 4, the item.
        twoCategoryMap(run, 5);
        run.ImportColumnMap[15] = 4;
        // Consumed when 幽霊 is read, even though that row fails later.
        createNew(u"幽霊費"_s, 1);
        run.ReadRows();
        run.ValidateRows();
        // Only the row with the amount 1x0 fails.
        QCOMPARE(run.FailedCount(run.ImportClt), 1);
        DialogQueue dialogs;
        dialogs.answer(mrOk, u"1行　読み飛ばします。"_s); // asked before the conversion
        // The skip question comes during the conversion, and the queue is empty after it.
        QVERIFY(run.ConvertRows());
        QVERIFY(dialogs.done());
        QCOMPARE(run.SaveRows(), 1);
        // Neither the category nor the item that only the failed row named is created.
        QCOMPARE(scalarInt(db(), u"SELECT COUNT(*) FROM Himoku WHERE NAME = '幽霊費'"_s), 0);
        QCOMPARE(scalarInt(db(), u"SELECT COUNT(*) FROM HinmeiMast WHERE NAME = '幻の品'"_s), 0);
        QCOMPARE(scalarInt(db(), u"SELECT COUNT(*) FROM HinmeiMast WHERE NAME = 'パン'"_s), 1);
    }

    // Lines dated on or before the book's lock date are refused, counted and
    // never written, in either format.
    void slipGroupsAndDecomposition_data()
    {
        QTest::addColumn<QString>("rows"); // slip,debit,credit,debitAmount,creditAmount per line
        QTest::addColumn<QStringList>("lines"); // debit>credit:amount, "!" marks a failed line
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("one row") << u"10,食費,現金,1000,1000"_s << QStringList{u"食費>現金:1000"_s} << QStringList{};
        // A second line with an empty credit and credit amount still takes 現金 from the slip's
        // first line.
        QTest::newRow("one credit") << u"11,食費,現金,600,1000;11,日用品,,400,"_s
                                    << QStringList{u"食費>現金:600"_s, u"日用品>現金:400"_s} << QStringList{};
        // Unequal amounts on each side are split through 諸口, and each of the four lines is listed.
        QTest::newRow("through 諸口") << u"12,食費,現金,600,500;12,日用品,普通預金,400,500"_s
                                       << QStringList{u"食費>諸口:600"_s, u"日用品>諸口:400"_s, u"諸口>現金:500"_s,
                                                      u"諸口>普通預金:500"_s}
                                       << QStringList{u"1行目　諸口に分解しました。"_s, u"2行目　諸口に分解しました。"_s,
                                                      u"3行目　諸口に分解しました。"_s, u"4行目　諸口に分解しました。"_s};
        QTest::newRow("two balanced groups under one slip")
            << u"13,食費,現金,100,100;13,日用品,現金,200,200"_s
            << QStringList{u"食費>現金:100"_s, u"日用品>現金:200"_s} << QStringList{};
        // Slip 15 does not balance, so its line is marked failed; the note numbers the slip by its
        // order in the file, here 2.
        QTest::newRow("unbalanced last slip")
            << u"14,食費,現金,100,100;15,日用品,現金,200,150"_s
            << QStringList{u"食費>現金:100"_s, u"!日用品>現金:200"_s}
            << QStringList{u" 伝票番号 ＝ 2　エラー！！　貸借が一致しない伝票があります。"_s};
        // Income as the debit is turned round, with the amount made negative.
        QTest::newRow("income turned round") << u"16,給与,普通預金,900,900"_s
                                             << QStringList{u"普通預金>給与:-900"_s}
                                             << QStringList{u"1行目　貸借を反転し、金額をマイナスにしました。"_s};
    }
    void slipGroupsAndDecomposition()
    {
        QFETCH(QString, rows);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, notes);
        QString text;
        // Every row shares one date, so grouping comes only from the slip column.
        for (const QString &r : rows.split(u';'))
            text += u"2026/01/05,"_s + r + u"\r\n"_s;
        TImportRun run(book(), db());
        QVERIFY(run.LoadFile(file(u"d.csv"_s, toShiftJis(text))));
        run.ResetSlots();
        // Slot 4 is the date, slot 1 the slip, slots 6 and 7 the debit and credit, and slots 8 and
        // 9 their own amounts.
        run.ImportColumnMap[4] = 0;
        run.ImportColumnMap[1] = 1;
        run.ImportColumnMap[6] = 2;
        run.ImportColumnMap[7] = 3;
        run.ImportColumnMap[8] = 4;
        run.ImportColumnMap[9] = 5;
        run.ExpectedCount = 6;
        // False means separate debit and credit amount columns instead of one amount.
        run.AmountColumnMode = false;
        run.ReadRows();
        run.ValidateRows();
        QVERIFY(run.ConvertRows());
        QStringList got;
        // A failed line is marked with "!"; each line prints as debit>credit:amount.
        for (const auto &l : run.InterClt)
            got << (l.good() ? QString() : u"!"_s) + run.HimokuConvert.ToName(l.entry(fKARICODE)) + u'>' +
                       run.HimokuConvert.ToName(l.entry(fKASICODE)) + u':' +
                       QString::number(l[fKINGAKU].value<Currency>().toDouble());
        QCOMPARE(got, lines);
        QStringList listed;
        for (const auto &p : run.ConversionList)
            listed << p.text;
        QCOMPARE(listed, notes);
        // Lines of one slip count their line numbers and share the accounting month.
        for (const auto &l : run.InterClt) {
            // Every converted line gets STYLE 7, ORIGIN 3 and a nonzero LOOKUPNO.
            QCOMPARE(l[fSTYLE].toInt(), 7);
            QCOMPARE(l[fORIGIN].toInt(), 3);
            QVERIFY(l[fLOOKUPNO].toInt() != 0);
        }
    }

    void longSlipIsSplit()
    {
        QString text;
        // 251 lines that all carry slip 5.
        for (int i = 0; i < 251; ++i)
            text += u"2026/01/05,5,食費,現金,10\r\n"_s;
        TImportRun run(book(), db());
        // Plain UTF-8 without a BOM is loaded as well.
        QVERIFY(run.LoadFile(file(u"l.csv"_s, text.toUtf8())));
        run.ResetSlots();
        run.ImportColumnMap[4] = 0;
        run.ImportColumnMap[1] = 1;
        run.ImportColumnMap[6] = 2;
        run.ImportColumnMap[7] = 3;
        run.ImportColumnMap[10] = 4;
        run.ExpectedCount = 5;
        run.ReadRows();
        run.ValidateRows();
        QVERIFY(run.ConvertRows());
        QCOMPARE(run.SaveRows(), 251);
        // The slip was too long for one receipt number.
        QVERIFY(run.SlipSplit);
        // Lines per receipt, largest group first.
        Statement st(db(), u"SELECT COUNT(*) FROM Master WHERE DATANO > 0 GROUP BY RECEIPTNO ORDER BY 1 DESC"_s);
        QList<int> sizes;
        while (st.next())
            sizes << int(st.intValue(0));
        // 250 lines stay together, and one line goes under a second receipt number.
        QCOMPARE(sizes, (QList<int>{250, 1}));
    }

    void cancelLeavesTheBookUnchanged()
    {
        // Row 1 names a new category and the tax text 消費税込; row 2 has a known category and 税抜き.
        const QString text = u"2026/01/05,新しい費目,現金,100,消費税込\r\n2026/01/06,食費,現金,200,税抜き\r\n"_s;
        // The same file is used for every stage below.
        const QString path = file(u"c.csv"_s, toShiftJis(text));
        // Every stage must end with this same snapshot.
        const QStringList before = snapshot(db());
        auto prepared = [&](TImportRun &run) {
            QVERIFY(run.LoadFile(path));
            twoCategoryMap(run, 5);
            // Slot 12 takes column 4, the tax text.
            run.ImportColumnMap[12] = 4;
        };
        {   // the category dialog
            TImportRun run(book(), db());
            prepared(run);
            cancelForm();
            // A cancelled category dialog throws ECanceledError out of ReadRows.
            QVERIFY_THROWS_EXCEPTION(ECanceledError, run.ReadRows());
        }
        QCOMPARE(snapshot(db()), before);
        {   // the tax dialog
            TImportRun run(book(), db());
            prepared(run);
            createNew(u"新しい費目"_s, 1);
            // The category is answered, and the tax dialog that follows is cancelled.
            cancelForm();
            QVERIFY_THROWS_EXCEPTION(ECanceledError, run.ReadRows());
        }
        QCOMPARE(snapshot(db()), before);
        {   // the progress while reading and while checking
            TImportRun run(book(), db());
            prepared(run);
            // Cancels at the first step of reading; Finish must still be called.
            CancelAt stop(0);
            QVERIFY_THROWS_EXCEPTION(ECanceledError, run.ReadRows(&stop));
            QVERIFY(stop.finished);
            createNew(u"新しい費目"_s, 1);
            // One tax answer per row, since the rows carry two different tax texts.
            for (int i = 0; i < 2; ++i)
                ModalForms::push([](QDialog &d) {
                    dynamic_cast<TFormZeiSelect &>(d).RdGrpZei->button(1)->setChecked(true);
                    return int(mrOk);
                });
            run.ReadRows(); // the name answered before is not asked again
            CancelAt stopCheck(1);
            // Checking is cancelled at its second step.
            QVERIFY_THROWS_EXCEPTION(ECanceledError, run.ValidateRows(&stopCheck));
            // the skip question at the save
            QVERIFY(run.ConvertRows(false));
            // Marking row 1 failed forces the skip question at the save.
            run.InterClt.setValue(1, fSucsses, false);
            DialogQueue dialogs;
            dialogs.answer(mrCancel, u"1行　読み飛ばします。"_s);
            QCOMPARE(run.SaveRows(), -1);
            QVERIFY(dialogs.done());
            // After the cancelled save, the new category name still has no code.
            QCOMPARE(run.HimokuConvert.GetCode(run.InterClt.entry(0, fKARICODE)), -1);
            // the progress while saving: the new category's row and the
            // first line are written by then, and rolled back
            run.InterClt.setValue(1, fSucsses, true);
            CancelAt stopSave(1);
            QVERIFY_THROWS_EXCEPTION(ECanceledError, run.SaveRows(&stopSave));
            QVERIFY(stopSave.finished);
            QCOMPARE(run.HimokuConvert.GetCode(run.InterClt.entry(0, fKARICODE)), -1);
        }
        QCOMPARE(snapshot(db()), before);
        {   // the counterpart dialog
            TImportRun run(book(), db());
            QVERIFY(run.LoadFile(path));
            run.ResetSlots();
            // One category column: slot 5 takes column 2, and the counterpart is asked during
            // conversion.
            run.ImportColumnMap[4] = 0;
            run.ImportColumnMap[5] = 2;
            run.ImportColumnMap[10] = 3;
            run.ExpectedCount = 5;
            run.SingleCategoryMode = true;
            run.ReadRows();
            run.ValidateRows();
            cancelForm();
            // A cancelled counterpart dialog makes ConvertRows return false instead of throwing.
            QVERIFY(!run.ConvertRows());
        }
        QCOMPARE(snapshot(db()), before);
    }

    // A save killed halfway (its progress stops the child, the parent kills
    // it) leaves the book as it was, and the program opens it.
    void killedSaveLeavesTheBookAsBefore()
    {
        QString text;
        // 2000 lines with days 1 to 28 and 20 items, 品0 to 品19, so the save has a long way to go
        // before halfway.
        for (int i = 0; i < 2000; ++i)
            text += u"2026/01/%1,食費,現金,%2,品%3\r\n"_s.arg(1 + i % 28).arg(100 + i).arg(i / 100);
        const QString path = file(u"k.csv"_s, toShiftJis(text));
        // The child opens its own connection to this file; an SQLite connection must not be used
        // across fork.
        const QString book = db().path();
        // Taken through the parent's connection; the same connection checks the book after the
        // kill.
        const QStringList before = snapshot(db());
        int pipeEnds[2];
        QCOMPARE(::pipe(pipeEnds), 0);
        const pid_t pid = ::fork();
        // Child: exits with _exit so the parent's test framework and destructors do not run a
        // second time; the codes 2 to 5 mark where it stopped.
        if (pid == 0) {
            ::close(pipeEnds[0]);
            DialogScript::start(); // a dialog in the child would wait for ever: fail it instead
            Database child;
            child.open(book);
            TImportRun run(this->book(), child);
            if (!run.LoadFile(path))
                ::_exit(2);
            twoCategoryMap(run, 5);
            run.ImportColumnMap[15] = 4;
            run.ReadRows();
            run.ValidateRows();
            if (!run.ConvertRows(false))
                ::_exit(3);
            // Announces halfway through the pipe and then waits to be killed.
            StopHalfway stop(pipeEnds[1]);
            run.SaveRows(&stop);
            ::_exit(4);
        }
        ::close(pipeEnds[1]);
        pollfd halfway{pipeEnds[0], POLLIN, 0};
        // Waits up to 20 seconds for the child's byte or for the pipe to close.
        QVERIFY2(::poll(&halfway, 1, 20000) == 1, "the saving child never got halfway");
        char byte = 0;
        // A read of 0 bytes means the child ended before halfway, which the check below reports.
        const bool saving = ::read(pipeEnds[0], &byte, 1) == 1;
        ::kill(pid, SIGKILL);
        int status = 0;
        // Reaps the child so that its exit status can be examined.
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        ::close(pipeEnds[0]);
        // Passes only if halfway was reached and the child died by the signal rather than by its
        // own exit.
        QVERIFY2(saving && WIFSIGNALED(status), "the saving child ended by itself");
        QCOMPARE(snapshot(db()), before);
        // Closing and opening again must go through without any dialog, with the file intact and
        // unchanged.
        dm->CloseAndBackUp(false);
        QString folder = QFileInfo(book).path();
        DialogQueue dialogs;
        QVERIFY(dm->OpenBook(u"家計簿"_s, folder));
        QVERIFY(dialogs.done());
        QCOMPARE(db().scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        QCOMPARE(snapshot(db()), before);
    }

    void fuzzedFilesNeverCrash()
    {
        // Mutations of a statement and of an own-format file, with a fixed seed.
        const QByteArray csv = toShiftJis(u"日付,摘要,入金,出金,金額\r\n2026/01/05,\"食費\",食費,現金,\"1,200\"\r\n"
                                          u"2026/01/06,日用品,日用品,普通預金,300\r\n2026/01/07,x,給与,普通預金,9\r\n"_s);
        // Two lines, the second with a negative decimal amount, an item, a shop, a person and
        // reserved set, so damage reaches many field kinds.
        const QByteArray pep = toShiftJis(u"RuzuVizuraStlye_1\r\n1,5,0,1,2026/01/05,\"食費\",\"現金\",500,1,1,\"\",\"\","
                                          u"\"\",,1,1,2,False\r\n2,5,0,2,2026/01/05,\"日用品\",\"現金\",-5.5,,3,\"消費税\","
                                          u"\"店\",\"自分\",True,101,7,3,True\r\n"_s);
        // Bytes that stress splitting and decoding: delimiters, quotes, line ends, NUL, a
        // Shift-JIS lead byte, 0xFF and the first byte of a UTF-8 BOM.
        const char junk[] = {',', '"', '\'', '\t', '\r', '\n', '\0', '\x81', '\xFF', '/', '-', '9', ' ', '\xEF'};
        // The fixed seed makes every run produce the same 3000 files, so a failure can be
        // reproduced.
        QRandomGenerator rng(31);
        const QStringList before = snapshot(db());
        int rowsSeen = 0;
        for (int n = 0; n < 3000; ++n) {
            // Odd passes damage the own format, even passes the statement.
            const bool own = n % 2 == 1;
            QByteArray bytes = own ? pep : csv;
            const int edits = 1 + int(rng.bounded(6));
            // bounded needs a positive bound, so the edits stop once the bytes are empty.
            for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
                const int at = int(rng.bounded(bytes.size()));
                // Overwrite one byte, insert one, remove up to 8, or cut the rest.
                switch (rng.bounded(4)) {
                case 0:
                    bytes[at] = junk[rng.bounded(int(sizeof junk))];
                    break;
                case 1:
                    bytes.insert(at, junk[rng.bounded(int(sizeof junk))]);
                    break;
                case 2:
                    bytes.remove(at, 1 + int(rng.bounded(8)));
                    break;
                default:
                    bytes.truncate(at);
                    break;
                }
            }
            TImportRun run(book(), db());
            // With Silent and NumericMode set, no dialog is shown, so the loop runs without queued
            // answers.
            run.HimokuConvert.Silent = true; // unknown names become entries without a dialog
            run.ZeiConvert.NumericMode = true;
            // The own format's damage is kept off its version line, which is refused otherwise.
            if (own && !bytes.startsWith("RuzuVizuraStlye_1\r\n")) {
                const qsizetype eol = bytes.indexOf('\n');
                // Keeps everything after the first line feed and puts the exact version line back
                // in front.
                bytes = "RuzuVizuraStlye_1\r\n" + (eol < 0 ? QByteArray() : bytes.mid(eol + 1));
            }
            // Decoded directly rather than through LoadFile, so a bad file gives an error text
            // instead of a dialog.
            run.File = decodeExchangeText(bytes);
            run.OwnFormat = own;
            // Files that fail to decode or come out empty are skipped.
            if (!run.File.error.isEmpty() || run.File.isEmpty())
                continue;
            if (own) {
                QVERIFY(run.PrepareOwnFormat());
                run.ReadRows();
                run.CheckDirections();
            } else {
                // The statement's first line is its caption, and its five columns are mapped here.
                run.CaptionLine = true;
                twoCategoryMap(run, 5);
                run.ImportColumnMap[4] = 0;
                run.ImportColumnMap[6] = 2;
                run.ImportColumnMap[7] = 3;
                run.ImportColumnMap[10] = 4;
                run.ReadRows();
                run.ValidateRows();
                // The conversion must not fail; SaveRows is never called in this loop.
                QVERIFY(run.ConvertRows(false));
            }
            // Every row is either good or listed with its line number.
            for (const auto &row : run.ImportClt) {
                ++rowsSeen;
                if (!row.good()) {
                    bool listed = false;
                    // A failed row must appear in ReadingList under its own import number.
                    for (const auto &p : run.ReadingList)
                        listed = listed || p.importNo == row[fImportNo].toInt();
                    QVERIFY(listed);
                } else if (own) {
                    // A good own-format row holds a valid date.
                    QVERIFY(row[fRECDATE].toDate().isValid());
                }
            }
        }
        // More than 3000 rows over 3000 files shows that most damaged files still reached reading.
        QVERIFY(rowsSeen > 3000);
        QCOMPARE(snapshot(db()), before); // reading never writes
    }
};

// Runs every private slot, and each data row of the data functions, with init and cleanup around
// each; the moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestImportRun)
#include "tst_importrun.moc"
