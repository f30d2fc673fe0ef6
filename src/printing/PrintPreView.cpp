/*
 * Previews one printed page and prints it, measuring the layout in printer pixels: the paper, the
 * printable page inside it, the view inside the margins, and the header and footer bands in the
 * view. Margins and bands are stored in millimetres under SaveSection. LoadPageSettings reads
 * them, and ApplyPageSettings turns them into the pixel fields. CalcScale maps those fields to the
 * panel, or at scale 1 to the printer. DrawPage is the one drawing path for both screen and
 * printer. Printing stops screen work while PrintPages runs, and Counting makes DrawPage a pass
 * that only counts pages on a scratch image.
 */
#include "printing/PrintPreView.h"

#include <cmath>

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QVBoxLayout>

#include "engine/FormatSettings.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Utils.h"
#include "platform/db/Abort.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/ui/Dialogs.h"
#include "printing/PageSetDlg.h"
#include "printing/PdfDocument.h"
#include "printing/PrintForm.h"
#include "printing/PrintProgress.h"
#include "printing/WrittenFile.h"

using namespace Qt::StringLiterals;

namespace {

// Background around the sheet, used both by the scroll area and by the panel's margin.
const QColor kFormColor(0xDA, 0xDC, 0xE7);
// Shadow drawn ShadowWidth pixels below and to the right of the sheet.
const QColor kShadowColor(0x95, 0x94, 0xA9);

} // namespace

QString PrintMinchoFamily()
{
    // Worked out on the first call only: the first installed family in the list, else the generic
    // "serif". A face installed later is not picked up.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString &f : {u"Noto Serif CJK JP"_s, u"IPAPMincho"_s, u"IPAMincho"_s})
            if (families.contains(f))
                return f;
        return u"serif"_s;
    }();
    return family;
}

namespace {
// Positions of the print layout round halves away from zero.
int roundHalf(double value)
{
    return int(RoundHalfAway(value));
}
} // namespace

TMyRegistryIniFile &TFormPrintPreView::store() const
{
    // Every settings read and write goes through here, so a preview built without a settings file
    // fails at its first page setting, not at construction.
    if (!m_reg)
        throw Exception(u"ユーザー設定が開かれていません。"_s);
    return *m_reg;
}

TFormPrintPreView::TFormPrintPreView(TMyRegistryIniFile *reg, QWidget *parent)
    : QDialog(parent), m_reg(reg)
{
    setWindowTitle(u"印刷プレビュー "_s);
    buildUi();
    // Starts in landscape on paper number 9, but each is pushed to the printer only if the printer
    // offers it. ApplyDevMode comes before ReadPaperMetrics so the extents read are those of these
    // settings.
    TNkPrinter &printer = NkPrinter();
    Printing = false;
    PaperOrientation = nkOrLandScape;
    PaperSize = 9;
    if (printer.HasPaperSizeNumber(9))
        printer.SetPaperSizeNumber(9);
    if (printer.GetCapabilities() & nkCapOrientation)
        printer.SetOrientation(nkOrLandScape);
    printer.ApplyDevMode();
    ReadPaperMetrics();
    Monochrome = !(printer.GetCapabilities() & nkCapColor);
    // Provisional view taken from the page height, replaced by LoadPageSettings at the first show.
    // For example, a PageHeight of 4800 gives ViewTop 60, ViewLeft 320, ViewHeight 4740,
    // HeaderHeight 192 and FooterHeight 48.
    const int h = PageHeight;
    ViewTop = h / 80;
    ViewLeft = h / 15;
    ViewHeight = h - h / 80;
    ViewWidth = PageWidth - h / 15;
    HeaderHeight = h / 25;
    FooterHeight = h / 100;
    PrintFont = font();
    PrintFont.setPointSize(PrintFontSize);
    // The program's title, as the document carries it, until a print names itself.
    Title = PrintDocumentTitle();
    setWindowState(Qt::WindowMaximized);
}

TFormPrintPreView::~TFormPrintPreView() = default;

