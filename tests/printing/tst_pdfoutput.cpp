#include <memory>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "DialogQueue.h"
#include "FileSizeLimit.h"
#include "PageContextFixture.h"
#include "PdfReader.h"
#include "TestEnv.h"
#include "engine/BookParts.h"
#include "engine/MyRegistryIniFile.h"
#include "printing/PrintProgress.h"
#include "printing/ReportGrid.h"
#include "printing/ReportPreView.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// A PDF file is written whole or not at all, whichever way it fails: a disk
// that fills up, a folder that cannot take the file, キャンセル on a long print.
// The older file of the name stays as it was, nothing else is left in the
// folder, the user is told why in Japanese, and the next print works.
class TestPdfOutput : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<TMyRegistryIniFile> store;
    QStandardItemModel model;
    QTableView grid;

    // A list of 300 lines: a report of several pages, some hundred kilobytes.
    // Its first column shows the mark of the list's sort order.
    void fill(int lines = 300)
    {
        model.clear();
        model.setHorizontalHeaderLabels({u"品名 ↑"_s, u"金額"_s});
        for (int r = 1; r <= lines; ++r)
            model.appendRow({new QStandardItem(u"食費の品目%1"_s.arg(r, 4, 10, QChar(u'0'))),
                             new QStandardItem(QString::number(r * 10))});
        grid.setModel(&model);
    }

    static bool printAll(TFormLrpPreView &preview, const QString &file)
    {
        NkPrinter().SetPdfFile(file);
        preview.StartPage = 1;
        preview.EndPage = preview.PageCount;
        return preview.PrintPages();
    }

    // The good print that follows a failure: every page, with its words, the
    // column head without the screen's sort mark.
    static void verifyWhole(TFormLrpPreView &preview, const QString &file)
    {
        QVERIFY(printAll(preview, file));
        QCOMPARE(PdfPageCount(file), preview.PageCount);
        const QString first = PdfPageText(file, 1);
        QVERIFY(first.contains(u"食費の品目0001"_s));
        QVERIFY2(first.contains(u"品名"_s) && !first.contains(u"↑"_s), qPrintable(first.left(200)));
        QVERIFY(PdfPageText(file, preview.PageCount).contains(u"食費の品目0300"_s));
    }

    // The test's own book parts (the previews read its categories).
    std::unique_ptr<TBookParts> m_parts;

