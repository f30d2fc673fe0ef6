/*
 * The preview window for reports the report engine draws. A kind's index picks its settings
 * section and title from kKinds. A builder makes one report frame, kept in a unique_ptr member,
 * and adopt wires it in: it loads the kind's saved offsets, paper and orientation, sets the pages
 * and stores callbacks that position a page and lay the report out again. DrawPage draws one page
 * on screen, or loops over the chosen pages when printing, and PaperChanged lays out and recounts
 * after each paper change. PrintReport is the entry point and lets one preview open at a time.
 */
#include "printing/ReportPreView.h"

#include <cmath>

#include <QApplication>
#include <QPainter>

#include "engine/MyRegistryIniFile.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/ui/Dialogs.h"
#include "printing/PrintShift.h"
#include "printing/ReportBalanceSheet.h"
#include "printing/ReportBudget.h"
#include "printing/ReportDiary.h"
#include "printing/ReportEngine.h"
#include "printing/ReportGrid.h"
#include "printing/ReportPrint.h"

using namespace Qt::StringLiterals;

namespace {

struct KindRow
{
    const char *name;
    const char *title;
};

// Kind 6 prints under the passbook's title, as kind 5 does.
const KindRow kKinds[] = {
    {"lpDeruMeisei", "家計簿の明細"}, {"lpNikki", "日記"}, {"lpNikkiAWeek", "日記"}, {"lpNikkiADay", "日記"},
    {"lpNikkiAMonth", "日記"}, {"lpTutyo", "通帳"}, {"lpNenSyukei", "通帳"}, {"lpTyuSyutuIri", "抽出"},
    {"lpTyuSyutuDeru", "抽出"}, {"lpTyuSyutuKouza", "抽出"}, {"lpReserve", "予約"}, {"lpYosan", "予算"},
    {"lpSisanGaiyo", "資産概要"}, {"lpOpeMain", "抽出"}, {"lpOpeMast", "抽出"}, {"lpOpeSQL", "抽出"},
};

// The bounds come from the table's size, so KindName and KindTitle give an empty string for a
// negative index or one past the last row.
bool validKind(int kind) { return kind >= 0 && kind < int(std::size(kKinds)); }

// The paper number stored for a report's own paper.
int paperNumber(TPaperSize paper)
{
    switch (paper) {
    case psA4: return 9;
    case psB4: return 12;
    case psB5: return 13;
    case psA3: return 8;
    case psA5:
    case psNone: return 11;
    }
    // Reached only for a value the switch does not name; it matches psA4's number.
    return 9;
}

} // namespace

QString TFormLrpPreView::KindName(int kind)
{
    return validKind(kind) ? QString::fromLatin1(kKinds[kind].name) : QString();
}

QString TFormLrpPreView::KindTitle(int kind)
{
    return validKind(kind) ? QString::fromUtf8(kKinds[kind].title) : QString();
}

TFormLrpPreView::TFormLrpPreView(TMyRegistryIniFile *reg, const THimokuCaches &caches, QWidget *owner, int kind)
    : TFormPrintPreView(reg, owner)
    , ReportKind(kind)
    , m_caches(caches)
{
    setWindowTitle(u"印刷プレビュー"_s);
    // A kind outside the table gets an empty title.
    SetTitle(KindTitle(kind));
}

TFormLrpPreView::~TFormLrpPreView()
{
    // Report points into a frame owned by one of the members; it is cleared here, before those
    // members are destroyed.
    Report = nullptr;
}

TFormLrpPreView *TFormLrpPreView::Open()
{
    // A preview is a dialog, so a window of its own whatever its owner.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *preview = qobject_cast<TFormLrpPreView *>(w))
            return preview;
    return nullptr;
}

void TFormLrpPreView::adopt(TLightRep *report, int pageCount, std::function<void(int)> position,
                            std::function<void()> relayout)
{
    // The callbacks are stored first because PaperChanged below runs m_relayout and recounts pages
    // for the grid and diary frames.
    Report = report;
    m_position = std::move(position);
    m_relayout = std::move(relayout);
    NeedPageCount = false;
    SaveSection = KindName(ReportKind);
    bool portrait = report->Orientation() == QPageLayout::Portrait;
    int paper = paperNumber(report->PaperSize());
    if (m_reg) {
        // The report's own paper and orientation are the defaults when the kind's section has
        // nothing stored.
        report->ShiftX = m_reg->ReadOrWriteFloat(SaveSection, u"ShiftX"_s, 0);
        report->ShiftY = m_reg->ReadOrWriteFloat(SaveSection, u"ShiftY"_s, 0);
        portrait = m_reg->ReadOrWriteBool(SaveSection, u"Portrait"_s, portrait);
        paper = m_reg->ReadOrWriteInteger(SaveSection, u"PaperSize"_s, paper);
    }
    SetPaperOrientation(portrait ? nkOrPortrait : nkOrLandScape);
    SetPaperSize(paper);
    PaperChanged();
    // Set after PaperChanged, so the builder's count replaces any count PaperChanged took.
    SetPageCount(pageCount);
    StartPage = 1;
    EndPage = pageCount;
    CurrentPage = DrawingPage = 1;
    ShowPageCaption(Title, CurrentPage, PageCount);
}