void TFormPrintPreView::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    MainMenu = new QMenuBar(this);
    layout->setMenuBar(MainMenu);
    QMenu *print = MainMenu->addMenu(u"印刷"_s);
    print->addAction(u"印刷実行"_s, this, [this] { PrintGoClick(); })->setObjectName(u"PrintGo"_s);
    print->addAction(u"印刷調整"_s, this, [this] { PageSeteiClick(); })->setObjectName(u"PageSetei"_s);
    print->addAction(u"プリンタ設定"_s, this, [this] { PrineterSetClick(); })->setObjectName(u"PrineterSet"_s);
    QMenu *zoom = MainMenu->addMenu(u"表示倍率"_s);
    zoom->addAction(u"等倍"_s, this, [this] { ToubaiClick(); });
    zoom->addAction(u"標準"_s, this, [this] { HyouJyunClick(); });
    QMenu *area = MainMenu->addMenu(u"印刷可能範囲"_s);
    ShowPrintArea = area->addAction(u"表示する"_s);
    ShowPrintArea->setCheckable(true);
    // Toggling the printable-area outline only repaints the panel; nothing is recounted.
    connect(ShowPrintArea, &QAction::toggled, this, [this] { DrawPreview(); });
    // Page actions stay hidden until SetPageCount finds more than one page. DrawPreview then
    // enables each one by the current page.
    ActPeriorPage = MainMenu->addAction(u"前のページ"_s, this, [this] { ActPeriorPageExecute(false); });
    ActNextPage = MainMenu->addAction(u"次のページ"_s, this, [this] { ActPeriorPageExecute(true); });
    for (QAction *a : {ActPeriorPage, ActNextPage}) {
        a->setEnabled(false);
        a->setVisible(false);
    }
    FontEdit1 = MainMenu->addAction(u"印刷フォントの選択"_s);
    FontEdit1->setToolTip(u"フォントの選択"_s);
    FontEdit1->setVisible(false);
    MainMenu->addAction(u"ヘルプ"_s, this, [] { ShowHelp(10120); });
    MainMenu->addAction(u"終了"_s, this, [this] { close(); });

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignCenter);
    // The panel is never stretched to the viewport: FitPaperImage sets its size, and the scroll
    // area scrolls it when it is larger.
    m_scroll->setWidgetResizable(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    QPalette pal = m_scroll->palette();
    pal.setColor(QPalette::Window, kFormColor);
    m_scroll->setPalette(pal);
    m_scroll->setBackgroundRole(QPalette::Window);
    // Made without a parent; setWidget hands it to the scroll area.
    PnlPaperImage = new TPrintPaperImage(this);
    m_scroll->setWidget(PnlPaperImage);
    layout->addWidget(m_scroll);
    resize(900, 640);
}

void TFormPrintPreView::SetPageCount(int n)
{
    PageCount = n;
    // With a single page, neither page action is shown.
    ActPeriorPage->setVisible(n > 1);
    ActNextPage->setVisible(n > 1);
}

void TFormPrintPreView::SetPaperSize(int n)
{
    TNkPrinter &printer = NkPrinter();
    if (!printer.HasPaperSizeNumber(n)) {
        // The printer keeps its paper, and so does the preview: keeping the
        // refused number would bring this message back at every opening.
        PaperSize = printer.GetPaperSizeNumber();
        MessageDlg(u"この紙はサポートしていません。"_s, MsgDlgType::Error, mbOK);
        return;
    }
    // Accepted paper goes to the printer first, so that PaperChanged reads the new extents and
    // moves the view's edges by the change.
    PaperSize = n;
    printer.SetPaperSizeNumber(n);
    printer.ApplyDevMode();
    PaperChanged();
}

void TFormPrintPreView::SetPaperOrientation(TNkPaperOrientation o)
{
    // Returns when unchanged: no printer call and no shift of ViewWidth or ViewHeight.
    if (o == PaperOrientation)
        return;
    PaperOrientation = o;
    NkPrinter().SetOrientation(o);
    NkPrinter().ApplyDevMode();
    PaperChanged();
}

void TFormPrintPreView::ShowPageCaption(const QString &title, int current, int count)
{
    // Caption in the form "title  3/10".
    setWindowTitle(QString::asprintf("%s  %d/%d", qPrintable(title), current, count));
}

int TFormPrintPreView::MmToPixelsX(double mm) const
{
    const QPoint dpi = NkPrinter().GetPixelsPerInch();
    // Divides the millimetres by the size of one printer pixel. The result is cut toward zero, so
    // a fraction of a pixel is dropped rather than rounded.
    return int(std::trunc(mm / (NkPrinter().GetScale() * (254.0 / dpi.x()) / 1000.0)));
}

int TFormPrintPreView::MmToPixelsY(double mm) const
{
    const QPoint dpi = NkPrinter().GetPixelsPerInch();
    return int(std::trunc(mm / (NkPrinter().GetScale() * (254.0 / dpi.y()) / 1000.0)));
}

