/*
 * Prints a report's pages onto any paged device, and into a PDF file through TPdfDocument.
 * PrintReportToPdf opens the document, then hands its device to PrintReportPages together with a
 * callback that reports write failures. It finishes the document only when every page went
 * through.
 */
#include "printing/ReportPrint.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "printing/PdfDocument.h"
#include "printing/PrintForm.h"
#include "printing/ReportEngine.h"

using namespace Qt::StringLiterals;

QString ReportNothingToPrintText()
{
    return u"印刷するものがありません。"_s;
}

bool PrintReportPages(QPagedPaintDevice &device, TLightRep &report, int pageCount,
                      const std::function<void(int page)> &preparePage, QString *why,
                      const std::function<bool(QString *why)> &failed)
{
    // No pages means nothing reaches the device: the layout is not set and no painter is begun.
    if (pageCount < 1) {
        if (why)
            *why = ReportNothingToPrintText();
        return false;
    }
    device.setPageLayout(report.pageLayout());
    QPainter painter;
    if (!painter.begin(&device)) {
        if (why)
            *why = u"印刷を始められませんでした。"_s;
        return false;
    }
    try {
        for (int page = 1; page <= pageCount; ++page) {
            if (page > 1) {
                device.newPage();
                // The callback is asked only after a new page is started, so for three pages it
                // runs twice; whatever follows the last page is left to the caller.
                if (failed && failed(why)) {
                    painter.end();
                    return false;
                }
            }
            if (preparePage)
                preparePage(page);
            // preparePage has already positioned the data, so the report draws this page's records
            // across the device's full width.
            report.PrintTo(painter, device.width(), page, 1);
        }
    } catch (...) {
        // A printer job is dropped, not sent half drawn; either way the
        // device is free again for the next print.
        if (auto *printer = dynamic_cast<QPrinter *>(&device))
            printer->abort();
        painter.end();
        throw;
    }
    painter.end();
    return true;
}

bool PrintReportToPdf(const QString &file, TLightRep &report, int pageCount,
                      const std::function<void(int page)> &preparePage, QString *why)
{
    if (pageCount < 1) {
        if (why)
            *why = ReportNothingToPrintText();
        return false;
    }
    TPdfDocument pdf(file);
    if (!pdf.begin(report.pageLayout(), 600, PrintDocumentTitle(), why))
        return false;
    // An error while drawing leaves with the document, which drops the file.
    const auto failed = [&pdf](QString *reason) { return pdf.writeFailed(reason); };
    // On false the document is left unfinished, and leaving the scope drops it.
    if (!PrintReportPages(*pdf.device(), report, pageCount, preparePage, why, failed))
        return false;
    return pdf.finish(why);
}
