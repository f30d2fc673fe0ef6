/*
 * Prints one chart widget on a single page. The preview is forced to one page with its page
 * navigation hidden, and the page set-up shows neither the title nor the footer group. DrawPage
 * clips to the body and either renders a TChartView again with its fonts mapped through
 * PrintedFace or scales a grab of any other widget, then adds a print-date footer. PrintChart runs
 * a preview built on the stack modally over the page.
 */
#include "printing/PrintPreViewChart.h"

#include <memory>

#include <QDate>
#include <QPainter>
#include <QPixmap>

#include "controls/ChartView.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/prompt/WaitCursor.h"
#include "printing/PageSetDlg.h"
#include "printing/PdfDocument.h"
#include "printing/PrintForm.h"

using namespace Qt::StringLiterals;

TFormPrintPreViewChart::TFormPrintPreViewChart(TMyRegistryIniFile *reg, QWidget *parent)
    : TFormPrintPreView(reg, parent)
{
    // Named by what it prints, as the other previews are.
    SetTitle(u"グラフ"_s);
    SetPaperOrientation(nkOrLandScape);
    SaveSection = u"PreViewHyouFrameChart"_s;
}

TFormPrintPreViewChart::~TFormPrintPreViewChart()
{
    // Only the guarded pointer is cleared; the caller's chart is not deleted.
    Chart = nullptr;
}

void TFormPrintPreViewChart::prepareShow()
{
    // Defaults go in only while the section is empty: paper 9, no header, margins 10/30/10/10, an
    // 8 footer shown, landscape.
    if (m_reg && m_reg->SectionKeyCount(SaveSection) == 0)
        SavePageSettings(9, false, 10, 30, 10, 10, 0, 8, true, false);
}

void TFormPrintPreViewChart::PageSeteiClick()
{
    TPageSetDlg dialog(this);
    dialog.GrpBoxTitle->setVisible(false);
    dialog.GrpBoxFooter->setVisible(false);
    dialog.SetPreview(this);
    dialog.exec();
}

void TFormPrintPreViewChart::DrawPreview()
{
    if (!Chart || Printing)
        return;
    // An uncounted preview is set to page 1 of 1 before the base draws it.
    if (PageCount == 0) {
        PageCount = StartPage = EndPage = CurrentPage = 1;
    }
    DrawingPage = CurrentPage;
    TFormPrintPreView::DrawPreview();
    // One page only.
    ActPeriorPage->setVisible(false);
    ActNextPage->setVisible(false);
}

void TFormPrintPreViewChart::DrawPage(QPainter &canvas)
{
    if (!Chart)
        return;
    std::unique_ptr<WaitCursor> wait;
    if (Printing)
        wait = std::make_unique<WaitCursor>();
    else
        ClearPage(canvas);
    // A counting pass only settles the count of one page.
    if (Counting) {
        PageCount = 1;
        CurrentPage = 1;
        return;
    }
    const QRect body(BodyLeft, BodyTop, BodyWidth, BodyHeight);
    canvas.save();
    canvas.setClipRect(body);
    if (auto *view = qobject_cast<TChartView *>(Chart.data())) {
        // The chart drawn again at the target's resolution: lines stay sharp
        // on paper, and its texts are text a viewer finds.
        view->Render(canvas, QRectF(body), [](const QFont &font) { return PrintedFace(font); });
    } else {
        const QPixmap picture = Chart->grab();
        // Example: a 400×300 grab in a 1000×600 body becomes 800×600, placed at offset (100, 0).
        QSize size = picture.size().scaled(body.size(), Qt::KeepAspectRatio);
        const QRect target(body.topLeft() + QPoint((body.width() - size.width()) / 2, (body.height() - size.height()) / 2),
                           size);
        canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
        canvas.drawPixmap(target, picture);
    }
    canvas.restore();
    DrawFooter(canvas);
}

void TFormPrintPreViewChart::DrawFooter(QPainter &canvas)
{
    if (!FooterOn || Counting)
        return;
    canvas.save();
    // The print date as every print writes it.
    const QString text = PrintDateText();
    QFont font = PrintedFace(PrintFont);
    font.setPointSize(9);
    font.setPixelSize(qMax(1, ScaledFontHeight(font)));
    canvas.setFont(font);
    canvas.setPen(Qt::black);
    const QFontMetrics fm = canvas.fontMetrics();
    // Right edge at the view's right, text bottom at the foot of the footer strip below the body.
    TextOut(canvas, ScaledViewLeft + ScaledViewWidth - fm.horizontalAdvance(text),
            BodyTop + BodyHeight + ScaledFooterHeight - fm.height(), text);
    canvas.restore();
}

void PrintChart(QWidget *page, QWidget *chart, TMyRegistryIniFile *reg)
{
    TFormPrintPreViewChart preview(reg, page);
    preview.Chart = chart;
    preview.exec();
}