TFrameAutoLightRep *TFormLrpPreView::BuildGridReport(QTableView *grid, int balanceField, int carryLabelField)
{
    return grid ? BuildGridReport(ListPrintOf(*grid), balanceField, carryLabelField) : nullptr;
}

TFrameAutoLightRep *TFormLrpPreView::BuildGridReport(const TListPrint &list, int balanceField, int carryLabelField)
{
    // Only the kinds lpDeruMeisei, lpTutyo through lpReserve, and lpOpeMain through lpOpeSQL print
    // from a list.
    if (!list.model || !(kindIn(lpDeruMeisei, lpDeruMeisei) || kindIn(lpTutyo, lpReserve) || kindIn(lpOpeMain, lpOpeSQL)))
        return nullptr;
    m_auto = std::make_unique<TFrameAutoLightRep>(m_caches);
    m_auto->BalanceField = balanceField;
    m_auto->CarryLabelField = carryLabelField;
    m_auto->SetList(list);
    // With no records the frame is dropped and Report stays null, so ExecReportPreview warns the
    // user instead of opening.
    if (m_auto->RecordCount() == 0) {
        m_auto.reset();
        return nullptr;
    }
    RowsPerPage = m_auto->RowsPerPage();
    TFrameAutoLightRep *report = m_auto.get();
    // The lambdas capture the raw frame pointer, which stays valid while m_auto owns it.
    adopt(&report->LightRep, report->ComputePageCount(), [report](int page) { report->PositionPage(page); },
          [report] { report->Layout(); });
    return report;
}

TFrameLrpSisanGaiyo *TFormLrpPreView::BuildSisanGaiyoReport(const TBalanceSheetSource &source)
{
    if (ReportKind != lpSisanGaiyo || source.HyouSisan.isEmpty() || source.HyouFusai.isEmpty())
        return nullptr;
    m_sisan = std::make_unique<TFrameLrpSisanGaiyo>();
    m_sisan->SetSource(source);
    TFrameLrpSisanGaiyo *report = m_sisan.get();
    adopt(&report->LightRep, report->ComputePageCount(), [report](int page) { report->PositionPage(page); }, {});
    return report;
}

TFrameLrpYosan *TFormLrpPreView::BuildYosanReport(const TBudgetSource &source)
{
    if (ReportKind != lpYosan || !source.hasTables())
        return nullptr;
    m_yosan = std::make_unique<TFrameLrpYosan>();
    m_yosan->SetSource(source);
    TFrameLrpYosan *report = m_yosan.get();
    adopt(&report->LightRep, report->ComputePageCount(), [report](int page) { report->PositionPage(page); }, {});
    return report;
}

TFrameLrpMemoList *TFormLrpPreView::BuildNikkiReport(const TDiarySource &source, int rows, int cols)
{
    if (!kindIn(lpNikki, lpNikkiAMonth) || source.MemoClt.isEmpty())
        return nullptr;
    m_diary = std::make_unique<TFrameLrpMemoList>(m_caches);
    m_diary->SetSource(source);
    m_diary->SetRowCount(qMax(1, rows));
    m_diary->SetColCount(qMax(1, cols));
    TFrameLrpMemoList *report = m_diary.get();
    // adopt gets 1 page as a placeholder; the diary's real count is read after adopt has run
    // PaperChanged and the relayout, and EndPage is widened from the 1 adopt set.
    adopt(&report->LightRep1, 1, [report](int page) { report->PositionPage(page); }, [report] { report->Relayout(); });
    RowsPerPage = report->DaysPerPage();
    SetPageCount(report->ComputePageCount());
    EndPage = PageCount;
    ShowPageCaption(Title, CurrentPage, PageCount);
    return report;
}

void TFormLrpPreView::SavePrintShift()
{
    // Nothing is written without a report, a store, or a section name, which a kind outside the
    // table lacks.
    if (!Report || !m_reg || SaveSection.isEmpty())
        return;
    m_reg->WriteFloatAndUpdate(SaveSection, u"ShiftX"_s, Report->ShiftX);
    m_reg->WriteFloatAndUpdate(SaveSection, u"ShiftY"_s, Report->ShiftY);
    m_reg->WriteIntegerAndUpdate(SaveSection, u"PaperSize"_s, PaperSize);
    m_reg->WriteBoolAndUpdate(SaveSection, u"Portrait"_s, PaperOrientation == nkOrPortrait);
}

void TFormLrpPreView::DrawPreview()
{
    if (!Report || Printing)
        return;
    TFormPrintPreView::DrawPreview();
}

