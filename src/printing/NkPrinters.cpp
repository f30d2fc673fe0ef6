/*
 * A single process-wide TNkPrinter, from NkPrinter(), wraps one QPrinter that targets either a
 * native printer or a PDF file; an empty printer name means the PDF target. Paper, orientation and
 * colour are staged in m_pending: loadPending() reads them once from the QPrinter, the setters
 * mark m_changed, and only ApplyDevMode() or SelectPrinter() writes them back through configure().
 * A job runs BeginDoc, then NewPage for each page, then EndDoc or AbortDoc. For the PDF target,
 * each job gets its own TPdfDocument painted through its own QPainter. The print dialog and the
 * printer setup dialog offer the same printer list and write their choices back to that printer.
 */
#include "printing/NkPrinters.h"

#include <cmath>

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/ui/Dialogs.h"
#include "printing/PdfDocument.h"

using namespace Qt::StringLiterals;

namespace {

struct PaperEntry
{
    // The paper number as the page settings store it; kPapers pairs each with a Qt page size id.
    int number;
    QPageSize::PageSizeId id;
};

// The paper numbers the page settings store, as the printers of the old
// platform numbered them; B4 and B5 are the Japanese sizes.
const PaperEntry kPapers[] = {
    {9, QPageSize::A4},     {8, QPageSize::A3},     {11, QPageSize::A5},    {13, QPageSize::JisB5},
    {12, QPageSize::JisB4}, {1, QPageSize::Letter}, {5, QPageSize::Legal},
};

QPageLayout::Orientation qtOrientation(TNkPaperOrientation o)
{
    // Every value other than portrait becomes landscape.
    return o == nkOrPortrait ? QPageLayout::Portrait : QPageLayout::Landscape;
}

} // namespace

TNkPrinter::TNkPrinter()
    : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    const QPrinterInfo def = QPrinterInfo::defaultPrinter();
    // With no printer installed the name stays empty, which selects the PDF target.
    m_printerName = def.isNull() ? QString() : def.printerName();
    // configure() applies m_pending as it stands at construction to the new QPrinter.
    configure();
}

TNkPrinter::~TNkPrinter()
{
    // An unfinished job is aborted so that neither the painter nor a PDF document outlives the
    // printer.
    if (IsPrinting())
        AbortDoc();
}

QString TNkPrinter::PdfTargetName()
{
    return u"PDFファイルへ出力"_s;
}

QStringList TNkPrinter::PrinterNames() const
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    // The PDF target is listed last under its own name; SelectPrinter() turns that name back into
    // an empty one.
    names << PdfTargetName();
    return names;
}

QString TNkPrinter::CurrentPrinterName() const
{
    return m_printerName.isEmpty() ? PdfTargetName() : m_printerName;
}

bool TNkPrinter::IsPdfTarget() const
{
    return m_printerName.isEmpty();
}

void TNkPrinter::SelectPrinter(const QString &name)
{
    // Pending settings are loaded from the current QPrinter first, so paper, orientation and
    // colour carry over to the newly chosen printer.
    loadPending();
    const QString wanted = name == PdfTargetName() ? QString() : name;
    // An unknown printer name throws and leaves the previous selection in place.
    if (!wanted.isEmpty() && QPrinterInfo::printerInfo(wanted).isNull())
        throw ENkPrinter(u"プリンタ「%1」が見つかりません。"_s.arg(name));
    m_printerName = wanted;
    configure();
    // Marks the settings as unloaded, so the next getter reads them back from the QPrinter just
    // configured.
    RefreshPrinter();
}

void TNkPrinter::SetPdfFile(const QString &path)
{
    m_pdfFile = path;
}

QString TNkPrinter::PdfFile() const
{
    return m_pdfFile;
}