private slots:
    void init()
    {
        m_parts = std::make_unique<TBookParts>();
        env = std::make_unique<TestEnv>();
        store = std::make_unique<TMyRegistryIniFile>(env->path(u"PomuZenit.ini"_s));
        NkPrinter().SelectPrinter(TNkPrinter::PdfTargetName());
        fill();
    }
    void cleanup()
    {
        TPrintProgress::ShowAfterMs = 400;
        store.reset();
        env.reset();
    }

    // A full disk and a folder that cannot take the file: refused in
    // Japanese, the older file untouched, and the printer ready for the next
    // job, which writes the whole file.
    void failedPrintThenGoodPrint_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("disk fills up") << true;
        QTest::newRow("folder cannot take the file") << false;
    }
    void failedPrintThenGoodPrint()
    {
        QFETCH(bool, fullDisk);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"明細.pdf"_s);
        QVERIFY(TestEnv::writeFile(file, "older print"));
        // A path below a plain file can be made by nobody, root included.
        QVERIFY(TestEnv::writeFile(dir.filePath(u"plain"_s), "x"));
        const QString target = fullDisk ? file : dir.filePath(u"plain/明細.pdf"_s);

        TFormLrpPreView preview(store.get(), m_parts->caches, nullptr, lpDeruMeisei);
        QVERIFY(preview.BuildGridReport(&grid));
        QVERIFY(preview.PageCount > 3);
        {
            DialogQueue dialogs;
            // The reason in the user's words, whatever the system's text.
            dialogs.answer(mrOk, u"PDFファイル「%1」を書けません。"_s.arg(target)
                                     + (fullDisk ? u"ファイルの大きさの上限を超えました。"_s : u"フォルダが見つかりません。"_s));
            std::unique_ptr<FileSizeLimit> limit;
            if (fullDisk)
                limit = std::make_unique<FileSizeLimit>(16 * 1024);
            QVERIFY(!printAll(preview, target));
            limit.reset();
            QVERIFY2(dialogs.done(), qPrintable(dialogs.failures().join(u'\n')));
        }
        QVERIFY(!NkPrinter().IsPrinting());
        QCOMPARE(contents(file), QByteArray("older print"));
        QCOMPARE(filesIn(dir.path()), (QStringList{u"plain"_s, u"明細.pdf"_s}));

        verifyWhole(preview, file);
        QCOMPARE(filesIn(dir.path()), (QStringList{u"plain"_s, u"明細.pdf"_s}));
    }

    // A report written straight to a file takes the same way.
    void reportToFileOnFullDisk()
    {
        TFrameAutoLightRep report(m_parts->caches);
        report.SetDBGrid(&grid);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"r.pdf"_s);
        QVERIFY(TestEnv::writeFile(file, "older print"));
        QString why;
        {
            FileSizeLimit limit(16 * 1024);
            QVERIFY(!report.PrintToPdf(file, &why));
        }
        QVERIFY2(why.startsWith(u"PDFファイル「%1」を書けません。ファイルの大きさの上限を超えました。"_s.arg(file)), qPrintable(why));
        QCOMPARE(contents(file), QByteArray("older print"));
        QCOMPARE(filesIn(dir.path()), QStringList{u"r.pdf"_s});
        QVERIFY2(report.PrintToPdf(file, &why), qPrintable(why));
        QCOMPARE(PdfPageCount(file), report.PageCount);
    }

    // A long print onto a full disk ends at the first page after the failed
    // write, by either road: the preview's print and a report written straight
    // to a file. The pages drawn are counted by the report's own footer band.
    void fullDiskStopsTheLongPrintEarly_data()
    {
        QTest::addColumn<bool>("throughPreview");
        QTest::newRow("preview's print") << true;
        QTest::newRow("report straight to a file") << false;
    }
    void fullDiskStopsTheLongPrintEarly()
    {
        QFETCH(bool, throughPreview);
        fill(8000);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"明細.pdf"_s);
        QVERIFY(TestEnv::writeFile(file, "older print"));

        TFormLrpPreView preview(store.get(), m_parts->caches, nullptr, lpDeruMeisei);
        TFrameAutoLightRep *report = preview.BuildGridReport(&grid);
        QVERIFY(report);
        const int pageCount = preview.PageCount;
        QVERIFY2(pageCount >= 100, qPrintable(QString::number(pageCount)));
        int drawn = 0;
        report->LRLyoPnlFooter->AfterPrint = [&drawn](TCustomLRPanel *) { ++drawn; };
        QString why;
        {
            DialogQueue dialogs;
            if (throughPreview)
                dialogs.answer(mrOk, u"PDFファイル「%1」を書けません。"_s.arg(file));
            FileSizeLimit limit(16 * 1024);
            QVERIFY(throughPreview ? !printAll(preview, file) : !report->PrintToPdf(file, &why));
            QVERIFY2(dialogs.done(), qPrintable(dialogs.failures().join(u'\n')));
        }
        if (!throughPreview)
            QVERIFY2(why.startsWith(u"PDFファイル「%1」を書けません。"_s.arg(file)), qPrintable(why));
        // The limit and the file's buffer hold a few pages, not a hundred.
        QVERIFY2(drawn > 0 && drawn < 20, qPrintable(u"%1 of %2 pages drawn"_s.arg(drawn).arg(pageCount)));
        QVERIFY(!NkPrinter().IsPrinting());
        QCOMPARE(contents(file), QByteArray("older print"));
        QCOMPARE(filesIn(dir.path()), QStringList{u"明細.pdf"_s});
    }

    // A long print shows its progress; キャンセル ends it with nothing written
    // and no message, and the next print runs to its end.
    void cancelLeavesNoFile()
    {
        TPrintProgress::ShowAfterMs = 0;
        TFormLrpPreView preview(store.get(), m_parts->caches, nullptr, lpDeruMeisei);
        QVERIFY(preview.BuildGridReport(&grid));
        QTemporaryDir dir;
        const QString file = dir.filePath(u"明細.pdf"_s);
        QVERIFY(TestEnv::writeFile(file, "older print"));
        bool clicked = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QProgressDialog *progress = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *bar = qobject_cast<QProgressDialog *>(w); bar && bar->isVisible())
                    progress = bar;
            if (!progress || clicked)
                return;
            for (QPushButton *button : progress->findChildren<QPushButton *>())
                if (button->text() == u"キャンセル"_s) {
                    clicked = true;
                    QTest::mouseClick(button, Qt::LeftButton);
                }
        });
        poll.start(0);
        {
            DialogQueue dialogs;   // no message at all
            QVERIFY(!printAll(preview, file));
            QVERIFY2(dialogs.done(), qPrintable(dialogs.failures().join(u'\n')));
        }
        poll.stop();
        QVERIFY(clicked);
        QVERIFY(!NkPrinter().IsPrinting());
        QCOMPARE(contents(file), QByteArray("older print"));
        QCOMPARE(filesIn(dir.path()), QStringList{u"明細.pdf"_s});
        verifyWhole(preview, file);
    }
};

QTEST_MAIN(TestPdfOutput)
#include "tst_pdfoutput.moc"