// Not cut to whole tenths of a millimetre on the way: A4's 9921 pixels at
// 1200 dpi are 209.99 mm, shown as 210.0, not 209.9.
double TFormPrintPreView::PixelsToMmX(qint64 px) const
{
    return double(px) * 254.0 / NkPrinter().GetPixelsPerInch().x() * NkPrinter().GetScale() / 1000.0;
}

double TFormPrintPreView::PixelsToMmY(qint64 px) const
{
    return double(px) * 254.0 / NkPrinter().GetPixelsPerInch().y() * NkPrinter().GetScale() / 1000.0;
}

// A pixel's worth of a millimetre is no tenth: the small allowance keeps a
// whole tenth that the division left a hair off (14.999999) where it is.
double TFormPrintPreView::TenthUp(double mm)
{
    return std::ceil(mm * 10 - 1e-6) / 10;
}

double TFormPrintPreView::TenthDown(double mm)
{
    // The same allowance downward: 15.04 gives 15.0, and 14.99999999 (a hair under 150 tenths)
    // still gives 15.0 rather than 14.9.
    return std::floor(mm * 10 + 1e-6) / 10;
}

void TFormPrintPreView::ReadMargins(double &left, double &top, double &right, double &bottom, double &header,
                                    double &footer)
{
    // Defaults are left 15, top 20, header 13 and footer 3 mm. Right and bottom default to the
    // unprintable strip on that side. For example, paper 9921 wide with a page at 200 that is 9521
    // wide leaves a 200-pixel strip.
    TMyRegistryIniFile &ini = store();
    left = ini.ReadOrWriteFloat(SaveSection, u"PrintLeftMrg"_s, 15);
    top = ini.ReadOrWriteFloat(SaveSection, u"PrintTopMrg"_s, 20);
    right = ini.ReadOrWriteFloat(SaveSection, u"PrintRightMrg"_s, StripMmX(qint64(PaperWidth) - PageLeft - PageWidth));
    bottom =
        ini.ReadOrWriteFloat(SaveSection, u"PrintBottomMrg"_s, StripMmY(qint64(PaperHeight) - PageTop - PageHeight));
    header = ini.ReadOrWriteFloat(SaveSection, u"PrintHeaderHeight"_s, 13);
    footer = ini.ReadOrWriteFloat(SaveSection, u"PrintFooterHeight"_s, 3);
}

void TFormPrintPreView::LoadPageSettings()
{
    double l, t, r, b, h, f;
    // Margins are read before the paper size is applied. The orientation and band defaults are the
    // preview's current state.
    ReadMargins(l, t, r, b, h, f);
    TMyRegistryIniFile &ini = store();
    SetPaperSize(ini.ReadOrWriteInteger(SaveSection, u"PaperSize"_s, 9));
    const bool portrait = ini.ReadOrWriteBool(SaveSection, u"Portrait"_s, PaperOrientation == nkOrPortrait);
    const bool footerOn = ini.ReadOrWriteBool(SaveSection, u"FooterOn"_s, FooterOn);
    const bool headerOn = ini.ReadOrWriteBool(SaveSection, u"HeaderOn"_s, HeaderOn);
    ApplyPageSettings(headerOn, footerOn, l, t, r, b, h, f, portrait);
}

void TFormPrintPreView::ApplyPageSettings(bool headerOn, bool footerOn, double left, double top, double right,
                                          double bottom, double header, double footer, bool portrait)
{
    // Orientation first, because turning the paper re-reads the extents that the view below is
    // measured against.
    SetPaperOrientation(portrait ? nkOrPortrait : nkOrLandScape);
    const int L = MmToPixelsX(left), R = MmToPixelsX(right);
    const int T = MmToPixelsY(top), B = MmToPixelsY(bottom);
    // View position is relative to the printable page's corner, where paintSheet puts the drawing
    // origin. For example, a 708-pixel left margin with PageLeft 200 gives ViewLeft 508; on paper
    // 9921 wide with a 708-pixel right margin, ViewWidth is 8505.
    ViewTop = T - PageTop;
    ViewLeft = L - PageLeft;
    ViewWidth = PaperWidth - L - R;
    ViewHeight = PaperHeight - T - B;
    // The bands never take more than the view: a header typed taller than the
    // page would leave the body a negative height.
    HeaderHeight = qBound(0, MmToPixelsY(header), qMax(0, ViewHeight));
    // The footer is bounded by what the header leaves, but only while the header is on.
    FooterHeight = qBound(0, MmToPixelsY(footer), qMax(0, ViewHeight - (headerOn ? HeaderHeight : 0)));
    HeaderOn = headerOn;
    FooterOn = footerOn;
}

