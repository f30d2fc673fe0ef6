#pragma once

#include <functional>
#include <memory>

#include "printing/PrintPreView.h"

class QTableView;
class TLightRep;
class TFrameAutoLightRep;
class TFrameLrpSisanGaiyo;
class TFrameLrpYosan;
class TFrameLrpMemoList;
struct TBalanceSheetSource;
struct TBudgetSource;
struct TDiarySource;
struct TListPrint;
struct THimokuCaches;

// The report kinds: each page asks for its report by one of these; the kind's
// name is also the settings section that keeps its paper, orientation and
// print offset.
enum TReportKind {
    lpDeruMeisei = 0, lpNikki, lpNikkiAWeek, lpNikkiADay, lpNikkiAMonth, lpTutyo, lpNenSyukei,
    lpTyuSyutuIri, lpTyuSyutuDeru, lpTyuSyutuKouza, lpReserve, lpYosan, lpSisanGaiyo,
    lpOpeMain, lpOpeMast, lpOpeSQL
};

// The preview of a report page made by the report engine: the report's pages
// with page navigation, printed through the program's printer object. Report
// pages keep their own layout, so 印刷調整 moves the whole print by an offset
// instead of setting margins. A builder makes the report; a kind outside the
// table, or a report with nothing to print, leaves the preview without one.
// The preview keeps the user's store (`reg`, for the kind's settings) and the
// caches (for the holidays of the dates) it is handed for its life.
class TFormLrpPreView : public TFormPrintPreView
{
    Q_OBJECT
public:
    // The settings section of a kind; empty for a kind outside the table.
    static QString KindName(int kind);
    // The window caption and print job name of a kind.
    static QString KindTitle(int kind);

    TFormLrpPreView(TMyRegistryIniFile *reg, const THimokuCaches &caches, QWidget *owner, int kind);
    ~TFormLrpPreView() override;

    // The report preview made and not yet gone, if any.
    static TFormLrpPreView *Open();

    const int ReportKind;
    TLightRep *Report = nullptr;
    int RowsPerPage = 0;
    TFrameAutoLightRep *AutoReport() const { return m_auto.get(); }
    TFrameLrpMemoList *DiaryReport() const { return m_diary.get(); }

    // Builders: each makes the kind's report and returns it, or nullptr (no
    // report) when the kind does not fit or there is nothing to print.
    TFrameAutoLightRep *BuildGridReport(const TListPrint &list, int balanceField = -1, int carryLabelField = -1);
    // The list the view shows now (ListPrintOf).
    TFrameAutoLightRep *BuildGridReport(QTableView *grid, int balanceField = -1, int carryLabelField = -1);
    TFrameLrpSisanGaiyo *BuildSisanGaiyoReport(const TBalanceSheetSource &source);
    TFrameLrpYosan *BuildYosanReport(const TBudgetSource &source);
    TFrameLrpMemoList *BuildNikkiReport(const TDiarySource &source, int rows, int cols);

    // Stores the kind's offsets, paper and orientation.
    void SavePrintShift();

    void DrawPreview() override;
    void DrawPage(QPainter &canvas) override;
    bool PrintPages() override;
    void PaperChanged() override;
    void OrientationChanged(TNkPaperOrientation newOrientation) override;
    void PageSeteiClick() override;
    void done(int result) override;

private:
    bool kindIn(int first, int last) const { return ReportKind >= first && ReportKind <= last; }
    void adopt(TLightRep *report, int pageCount, std::function<void(int)> position, std::function<void()> relayout);
    const THimokuCaches &m_caches;
    std::unique_ptr<TFrameAutoLightRep> m_auto;
    std::unique_ptr<TFrameLrpSisanGaiyo> m_sisan;
    std::unique_ptr<TFrameLrpYosan> m_yosan;
    std::unique_ptr<TFrameLrpMemoList> m_diary;
    std::function<void(int)> m_position;
    std::function<void()> m_relayout;
};

// The one road of a report print. Reports are printed one at a time: while a
// report preview is open nothing happens, not even the check of what there is
// to print. Otherwise ready (when set) says whether there is anything to print
// and tells the user why not; then the preview of kind is made over owner and
// handed to show, which builds the report and shows it (ExecReportPreview).
void PrintReport(TMyRegistryIniFile *reg, const THimokuCaches &caches, QWidget *owner, int kind,
                 const std::function<bool()> &ready, const std::function<void(TFormLrpPreView &)> &show);

// For a print's ready: whether there are rows to print; when there are none
// the user is told so.
bool HasRowsToPrint(bool hasRows);

// Shows a built report preview modally; without a report the user is told
// there is nothing to print (or that the kind cannot be printed) instead.
void ExecReportPreview(TFormLrpPreView &preview);
// The same with the list it prints held still while it is open.
void ExecReportPreview(TFormLrpPreView &preview, const TListPrint &list);