void TFormLrpPreView::DrawPage(QPainter &canvas)
{
    if (!Report || Counting)
        return;
    if (!Printing) {
        // The report lays out the whole sheet itself: draw from the paper's
        // corner, not the printable area's.
        canvas.save();
        canvas.setClipping(false);
        canvas.translate(-ScaledPageLeft, -ScaledPageTop);
        if (m_position)
            m_position(DrawingPage);
        // The width passed is the paper width at the preview scale; for example, PaperWidth 210 at
        // Scale 3.0 gives 630.
        Report->PrintTo(canvas, int(std::lround(PaperWidth * Scale)), DrawingPage, 2);
        canvas.restore();
        return;
    }
    TNkPrinter &printer = NkPrinter();
    const QPoint offset = printer.GetPageOffset();
    const int width = printer.GetPaperExtent().x();
    // Each chosen page is positioned before it is drawn, and NewPage runs only between pages, so
    // no blank sheet follows the last.
    for (int page = StartPage; page <= EndPage; ++page) {
        PrintProgressStep(page);
        DrawingPage = page;
        if (m_position)
            m_position(page);
        canvas.save();
        canvas.translate(-offset);
        Report->PrintTo(canvas, width, page, 1);
        canvas.restore();
        if (page < EndPage)
            printer.NewPage();
    }
}

bool TFormLrpPreView::PrintPages()
{
    if (!Report)
        return false;
    return TFormPrintPreView::PrintPages();
}

void TFormLrpPreView::PaperChanged()
{
    TFormPrintPreView::PaperChanged();
    if (!Report)
        return;
    Report->SetOrientation(PaperOrientation == nkOrPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    if (m_relayout)
        m_relayout();
    // Only the grid and diary reports recount here; the balance sheet and budget keep the count
    // adopt set.
    if (m_auto) {
        RowsPerPage = m_auto->RowsPerPage();
        SetPageCount(m_auto->ComputePageCount());
    } else if (m_diary) {
        RowsPerPage = m_diary->DaysPerPage();
        SetPageCount(m_diary->ComputePageCount());
    }
    // While printing, the pages the user chose stay chosen.
    if (Printing)
        return;
    EndPage = PageCount;
    // For example, on page 5 when the count drops to 3, the preview moves to page 3; qMax keeps
    // the range valid when PageCount is 0.
    CurrentPage = qBound(1, CurrentPage, qMax(1, PageCount));
}

void TFormLrpPreView::OrientationChanged(TNkPaperOrientation newOrientation)
{
    // The new orientation is stored at once so that LoadPageSettings reads it back.
    if (m_reg && !SaveSection.isEmpty())
        m_reg->WriteBoolAndUpdate(SaveSection, u"Portrait"_s, newOrientation == nkOrPortrait);
    LoadPageSettings();
}

void TFormLrpPreView::PageSeteiClick()
{
    if (!Report)
        return;
    TFormPrintShift::Shift shift{Report->ShiftX, Report->ShiftY};
    const auto apply = [this](const TFormPrintShift::Shift &s) {
        Report->ShiftX = s.x;
        Report->ShiftY = s.y;
        Redraw();
    };
    // The dialog gets apply, so the page can be redrawn with each offset; the final offsets are
    // applied once more, then stored.
    RunPrintShift(this, shift, apply);
    apply(shift);
    SavePrintShift();
    ShowPageCaption(Title, CurrentPage, PageCount);
}

void TFormLrpPreView::done(int result)
{
    // The settings are saved whatever the dialog's result.
    SavePrintShift();
    TFormPrintPreView::done(result);
}

void PrintReport(TMyRegistryIniFile *reg, const THimokuCaches &caches, QWidget *owner, int kind,
                 const std::function<bool()> &ready, const std::function<void(TFormLrpPreView &)> &show)
{
    // While a preview is open, ready is not called, so the user sees no message either.
    if (TFormLrpPreView::Open() || (ready && !ready()))
        return;
    // The preview lives on the stack for the length of show.
    TFormLrpPreView preview(reg, caches, owner, kind);
    show(preview);
}

bool HasRowsToPrint(bool hasRows)
{
    if (!hasRows)
        MessageDlg(ReportNothingToPrintText(), MsgDlgType::Warning, mbOK);
    return hasRows;
}

void ExecReportPreview(TFormLrpPreView &preview)
{
    if (!preview.Report) {
        // An empty section name means a kind outside the table; any other kind without a report
        // had nothing to print.
        MessageDlg(TFormLrpPreView::KindName(preview.ReportKind).isEmpty() ? u"この種類の帳票は印刷できません。"_s
                                                                           : ReportNothingToPrintText(),
                   MsgDlgType::Warning, mbOK);
        return;
    }
    preview.exec();
}

void ExecReportPreview(TFormLrpPreView &preview, const TListPrint &list)
{
    // The list is held only when holdStill is set, and released after the modal run returns.
    if (list.holdStill)
        list.holdStill(true);
    ExecReportPreview(preview);
    if (list.holdStill)
        list.holdStill(false);
}
