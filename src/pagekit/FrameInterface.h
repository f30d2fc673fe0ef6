#pragma once

#include <QDate>

#include "engine/BookCodes.h"
#include "pagekit/PageNo.h"

// Where a page's frame goes in the window's freeable list when it is left: the
// window frees the frames at the head first when it needs room again.
enum class TReleaseOrder : int {
    Never = 0, // kept for the whole session
    Head = 1,  // freed before the others
    Tail = 2,  // freed last
};

// What the main window asks of every page frame. A frame is created on first
// use and kept; the window calls these in place of knowing the page's class, so
// pages of every room plug in the same way.
class IFrameInterface
{
public:
    virtual ~IFrameInterface() = default;

    // Each time an existing frame is shown again: re-read shared switches, reload.
    virtual void RefreshPage() = 0;
    // Once, right after the frame was created, named, hidden and parented.
    virtual void InitPage() = 0;
    // How the frame enters the freeable list.
    virtual TReleaseOrder ReleaseOrder() = 0;
    // Before the window leaves the page: commit or check pending edits; false keeps it.
    virtual bool LeavePage() = 0;
    virtual TPageNo PageNo() = 0;
};

// A page whose refresh may come before its InitPage (a page made on its
// own, as a test or the benchmark makes one): its first refresh initialises
// it instead. The page's own parts are initPage
// and refreshPage; it counts as initialised before initPage runs, so an
// initPage that ends by refreshing the page gets the refresh, and one that
// throws is not run again by the next refresh.
class IFrameInitOnce : public IFrameInterface
{
public:
    void InitPage() final
    {
        m_initialized = true;
        initPage();
    }
    void RefreshPage() final
    {
        if (m_initialized)
            refreshPage();
        else
            InitPage();
    }

protected:
    virtual void initPage() = 0;
    virtual void refreshPage() = 0;

private:
    bool m_initialized = false;
};

// A page that has something to commit when the program closes (the journal,
// diary and scheduled-entry pages) implements this beside IFrameInterface. The
// window asks only such a page at shut-down; false, or an exception, is a
// refusal and the user is asked whether to close anyway.
class IFrameCloseCommit
{
public:
    virtual ~IFrameCloseCommit() = default;
    // Commit pending edits and let go of the shared data sets; false keeps them.
    virtual bool CommitForClose() = 0;
};

// One journal line as the jump to it names it: the line, the category or
// account the page shows it under, how and where it was entered, and where
// its slip lies (the slip number, and the month code of a bill's or free
// slip's accounting month).
struct TJournalEntryRef
{
    int dataNo = 0;
    int himokuCode = 0;
    // Set by the jump, which looked the line up: the page then leaves out
    // its own "not found" message.
    bool warn = false;
    TInputMode style = TInputMode::Table;
    TFrameKind origin = TFrameKind::None;
    int lookupNo = 0;
    int receiptNo = 0;
    QDate recDate;
};

// A journal page that can show one journal entry (the jump to an entry).
class IJournalEntryTarget
{
public:
    virtual ~IJournalEntryTarget() = default;
    virtual void ShowJournalEntry(const TJournalEntryRef &entry) = 0;
};
