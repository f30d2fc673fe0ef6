// Importing statements: one of 200,000 CSV lines (reading the file, splitting
// and converting every line, names to codes, the lines completed and saved in
// one transaction) with its save timed alone next to the bare SQL insert of the
// same rows in one transaction; and one of 1.7 million lines (about 50 MB),
// where what counts is the memory the import holds on top of the open book.
#include "BenchParts.h"

#include <algorithm>
#include <cstdio>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "GenerateBook.h"
#include "imexport/ImportRun.h"
#include "platform/db/Database.h"
#include "platform/system/ShiftJis.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kLines = 200000;
constexpr int kLargeLines = 1700000;
// The save's time over the bare insert's, measured on the import as it was
// before its rows were packed and its save showed progress; the save may take
// at most 1.2 times as long as it did then.
constexpr double kEarlierSaveRatio = 1.03;

struct Line
{
    QDate date;
    int debit;
    int credit;
    int amount;
};

Line statementLine(int i)
{
    return {QDate(2020, 1, 1).addDays(i % 1800), 107 + i % 16, 100, 100 + (i * 37) % 90000};
}

QString categoryName(int code)
{
    static const QStringList names{u"食費"_s,  u"日用品"_s,   u"住居費"_s,    u"水道光熱費"_s, u"通信費"_s, u"交通費"_s,
                                   u"医療費"_s, u"教育費"_s,  u"教養・娯楽"_s, u"衣服・美容"_s, u"交際費"_s, u"保険料"_s,
                                   u"税金"_s,   u"自動車"_s,  u"こづかい"_s,  u"雑費"_s};
    return code == 100 ? u"現金"_s : names.value(code - 107);
}

// The statement: expense categories of the template paid from 現金, amounts
// with thousands separators and quoted, as statements write them. Written a
// block at a time, so that the file of the large run is never in memory whole.
void writeStatement(const QString &path, int lines)
{
    const QLocale grouped(QLocale::English);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QString block;
    for (int i = 0; i < lines; ++i) {
        const Line l = statementLine(i);
        block += l.date.toString(u"yyyy/MM/dd"_s) + u","_s + categoryName(l.debit) + u","_s +
                 categoryName(l.credit) + u",\""_s + grouped.toString(l.amount) + u"\"\r\n"_s;
        if (block.size() > 1 << 20 || i + 1 == lines) {
            f.write(toShiftJis(block));
            block.clear();
        }
    }
}

struct ImportFigures
{
    int written = 0;
    double totalMs = 0;
    double saveMs = 0;
    qint64 growKb = 0; // the peak above what was resident before the import began
};

ImportFigures importStatement(Database &db, const QString &csv)
{
    ImportFigures f;
    const qint64 before = residentMemoryKb();
    resetPeakMemory();
    QElapsedTimer t;
    t.start();
    {
        TImportRun run(benchBook(), db);
        run.LoadFile(csv);
        run.ImportColumnMap[4] = 0;
        run.ImportColumnMap[6] = 1;
        run.ImportColumnMap[7] = 2;
        run.ImportColumnMap[10] = 3;
        run.ExpectedCount = 4;
        run.Amounts.thousands = u',';
        run.ZeiKeyWords = {u"消費税"_s, u"税"_s};
        run.ReadRows();
        run.ValidateRows();
        run.ConvertRows(false);
        QElapsedTimer s;
        s.start();
        f.written = run.SaveRows();
        f.saveMs = elapsedMs(s);
    }
    f.totalMs = elapsedMs(t);
    f.growKb = peakMemoryKb() - before;
    return f;
}

