#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>

#include "pagekit/FrameInterface.h"
#include "pagekit/PageContext.h"

class QAbstractButton;
class QLabel;
class TBookOpener;
class TFormCltView;
class TFormDataOperation;
class TFrameBtn;

// The 管理 (management) page: buttons under four headings. The open book: its
// categories and accounts, password, holiday calendar, fiscal closing month,
// consumption tax, the lock of past data, decimals, account management on or
// off, bulk corrections, import and export. Keeping a book elsewhere: backup
// and restore. Using several books: open another, create one, edit the list,
// read the first version's data. Other display settings. The buttons at the
// top log the book in and out.
//
// When no book is open after the start-up, the main window shows this page
// alone in its rescue layout (the rescue label and the close button shown,
// the log-in button hidden). The label says why: in red that the start failed
// (a book that could not be opened, or was lost), or plainly that no book is
// open and which buttons make or choose one (the user ended the first-book
// wizard or the chooser without one).
class TFrameDataKanri : public QWidget, public IFrameInterface, public IFrameCloseCommit
{
    Q_OBJECT
public:
    // books: what opens, closes, backs up and restores books, which this page
    // alone of the pages is handed (the window hands it the session's).
    TFrameDataKanri(const TPageContext &context, TBookOpener &books, QWidget *parent = nullptr);
    ~TFrameDataKanri() override;

    // ---- IFrameInterface ----
    void RefreshPage() override {}
    void InitPage() override;
    TReleaseOrder ReleaseOrder() override { return TReleaseOrder::Head; }
    bool LeavePage() override { return true; }
    TPageNo PageNo() override { return TPageNo::Kanri; }
    // ---- IFrameCloseCommit ----
    // The data operations open over the page take their open cells; a code
    // refused in one keeps the program open (the window asks whether to end
    // it all the same), so it is told while the window is still there.
    bool CommitForClose() override;

    enum class RescueReason { Failure, NoBook };
    // The page made in its rescue layout, for the main window to show alone.
    static TFrameDataKanri *CreateRescueFrame(const TPageContext &context, TBookOpener &books, QWidget *parent);
    // The rescue layout: LbRescure (saying why) and FrBtnClose shown,
    // FrBtnLogIn hidden.
    void SetRescueMode(bool rescue, RescueReason reason = RescueReason::Failure);
    bool RescueMode() const { return m_rescue; }
    // What opens, closes, backs up and restores books, as the page was handed it.
    TBookOpener &BookOpener() const { return m_books; }

    QWidget *PnlButtons = nullptr;
    QLabel *LbRescure = nullptr;
    TFrameBtn *FrBtnLogIn = nullptr;
    TFrameBtn *FrBtnLogOut = nullptr;
    TFrameBtn *FrBtnClose = nullptr;
    TFrameBtn *FrBtnBackUp = nullptr;
    TFrameBtn *FrBtnRestore = nullptr;
    TFrameBtn *FrBtnOtherOpen = nullptr;
    TFrameBtn *FrBtnCreateNew = nullptr;
    TFrameBtn *FrBtnEditDataList = nullptr;
    TFrameBtn *FrBtnOldImport = nullptr;
    TFrameBtn *FrBtnPassword = nullptr;
    TFrameBtn *FrHimoku = nullptr;
    TFrameBtn *FrCalender = nullptr;
    TFrameBtn *FrNendo = nullptr;
    TFrameBtn *FrTaxSet = nullptr;
    TFrameBtn *FrBtnLockDate = nullptr;
    TFrameBtn *FrDecimals = nullptr;
    TFrameBtn *FrKouzaUse = nullptr;
    TFrameBtn *FrBtnOther = nullptr;
    QAbstractButton *SpeedButton1 = nullptr; // the access code's small button
    TFrameBtn *ClrBtnHelp = nullptr;         // "取説"
    TFrameBtn *FrBtnImExport = nullptr;
    TFrameBtn *FrBtnOperation = nullptr; // データを一括修正

    // The buttons' work (the click handlers only forward here).
    void FrBtnLogInClick();
    void FrBtnLogOutClick();
    void FrBtnCloseClick();
    void FrBtnBackUpClick();
    void FrBtnRestoreClick();
    void FrBtnOtherOpenClick();
    void FrBtnEditDataListClick();
    void FrBtnCreateNewClick();
    // Reads a first version's data into a new book and opens it; the book
    // open before comes back when nothing was converted.
    void FrBtnOldImportClick();
    // Sets, changes or removes the book's data password, then logs in again.
    void FrBtnPasswordClick();
    void FrHimokuClick();
    void FrCalenderClick();
    void FrNendoClick();
    void FrTaxSetClick();
    void FrBtnLockDateClick();
    void FrDecimalsClick();
    // Turns account management on or off after asking; the tabs follow.
    void FrKouzaUseClick();
    void FrBtnOtherClick();
    // Asks for the access code and opens the journal state window for "kw".
    void SpeedButton1Click();
    void ClrBtnHelpClick();
    // Exports the journal or imports entries into the open book through the
    // import and export dialog; the main window is hidden meanwhile.
    void FrBtnImExportClick();
    // Warns, then shows the data operations over the main window.
    void FrBtnOperationClick();
    // Enabled states by whether a book is open; run at every idle moment.
    void ApplicationEvents1Idle();

    // The windows the page opened and that are still open: the data
    // operations (one at a time) and the journal state window.
    TFormDataOperation *dataOperation() const;
    TFormCltView *cltView() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // What the window handed the page when it made it.
    TPageContext m_context;
    TBookOpener &m_books;
    void closeNotepad();
    void setOfflineCaption();
    bool m_rescue = false;
    QPointer<TFormDataOperation> m_dataOperation;
    QPointer<TFormCltView> m_cltView;
    // The tax rate 消費税の設定 was left on: it opens there again.
    QDate m_taxRateShown;
};