// Writes the settings to the QPrinter. The PDF target has no unprintable strips.
void TNkPrinter::configure()
{
    if (m_printerName.isEmpty()) {
        m_printer->setOutputFormat(QPrinter::PdfFormat);
    } else {
        m_printer->setOutputFormat(QPrinter::NativeFormat);
        m_printer->setPrinterName(m_printerName);
    }
    m_printer->setFullPage(false);
    const QPageSize::PageSizeId id = PaperId(m_pending.paper);
    // A paper number missing from kPapers falls back to A4.
    m_printer->setPageSize(QPageSize(id == QPageSize::Custom ? QPageSize::A4 : id));
    m_printer->setPageOrientation(qtOrientation(m_pending.orientation));
    m_printer->setColorMode(m_pending.color ? QPrinter::Color : QPrinter::GrayScale);
    // The PDF target gets zero margins, so its printable area is the whole sheet.
    if (m_printerName.isEmpty())
        m_printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void TNkPrinter::loadPending()
{
    // Settings are read from the QPrinter only once until ApplyDevMode() or RefreshPrinter()
    // resets m_loaded; loading also clears m_changed.
    if (m_loaded)
        return;
    m_pending.paper = PaperNumber(m_printer->pageLayout().pageSize());
    m_pending.orientation =
        m_printer->pageLayout().orientation() == QPageLayout::Portrait ? nkOrPortrait : nkOrLandScape;
    m_pending.color = m_printer->colorMode() == QPrinter::Color;
    m_loaded = true;
    m_changed = false;
}

unsigned TNkPrinter::GetCapabilities() const
{
    // Orientation and paper size are always offered. Colour is offered on the PDF target, and on a
    // printer only when Color is among its supported modes.
    unsigned caps = nkCapOrientation | nkCapPaperSize;
    if (m_printerName.isEmpty()) {
        caps |= nkCapColor;
    } else {
        const QList<QPrinter::ColorMode> modes = QPrinterInfo::printerInfo(m_printerName).supportedColorModes();
        if (modes.contains(QPrinter::Color))
            caps |= nkCapColor;
    }
    return caps;
}

int TNkPrinter::GetPaperSizeNumber()
{
    loadPending();
    return m_pending.paper;
}

void TNkPrinter::SetPaperSizeNumber(int number)
{
    loadPending();
    if (number != m_pending.paper) {
        m_pending.paper = number;
        m_changed = true;
    }
}

bool TNkPrinter::HasPaperSizeNumber(int number) const
{
    const QPageSize::PageSizeId id = PaperId(number);
    // Only numbers listed in kPapers are known. The PDF target takes every listed size, and a
    // printer takes those it reports as supported.
    if (id == QPageSize::Custom)
        return false;
    if (m_printerName.isEmpty())
        return true;
    const QList<QPageSize> sizes = QPrinterInfo::printerInfo(m_printerName).supportedPageSizes();
    for (const QPageSize &s : sizes)
        if (s.id() == id)
            return true;
    return false;
}

QStringList TNkPrinter::GetPaperSizeNames() const
{
    QStringList names;
    // The names come in kPapers order, filtered by the current printer.
    for (const PaperEntry &p : kPapers)
        if (HasPaperSizeNumber(p.number))
            names << QPageSize::name(p.id);
    return names;
}

TNkPaperOrientation TNkPrinter::GetOrientation()
{
    loadPending();
    return m_pending.orientation;
}

void TNkPrinter::SetOrientation(TNkPaperOrientation orientation)
{
    loadPending();
    if (orientation != m_pending.orientation) {
        m_pending.orientation = orientation;
        m_changed = true;
    }
}

bool TNkPrinter::GetColor()
{
    loadPending();
    return m_pending.color;
}

void TNkPrinter::SetColor(bool color)
{
    // The colour check comes before loading, so an unsupported request throws with the pending
    // settings untouched.
    if (!(GetCapabilities() & nkCapColor))
        throw ENkPrinterNotSupported(u"TNkPrinter.SetColor: Color is not Supported"_s);
    loadPending();
    if (color != m_pending.color) {
        m_pending.color = color;
        m_changed = true;
    }
}

void TNkPrinter::ApplyDevMode()
{
    // Nothing is written to the QPrinter unless a setter changed a value.
    if (!m_changed)
        return;
    configure();
    // The next getter re-reads from the QPrinter, so it reports what the printer actually
    // accepted.
    m_loaded = false;
    m_changed = false;
}

void TNkPrinter::RefreshPrinter()
{
    // Pending changes not yet applied are dropped.
    m_loaded = false;
    m_changed = false;
}

QPoint TNkPrinter::GetPageExtent() const
{
    // The printable area in device pixels at the printer's resolution.
    const QRect r = m_printer->pageLayout().paintRectPixels(m_printer->resolution());
    return QPoint(r.width(), r.height());
}

QPoint TNkPrinter::GetPixelsPerInch() const
{
    return QPoint(m_printer->resolution(), m_printer->resolution());
}

QPoint TNkPrinter::GetPaperExtent() const
{
    const QRect r = m_printer->pageLayout().fullRectPixels(m_printer->resolution());
    return QPoint(r.width(), r.height());
}

QPoint TNkPrinter::GetPageOffset() const
{
    const QRect r = m_printer->pageLayout().paintRectPixels(m_printer->resolution());
    // Where the printable area starts on the sheet, in device pixels; for the PDF target, with its
    // zero margins, this is the sheet's corner.
    return r.topLeft();
}

QPoint TNkPrinter::GetPaperSizeMM() const
{
    // The sheet's own size, not its pixels cut to tenths: A4 is 210.0 mm wide.
    const QRectF mm = m_printer->pageLayout().fullRect(QPageLayout::Millimeter);
    // The size in tenths of a millimetre, scaled by GetScale() / 100: A4 at 100 gives 2100 × 2970,
    // and at 50 gives 1050 × 1485.
    return QPoint(int(std::lround(mm.width() * 10 * GetScale() / 100)),
                  int(std::lround(mm.height() * 10 * GetScale() / 100)));
}

bool TNkPrinter::BeginDoc(const QString &title, QString *why)
{
    // why must not be null: every failure below writes its reason there.
    if (IsPrinting()) {
        *why = u"前の印刷が終わっていません。"_s;
        return false;
    }
    if (IsPdfTarget()) {
        if (m_pdfFile.isEmpty()) {
            *why = u"PDFファイルが指定されていません。"_s;
            return false;
        }
        // Every job gets a document of its own: the printer object keeps no
        // state of a failed job that could spoil the next one.
        auto pdf = std::make_unique<TPdfDocument>(m_pdfFile);
        // The document starts with the QPrinter's page layout and resolution, so the PDF pages
        // match what the settings describe.
        if (!pdf->begin(m_printer->pageLayout(), m_printer->resolution(), title, why))
            return false;
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(pdf->device())) {
            m_painter.reset();
            *why = PdfCannotWriteText(m_pdfFile, QString());
            return false;
        }
        // m_pdf takes the document only once the painter has begun. On any earlier failure the
        // local pointer destroys it and m_pdf stays empty.
        m_pdf = std::move(pdf);
        return true;
    }
    // The title goes to the printer before painting starts, as the job's document name.
    m_printer->setDocName(title);
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get())) {
        m_painter.reset();
        *why = u"プリンタ「%1」で印刷を始められません。"_s.arg(m_printerName);
        return false;
    }
    return true;
}