void TFormPrintPreView::SavePageSettings(int paperSize, bool headerOn, double left, double top, double right,
                                         double bottom, double header, double footer, bool footerOn, bool portrait)
{
    // Writes the settings only; the pixel fields change when they are loaded and applied again.
    TMyRegistryIniFile &ini = store();
    ini.WriteIntegerAndUpdate(SaveSection, u"PaperSize"_s, paperSize);
    ini.WriteFloatAndUpdate(SaveSection, u"PrintLeftMrg"_s, left);
    ini.WriteFloatAndUpdate(SaveSection, u"PrintTopMrg"_s, top);
    ini.WriteFloatAndUpdate(SaveSection, u"PrintRightMrg"_s, right);
    ini.WriteFloatAndUpdate(SaveSection, u"PrintBottomMrg"_s, bottom);
    ini.WriteFloatAndUpdate(SaveSection, u"PrintHeaderHeight"_s, header);
    ini.WriteFloatAndUpdate(SaveSection, u"PrintFooterHeight"_s, footer);
    ini.WriteBoolAndUpdate(SaveSection, u"HeaderOn"_s, headerOn);
    ini.WriteBoolAndUpdate(SaveSection, u"FooterOn"_s, footerOn);
    ini.WriteBoolAndUpdate(SaveSection, u"Portrait"_s, portrait);
}

void TFormPrintPreView::OrientationChanged(TNkPaperOrientation newOrientation)
{
    double l, t, r, b, h, f;
    ReadMargins(l, t, r, b, h, f);
    double nl, nt, nr, nb;
    // The margins turn with the sheet. Landscape l15 t20 r10 b5 becomes portrait l20 t10 r5 b15,
    // and turning back gives l15 t20 r10 b5 again. Reloading then applies them with the new
    // orientation.
    if (newOrientation == nkOrPortrait) {
        nl = t; nt = r; nr = b; nb = l;
    } else {
        nl = b; nt = l; nr = t; nb = r;
    }
    SavePageSettings(PaperSize, HeaderOn, nl, nt, nr, nb, h, f, FooterOn, newOrientation == nkOrPortrait);
    LoadPageSettings();
}

void TFormPrintPreView::ReadPaperMetrics()
{
    const TNkPrinter &printer = NkPrinter();
    const QPoint paper = printer.GetPaperExtent();
    const QPoint page = printer.GetPageExtent();
    const QPoint offset = printer.GetPageOffset();
    // All in printer pixels: the whole sheet, the printable page, and that page's offset within
    // the sheet.
    PaperWidth = paper.x();
    PaperHeight = paper.y();
    PageWidth = page.x();
    PageHeight = page.y();
    PageLeft = offset.x();
    PageTop = offset.y();
}

void TFormPrintPreView::SyncWithPrinter()
{
    TNkPrinter &printer = NkPrinter();
    // Takes over the printer's paper number after an outside change, and writes it to the settings
    // only when it differs from the preview's.
    const int paper = printer.GetPaperSizeNumber();
    if (paper != PaperSize)
        store().WriteIntegerAndUpdate(SaveSection, u"PaperSize"_s, paper);
    PaperSize = paper;
    const TNkPaperOrientation o = printer.GetOrientation();
    // When the printer has turned, the stored margins are rotated to match before they are
    // applied.
    if (o != PaperOrientation)
        OrientationChanged(o);
    SetPaperOrientation(o);
}

void TFormPrintPreView::PaperChanged()
{
    const int oldWidth = PaperWidth, oldHeight = PaperHeight;
    ReadPaperMetrics();
    // The margins keep their pixel widths as the paper changes. For example, paper going from 9921
    // to 7016 wide shrinks a ViewWidth of 8505 to 5600.
    ViewWidth += PaperWidth - oldWidth;
    ViewHeight += PaperHeight - oldHeight;
    // While printing, only the metrics matter; the panel is left alone.
    if (Printing)
        return;
    FitPaperImage();
    LayoutPaperBoxes();
}

