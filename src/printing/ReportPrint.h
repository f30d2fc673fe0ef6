#pragma once

#include <functional>

#include <QString>

#include "printing/PdfDocument.h"

class QPagedPaintDevice;
class TLightRep;

// The text a report gives when it has no record to print.
QString ReportNothingToPrintText();

// Prints pages 1..pageCount of a report onto a printer or a PDF writer: the
// device takes the report's paper and orientation with no margins (the report
// keeps its own), preparePage positions the data for the page, and the page
// prints at the device's full width. False with the reason in Japanese when
// nothing could be printed; on an error while drawing the painter is ended so
// the device is free for the next job, and the error goes on to the caller.
// failed is asked each time a page has gone to the device: true (with why
// set) ends the print there, and false is returned.
bool PrintReportPages(QPagedPaintDevice &device, TLightRep &report, int pageCount,
                      const std::function<void(int page)> &preparePage, QString *why = nullptr,
                      const std::function<bool(QString *why)> &failed = {});

// Prints the pages into a PDF file (600 dpi) through the program's one PDF
// path (TPdfDocument): the file is put in place only when complete, and its
// text reads back as printed. A failed write (a full disk) ends the print at
// the next page.
bool PrintReportToPdf(const QString &file, TLightRep &report, int pageCount,
                      const std::function<void(int page)> &preparePage, QString *why = nullptr);