bool TNkPrinter::IsPrinting() const
{
    return m_painter && m_painter->isActive();
}

void TNkPrinter::NewPage()
{
    if (!m_pdf) {
        // A native printer starts its next page itself; only the PDF path checks for write
        // failures.
        m_printer->newPage();
        return;
    }
    // The finished page has gone to the file: once a write failed, the rest
    // would be drawn for nothing (thousands of pages on a full disk).
    m_pdf->device()->newPage();
    QString why;
    if (m_pdf->writeFailed(&why))
        throw ENkPrinter(why);
}

void TNkPrinter::EndDoc()
{
    // Without a painter no job is running, and ending does nothing.
    if (!m_painter)
        return;
    const bool ended = m_painter->end();
    m_painter.reset();
    if (!m_pdf)
        return;
    // The document is moved out first, so m_pdf is empty however this ends, including by the
    // throws below.
    std::unique_ptr<TPdfDocument> pdf = std::move(m_pdf);
    QString why;
    if (!ended) {
        // The writer ends badly when the file refused its last pages: the
        // file's own reason says why, where it kept one.
        if (!pdf->writeFailed(&why))
            why = PdfCannotWriteText(m_pdfFile, QString());
        // A failed end cancels the document before throwing, so no partial file is kept.
        pdf->cancel();
        throw ENkPrinter(why);
    }
    // finish() can still fail after a clean end and reports its own reason.
    if (!pdf->finish(&why))
        throw ENkPrinter(why);
}