void TFormPrintPreView::CalcScale(int targetHeight)
{
    // Scale is screen pixels per printer pixel, so that the paper's height fills targetHeight.
    // PrintPages passes PaperHeight, which makes it 1. For example, a target of 700 on paper 7016
    // high makes ViewTop 500 into 50. Zero paper height falls back to 1.
    Scale = PaperHeight > 0 ? double(targetHeight) / PaperHeight : 1.0;
    const auto s = [this](qint64 v) { return roundHalf(v * Scale); };
    ScaledPageTop = s(PageTop);
    ScaledPageLeft = s(PageLeft);
    ScaledPageHeight = s(PageHeight);
    ScaledPageWidth = s(PageWidth);
    ScaledViewTop = s(ViewTop);
    ScaledViewLeft = s(ViewLeft);
    ScaledViewHeight = s(ViewHeight);
    ScaledViewWidth = s(ViewWidth);
    ScaledHeaderHeight = s(HeaderHeight);
    ScaledFooterHeight = s(FooterHeight);
    // The body starts below the header and ends above the footer, but only for bands that are on.
    BodyTop = s(HeaderOn ? qint64(ViewTop) + HeaderHeight : ViewTop);
    BodyLeft = s(ViewLeft);
    BodyWidth = s(ViewWidth);
    BodyHeight = s(qint64(ViewHeight) - (HeaderOn ? HeaderHeight : 0) - (FooterOn ? FooterHeight : 0));
}

int TFormPrintPreView::FontHeightAt(const QFont &font, double scale)
{
    // A pixel-sized font is taken as 96 pixels per inch, so 16 pixels count as 12 points. At 600
    // dpi and scale 1, 10 points give 83 pixels.
    const double size = std::abs(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0);
    return int(std::nearbyint(size * NkPrinter().GetPixelsPerInch().y() / 72.0 * scale));
}

void TFormPrintPreView::ClearPage(QPainter &canvas)
{
    // On paper there is nothing to clear; only the screen image is painted white.
    if (!Printing)
        canvas.fillRect(QRect(0, 0, ScaledPageWidth, ScaledPageHeight), Qt::white);
}

void TFormPrintPreView::TextOut(QPainter &canvas, int x, int y, const QString &text)
{
    // y is the top of the text; drawText wants the baseline, so the ascent is added.
    canvas.drawText(QPoint(x, y + canvas.fontMetrics().ascent()), text);
}

void TFormPrintPreView::DrawPreview()
{
    if (Printing)
        return;
    // Only schedules a repaint; the drawing happens in paintSheet through the panel's paintEvent.
    PnlPaperImage->update();
    ActPeriorPage->setEnabled(CurrentPage > 1);
    ActNextPage->setEnabled(CurrentPage < PageCount);
}

void TFormPrintPreView::DrawPage(QPainter &canvas)
{
    // A counting pass starts from one page; the drawing that follows can raise the count.
    if (Counting) {
        PageCount = 1;
        CurrentPage = 1;
    }
    canvas.setFont(PrintedFace(PrintFont));
    ClearPage(canvas);
    // The outline of the view is drawn on screen only, just outside its edges.
    if (ShowPrintArea->isChecked() && !Printing) {
        canvas.setPen(QPen(Qt::gray, 0, Qt::DotLine));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(QRect(ScaledViewLeft - 1, ScaledViewTop - 1, ScaledViewWidth + 2, ScaledViewHeight + 2));
    }
    DrawHeader(canvas);
    DrawFooter(canvas);
}