double bareInsert(Database &db, int lines)
{
    QElapsedTimer t;
    t.start();
    const int first = db.scalar(u"SELECT COALESCE(MAX(DATANO), 0) + 1 FROM Master"_s).toInt();
    Transaction tr(db, Database::TransactionMode::Immediate);
    Statement ins(db, u"INSERT INTO Master (DATANO, GYONO, RECDATE, KINGAKU, QUANTITY, SHOPCODE, HINMEICODE, "
                      "PERSONCODE, KARISIDE, KARICODE, KASICODE, RESERVED, LOOKUPNO, RECEIPTNO, RECKIND, STYLE, "
                      "ORIGIN, ZEIATUKAI) VALUES (?,1,?,?,1,0,0,0,NULL,?,?,0,0,0,201,1,2,1)"_s);
    int n = first;
    for (int i = 0; i < lines; ++i) {
        const Line l = statementLine(i);
        ins.reset();
        ins.bind(1, n++);
        ins.bind(2, l.date.toString(Qt::ISODate));
        ins.bind(3, double(l.amount));
        ins.bind(4, l.debit);
        ins.bind(5, l.credit);
        ins.exec();
    }
    tr.commit();
    const double took = elapsedMs(t);
    // Its rows go again: they took data numbers past the book's counter.
    db.exec(u"DELETE FROM Master WHERE DATANO >= %1"_s.arg(first));
    return took;
}

} // namespace

BenchPart benchImport()
{
    BenchPart part;
    part.name = u"import"_s;
    part.measure = [](const BenchChild &child) {
        // The child must not change the book: the import writes into a copy.
        const QString copy = child.work + u"/import.db"_s;
        QFile::remove(copy);
        QFile::copy(GenerateBook::databasePath(child.book), copy);
        Database db;
        db.open(copy);
        const QString csv = child.work + u"/statement.csv"_s;
        writeStatement(csv, kLines);
        // Once to warm the caches, then timed; the memory is the first run's,
        // as the second finds the first one's freed pages still resident.
        const qint64 growKb = importStatement(db, csv).growKb;
        ImportFigures run = importStatement(db, csv);
        run.growKb = growKb;
        bareInsert(db, kLines);
        const double bareMs = bareInsert(db, kLines);
        writeStatement(csv, kLargeLines);
        const qint64 fileKb = QFileInfo(csv).size() / 1024;
        const ImportFigures large = importStatement(db, csv);
        db.close();
        QFile::remove(copy);
        QFile::remove(csv);
        report("rows", run.written);
        report("layer", run.totalMs);
        report("save", run.saveMs);
        report("bare", bareMs);
        report("grow", double(run.growKb));
        report("largeRows", large.written);
        report("largeFile", double(fileKb));
        report("largeGrow", double(large.growKb));
        report("largeSave", large.saveMs);
    };
    part.print = [](const Figures &empty, const Figures &large) {
        const auto v = [](const Figures &f, const char *k) { return f.value(QString::fromLatin1(k)); };
        row(u"import 200,000 CSV lines (rows written)"_s, QString::number(v(empty, "rows")),
            QString::number(v(large, "rows")));
        row(u"  import run (read, convert, save)"_s, ms(v(empty, "layer")), ms(v(large, "layer")));
        row(u"  peak memory above the open book"_s, mb(v(empty, "grow")), mb(v(large, "grow")));
        const double r = v(large, "bare") > 0 ? v(large, "save") / v(large, "bare") : 0;
        row(u"  save vs bare SQL insert"_s, ms(v(empty, "save")) + u" / "_s + ms(v(empty, "bare")),
            ms(v(large, "save")) + u" / "_s + ms(v(large, "bare")), ratio(r),
            u"<= 1.2 x "_s + ratio(kEarlierSaveRatio), verdict(r <= 1.2 * kEarlierSaveRatio));
        row(u"import %1 CSV lines, %2 file (rows written)"_s.arg(kLargeLines).arg(mb(v(large, "largeFile"))),
            QString::number(v(empty, "largeRows")), QString::number(v(large, "largeRows")));
        row(u"  save"_s, ms(v(empty, "largeSave")), ms(v(large, "largeSave")));
        const double grow = std::max(v(empty, "largeGrow"), v(large, "largeGrow"));
        row(u"  peak memory above the open book"_s, mb(v(empty, "largeGrow")), mb(v(large, "largeGrow")), mb(grow),
            u"<= 300 MB"_s, verdict(grow <= 300 * 1024));
    };
    return part;
}