void TNkPrinter::AbortDoc()
{
    // A native job is aborted on the printer before its painter ends.
    if (!m_pdf)
        m_printer->abort();
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
    // A PDF job is cancelled after its painter has ended.
    if (m_pdf)
        m_pdf->cancel();
    m_pdf.reset();
}

QPageSize::PageSizeId TNkPrinter::PaperId(int number)
{
    for (const PaperEntry &p : kPapers)
        if (p.number == number)
            return p.id;
    // Custom stands for a number missing from kPapers.
    return QPageSize::Custom;
}

int TNkPrinter::PaperNumber(const QPageSize &size)
{
    for (const PaperEntry &p : kPapers)
        if (p.id == size.id())
            return p.number;
    // 0 stands for a page size missing from kPapers.
    return 0;
}

TNkPrinter &NkPrinter()
{
    // Built on the first call and shared by every caller afterwards.
    static TNkPrinter printer;
    return printer;
}

// ---------------------------------------------------------------------------

namespace {

// The printer box both dialogs start with: every printer, the one in use chosen.
QComboBox *makePrinterBox(QDialog *dialog)
{
    auto *box = new QComboBox(dialog);
    box->setObjectName(u"PrinterBox"_s);
    box->addItems(NkPrinter().PrinterNames());
    // Selects the entry matching the printer in use, the PDF target name included.
    box->setCurrentText(NkPrinter().CurrentPrinterName());
    return box;
}

// OK and キャンセル at the foot of a dialog, accepting and rejecting it.
void addOkCancel(QDialog *dialog, QVBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(u"OK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"キャンセル"_s);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

} // namespace

TNkPrintDialog::TNkPrintDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(u"印刷"_s);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_printer = makePrinterBox(this);
    form->addRow(u"プリンタ名"_s, m_printer);
    layout->addLayout(form);
    auto *range = new QGroupBox(u"印刷範囲"_s, this);
    auto *rl = new QHBoxLayout(range);
    m_all = new QRadioButton(u"すべて"_s, range);
    m_range = new QRadioButton(u"ページ指定"_s, range);
    m_from = new TSpinNumber(range);
    m_to = new TSpinNumber(range);
    m_all->setChecked(true);
    rl->addWidget(m_all);
    rl->addWidget(m_range);
    rl->addWidget(m_from);
    rl->addWidget(new QLabel(u"～"_s, range));
    rl->addWidget(m_to);
    layout->addWidget(range);
    addOkCancel(this, layout);
    // Changing either page number switches the choice to the page range.
    connect(m_from, &QSpinBox::valueChanged, this, [this] { m_range->setChecked(true); });
    connect(m_to, &QSpinBox::valueChanged, this, [this] { m_range->setChecked(true); });
    setPageRange(1, 1);
}

void TNkPrintDialog::setPageRange(int minPage, int maxPage)
{
    // Signals are blocked while the range and values are set, so the valueChanged connections do
    // not tick the page-range button.
    for (QSpinBox *b : {m_from, m_to}) {
        QSignalBlocker block(b);
        b->setRange(minPage, maxPage);
    }
    {
        QSignalBlocker a(m_from), b(m_to);
        m_from->setValue(minPage);
        m_to->setValue(maxPage);
    }
    // With a single page, the range choice and both spin boxes are disabled: setPageRange(1, 1)
    // leaves only "all".
    m_range->setEnabled(maxPage > minPage);
    m_from->setEnabled(maxPage > minPage);
    m_to->setEnabled(maxPage > minPage);
    m_all->setChecked(true);
}

int TNkPrintDialog::fromPage() const
{
    // With "all", the whole range is used; otherwise the two numbers are put in order, so from 5
    // to 2 prints pages 2 to 5.
    return m_all->isChecked() ? m_from->minimum() : qMin(m_from->value(), m_to->value());
}

int TNkPrintDialog::toPage() const
{
    return m_all->isChecked() ? m_to->maximum() : qMax(m_from->value(), m_to->value());
}

bool TNkPrintDialog::Execute()
{
    if (exec() != QDialog::Accepted)
        return false;
    TNkPrinter &printer = NkPrinter();
    // The chosen printer is selected here and stays selected even when the PDF file dialog below
    // is cancelled.
    printer.SelectPrinter(m_printer->currentText());
    if (printer.IsPdfTarget()) {
        // The file dialog starts at the last PDF file chosen, or at the home folder.
        const QString start = printer.PdfFile().isEmpty() ? QDir::homePath() : printer.PdfFile();
        const QString path = SaveFileDialog(parentWidget(), u"PDFファイルへ出力"_s, start,
                                            u"PDFファイル (*.pdf);;すべてのファイル (*)"_s, u"pdf"_s);
        if (path.isEmpty())
            return false;
        printer.SetPdfFile(path);
    }
    return true;
}

// ---------------------------------------------------------------------------

TNkPrinterSetupDialog::TNkPrinterSetupDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(u"プリンタの設定"_s);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_printer = makePrinterBox(this);
    form->addRow(u"プリンタ名"_s, m_printer);
    m_paper = new QComboBox(this);
    m_paper->setObjectName(u"PaperBox"_s);
    form->addRow(u"用紙サイズ"_s, m_paper);
    layout->addLayout(form);
    auto *orient = new QGroupBox(u"印刷の向き"_s, this);
    auto *ol = new QHBoxLayout(orient);
    m_portrait = new QRadioButton(u"縦"_s, orient);
    m_landscape = new QRadioButton(u"横"_s, orient);
    ol->addWidget(m_portrait);
    ol->addWidget(m_landscape);
    (NkPrinter().GetOrientation() == nkOrPortrait ? m_portrait : m_landscape)->setChecked(true);
    layout->addWidget(orient);
    addOkCancel(this, layout);
    // The paper list is rebuilt whenever another printer is picked.
    connect(m_printer, &QComboBox::currentTextChanged, this, [this] { fillPapers(); });
    fillPapers();
}