void TFormPrintPreView::DrawHeader(QPainter &canvas)
{
    if (Counting || !HeaderOn)
        return;
    canvas.save();
    const int h = ScaledHeaderHeight;
    QFont f = canvas.font();
    const QString date = DateToStr(QDate::currentDate());
    // The date font is 40% of the band. Its text ends at 80% of the band, on the rule, at the
    // right edge of the view.
    f.setPixelSize(qMax(1, roundHalf(h * 0.4)));
    canvas.setFont(f);
    canvas.setPen(Qt::black);
    const int dateWidth = canvas.fontMetrics().horizontalAdvance(date);
    TextOut(canvas, ScaledViewLeft + ScaledViewWidth - dateWidth, roundHalf(h * 0.8) + ScaledViewTop - canvas.fontMetrics().height(), date);
    f.setPixelSize(qMax(1, roundHalf(h * 0.8)));
    canvas.setFont(f);
    int titleWidth = canvas.fontMetrics().horizontalAdvance(Title);
    // The title is shrunk when 110% of its width overflows the room beside the date. For example,
    // a 1000-pixel title with BodyWidth 1200 and date 300 has 900 of room; 1100 exceeds that, so
    // the size becomes 0.81 times as large.
    if (titleWidth * 1.1 > BodyWidth - dateWidth && titleWidth > 0) {
        f.setPixelSize(qMax(1, roundHalf(f.pixelSize() * double(BodyWidth - dateWidth) / titleWidth * 0.9)));
        canvas.setFont(f);
        titleWidth = canvas.fontMetrics().horizontalAdvance(Title);
    }
    TextOut(canvas, roundHalf((BodyWidth - titleWidth) / 2.0) + ScaledViewLeft,
            roundHalf(ScaledViewTop + h * 0.8 - canvas.fontMetrics().height()), Title);
    const int y = ScaledViewTop + roundHalf(h * 0.8);
    // Rule across the view at 80% of the band, h/24 thick and at least 1 pixel.
    canvas.setPen(QPen(Qt::black, qMax(1, roundHalf(h / 24.0))));
    canvas.drawLine(ScaledViewLeft, y, ScaledViewLeft + ScaledViewWidth, y);
    canvas.restore();
}

void TFormPrintPreView::DrawFooter(QPainter &canvas)
{
    if (Counting || !FooterOn)
        return;
    canvas.save();
    const int f = ScaledFooterHeight;
    // The footer begins where the body ends; its rule lies on that edge and its text sits at the
    // band's bottom.
    const int y0 = BodyTop + BodyHeight;
    // The date text followed by "2/5 Page", where DrawingPage is the page drawn, right-aligned in
    // the view.
    const QString text = PrintDateText() + QString::asprintf("     %d/%d Page", DrawingPage, PageCount);
    QFont font = canvas.font();
    font.setPixelSize(qMax(1, roundHalf(f * 0.8)));
    canvas.setFont(font);
    canvas.setPen(Qt::black);
    const QFontMetrics fm = canvas.fontMetrics();
    TextOut(canvas, ScaledViewLeft + ScaledViewWidth - fm.horizontalAdvance(text), y0 + f - fm.height(), text);
    canvas.setPen(QPen(Qt::black, qMax(1, roundHalf(f / 36.0))));
    canvas.drawLine(ScaledViewLeft, y0, ScaledViewLeft + ScaledViewWidth, y0);
    canvas.restore();
}

void TFormPrintPreView::CountPages()
{
    Counting = true;
    PageCount = StartPage = EndPage = CurrentPage = DrawingPage = 1;
    ActPeriorPage->setEnabled(false);
    ActNextPage->setEnabled(false);
    {
        // The counting pass draws nowhere visible; the descendant only counts.
        QImage scratch(qMax(1, PnlPaperImage->width()), qMax(1, PnlPaperImage->height()), QImage::Format_RGB32);
        QPainter painter(&scratch);
        CalcScale(qMax(1, PnlPaperImage->height() - ShadowWidth));
        try {
            DrawPage(painter);
        } catch (...) {
            Counting = false;
            throw;
        }
    }
    Counting = false;
    ShowPageCaption(Title, CurrentPage, PageCount);
    SetPageCount(PageCount);
}

void TFormPrintPreView::Redraw()
{
    // Recounts only when a page count is still needed; otherwise it just repaints.
    if (NeedPageCount)
        CountPages();
    DrawPreview();
}

void TFormPrintPreView::ActPeriorPageExecute(bool next)
{
    // The page stays within 1..PageCount, and a step past either end keeps the page.
    if (!next && CurrentPage > 1)
        --CurrentPage;
    else if (next && CurrentPage < PageCount)
        ++CurrentPage;
    DrawingPage = CurrentPage;
    DrawPreview();
    ShowPageCaption(Title, CurrentPage, PageCount);
}

bool TFormPrintPreView::PrintPages()
{
    TNkPrinter &printer = NkPrinter();
    WaitCursor wait;
    // Printing is set before the sync, so PaperChanged and DrawPreview leave the panel alone until
    // the guard clears it. The guard runs on every exit, including a throw.
    Printing = true;
    TPrintProgress progress(u"印刷しています"_s, this);
    m_progress = &progress;
    const auto done = qScopeGuard([this] {
        m_progress = nullptr;
        Printing = false;
        DrawPreview();
    });
    try {
        // Settings are taken again from the printer and the store, since either may have changed.
        // CalcScale(PaperHeight) then draws at scale 1 in printer pixels.
        SyncWithPrinter();
        PaperChanged();
        LoadPageSettings();
        CalcScale(PaperHeight);
        QString why;
        if (!printer.BeginDoc(PrintDocumentTitle(), &why)) {
            MessageDlg(why, MsgDlgType::Error, mbOK);
            return false;
        }
        DrawPage(*printer.GetCanvas());
        printer.EndDoc();
    } catch (const ENkPrinter &e) {
        // The file could not be completed (a full disk): the older file stays,
        // and the user reads why.
        if (printer.IsPrinting())
            printer.AbortDoc();
        MessageDlg(e.message(), MsgDlgType::Error, mbOK);
        return false;
    } catch (const EAbort &) {
        // キャンセル: the job is dropped and nothing of it is left.
        if (printer.IsPrinting())
            printer.AbortDoc();
        return false;
    } catch (...) {
        // The job is ended whatever the drawing did, so the next print can start.
        if (printer.IsPrinting())
            printer.AbortDoc();
        throw;
    }
    return true;
}

void TFormPrintPreView::PrintProgressStep(int page)
{
    if (m_progress && Printing)
        m_progress->step(page - StartPage, qMax(1, EndPage - StartPage + 1));
}

void TFormPrintPreView::PrintGoClick()
{
    if (PageCount == 0) {
        MessageDlg(u"印刷するものがありません。"_s, MsgDlgType::Warning, mbOK);
        return;
    }
    TNkPrintDialog dialog(this);
    dialog.setPageRange(1, PageCount);
    if (!dialog.Execute())
        return;
    // The user's range bounds both the progress and the pages the descendant prints.
    StartPage = dialog.fromPage();
    EndPage = dialog.toPage();
    TNkPrinter &printer = NkPrinter();
    // Colour is set only on printers that can print it, from Monochrome as decided at
    // construction.
    if (printer.GetCapabilities() & nkCapColor) {
        printer.SetColor(!Monochrome);
        printer.ApplyDevMode();
    }
    const bool pdf = printer.IsPdfTarget();
    const QString file = printer.PdfFile();
    if (!PrintPages())
        return;
    // The preview closes only after a finished print. A failure or cancel keeps it open.
    accept();
    // Nothing else would tell where the PDF went.
    if (pdf)
        ShowWrittenFile(file);
}

void TFormPrintPreView::PrineterSetClick()
{
    TNkPrinterSetupDialog dialog(this);
    if (!dialog.Execute())
        return;
    // Paper and orientation come from the printer dialog, then the panel is refitted and the pages
    // recounted if a count is needed.
    SyncWithPrinter();
    PaperChanged();
    Redraw();
}

void TFormPrintPreView::PageSeteiClick()
{
    TPageSetDlg dialog(this);
    // Modal; the dialog writes its values straight into this preview.
    dialog.SetPreview(this);
    dialog.exec();
}

void TFormPrintPreView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The setup runs only at the first show. Settings are loaded before the fit, because the fit
    // and CalcScale need the paper extents and view fields.
    if (m_shown)
        return;
    m_shown = true;
    prepareShow();
    LoadPageSettings();
    CurrentPage = 1;
    DrawingPage = 1;
    FitPaperImage();
    LayoutPaperBoxes();
    if (NeedPageCount) {
        CountPages();
        // Cleared after counting, so a later Redraw does not count again unless a count is asked
        // for.
        NeedPageCount = false;
    }
    DrawPreview();
}

void TFormPrintPreView::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Only the fitted standard zoom follows the window; zoomed views keep their size.
    if (m_shown && ZoomLevel == 0)
        FitPaperImage();
}