void TNkPrinterSetupDialog::fillPapers()
{
    // The paper in use is read before the list is cleared, so it can be chosen again in the new
    // list.
    const int current = NkPrinter().GetPaperSizeNumber();
    const QString name = m_printer->currentText();
    m_paper->clear();
    for (const PaperEntry &p : kPapers) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        // The PDF target offers every listed size; a printer offers those it reports as supported.
        bool offered = name == TNkPrinter::PdfTargetName();
        if (!offered)
            for (const QPageSize &s : info.supportedPageSizes())
                offered = offered || s.id() == p.id;
        if (offered)
            m_paper->addItem(QPageSize::name(p.id), p.number);
    }
    const int at = m_paper->findData(current);
    // When the paper in use is not offered, the first entry is chosen.
    m_paper->setCurrentIndex(at >= 0 ? at : 0);
}

bool TNkPrinterSetupDialog::Execute()
{
    if (exec() != QDialog::Accepted)
        return false;
    TNkPrinter &printer = NkPrinter();
    // The printer is selected before paper and orientation are set. Selecting resets the pending
    // settings, so values set earlier would be lost.
    printer.SelectPrinter(m_printer->currentText());
    if (m_paper->currentIndex() >= 0)
        printer.SetPaperSizeNumber(m_paper->currentData().toInt());
    printer.SetOrientation(m_portrait->isChecked() ? nkOrPortrait : nkOrLandScape);
    // Writes the new paper and orientation to the QPrinter, if either changed.
    printer.ApplyDevMode();
    return true;
}