void TFormPrintPreView::keyPressEvent(QKeyEvent *event)
{
    // Escape, Return and Enter each close the preview.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormPrintPreView::FitPaperImage()
{
    if (PaperWidth <= 0 || PaperHeight <= 0)
        return;
    const QSize client = m_scroll->maximumViewportSize();
    int w, h;
    if (ActualSize) {
        // Real size: the sheet as many screen pixels as its millimetres take.
        const double dpi = logicalDpiY();
        // Real size is paper pixels times screen dpi over printer dpi.
        h = roundHalf(PaperHeight * dpi / NkPrinter().GetPixelsPerInch().y());
        w = roundHalf(PaperWidth * dpi / NkPrinter().GetPixelsPerInch().x());
    } else {
        // Otherwise the longer side takes 90% of the viewport times 2^ZoomLevel, and the other
        // side follows the paper's ratio. For example, a viewport 600 high at level 0 gives h 540
        // and, for 9921×14031 paper, w 382. The shadow is then 5 and the panel 387×545.
        const double f = 0.9 * std::pow(2.0, ZoomLevel);
        if (PaperHeight >= PaperWidth) {
            h = roundHalf(client.height() * f);
            w = roundHalf(double(h) * PaperWidth / PaperHeight);
        } else {
            w = roundHalf(client.width() * f);
            h = roundHalf(double(w) * PaperHeight / PaperWidth);
        }
    }
    const int c = qMax(1, roundHalf(h / 100.0));
    ShadowWidth = c;
    PnlPaperImage->resize(qMax(1, w + c), qMax(1, h + c));
    LayoutPaperBoxes();
}

void TFormPrintPreView::LayoutPaperBoxes()
{
    // The scale comes from the sheet, which is the panel less the shadow.
    CalcScale(qMax(1, PnlPaperImage->height() - ShadowWidth));
    PnlPaperImage->update();
}

void TFormPrintPreView::HyouJyunClick()
{
    ZoomLevel = 0;
    ActualSize = false;
    FitPaperImage();
}

void TFormPrintPreView::ToubaiClick()
{
    ActualSize = true;
    FitPaperImage();
}

void TFormPrintPreView::ZoomAt(bool zoomIn, QPoint click)
{
    ActualSize = false;
    const QPoint underPointer = PnlPaperImage->mapTo(m_scroll->viewport(), click);
    // Levels run from −2 to 2, that is 0.225 to 3.6 times the viewport. A step past either end
    // returns without change.
    const int level = qBound(-2, ZoomLevel + (zoomIn ? 1 : -1), 2);
    if (level == ZoomLevel)
        return;
    const double grow = std::pow(2.0, level - ZoomLevel);
    ZoomLevel = level;
    FitPaperImage();
    // The clicked point stays under the pointer.
    const QPoint target = QPoint(roundHalf(click.x() * grow), roundHalf(click.y() * grow)) - underPointer;
    m_scroll->horizontalScrollBar()->setValue(target.x());
    m_scroll->verticalScrollBar()->setValue(target.y());
}

void TFormPrintPreView::paintSheet(QPainter &painter)
{
    const QRect panel = PnlPaperImage->rect();
    painter.fillRect(panel, kFormColor);
    // The shadow is the panel offset by ShadowWidth; the white sheet covered over it leaves the
    // shadow showing only at the right and bottom.
    painter.fillRect(QRect(QPoint(ShadowWidth, ShadowWidth), panel.bottomRight()), kShadowColor);
    const QRect sheet(0, 0, panel.width() - ShadowWidth, panel.height() - ShadowWidth);
    painter.fillRect(sheet, Qt::white);
    CalcScale(sheet.height());
    const QRect page(ScaledPageLeft, ScaledPageTop, ScaledPageWidth, ScaledPageHeight);
    if (ShowPrintArea->isChecked()) {
        painter.setPen(QPen(Qt::gray, 0, Qt::DotLine));
        painter.drawRect(page.adjusted(-1, -1, 0, 0));
    }
    painter.save();
    // Origin moved to the printable page's corner and drawing clipped to it, so DrawPage's
    // coordinates are relative to the printable page.
    painter.translate(page.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), page.size()));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The panel always paints the current page.
    DrawingPage = CurrentPage;
    DrawPage(painter);
    painter.restore();
}

// ---------------------------------------------------------------------------

TPrintPaperImage::TPrintPaperImage(TFormPrintPreView *preview)
    : QWidget(nullptr)
    , m_preview(preview)
{
    setObjectName(u"PnlPaperImage"_s);
    // The cursor marks the sheet as a place to click for zooming.
    setCursor(Qt::SizeAllCursor);
}

void TPrintPaperImage::paintEvent(QPaintEvent *)
{
    // Nothing is painted while a print runs, so the screen does not draw with print-scale fields.
    if (m_preview->Printing)
        return;
    QPainter painter(this);
    m_preview->paintSheet(painter);
}

void TPrintPaperImage::mousePressEvent(QMouseEvent *event)
{
    // A plain left click zooms in; any other button, or Alt with the left button, zooms out.
    const bool in = event->button() == Qt::LeftButton && !(event->modifiers() & Qt::AltModifier);
    m_preview->ZoomAt(in, event->position().toPoint());
}
