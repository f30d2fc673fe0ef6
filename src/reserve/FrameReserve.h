#pragma once

#include <memory>

#include <QFrame>
#include <QString>

#include "pagekit/FrameInterface.h"
#include "pagekit/PageContext.h"
#include "pagekit/PageNo.h"
#include "reserve/ReserveCardState.h"

class QComboBox;
class QTabBar;
class TFrameSelecter;
class TReserveCardClt;
class TReserveCardEditor;
class TReserveLinePanel;
class TShapeBtn;

// The 予約 (scheduled entries) page: the user keeps cards of what is booked
// every month (rent, a subscription, a loan's repayment): codes, one amount
// or twelve monthly amounts, posting day and its holiday rule, and the months
// it runs. The page generates one journal line per month from a card and
// lists them under it, scheduled ("未") until the start-up books them, or
// booked ("済"); they are the book's own lines, and deleting one here deletes
// it from the book.
//
// The card is edited in its own data set (ReserveCardClt) through the card
// editor (TReserveCardEditor) and the embedded selector; the lines are the
// shared journal lines (the book's MeisaiClt) in entry style 4, shown by the
// line panel (TReserveLinePanel). The page keeps the list of cards (the kind
// and a tab per card) and what crosses the panels: loading, saving, cancelling
// and deleting a card, generating its lines. Pending line edits are never
// dropped silently: saving or cancelling a card, and changing card or kind,
// first save them and stay put when the save is refused.
class TFrameReserve : public QFrame, public IFrameInterface, public IFrameCloseCommit
{
    Q_OBJECT
public:
    TFrameReserve(const TPageContext &context, QWidget *parent = nullptr);
    ~TFrameReserve() override;

    // ---- IFrameInterface --------------------------------------------------
    void InitPage() override;
    void RefreshPage() override;
    TReleaseOrder ReleaseOrder() override { return TReleaseOrder::Tail; }
    bool LeavePage() override;
    TPageNo PageNo() override { return TPageNo::Reserve; }
    bool CommitForClose() override { return LeavePage(); }

    // ---- operations -------------------------------------------------------
    // Saves the changed card and the pending lines; false when either was refused.
    bool CommitReservePage();
    // Shows the cards of a kind (1 income, 2 expense, 3 transfer).
    void SelectCardKind(int kind);
    void FillCardTabs(int selectReceiptNo = -1);
    void LoadCard(int receiptNo);
    void NewCard();
    // Saves the card; false when refused (the user was told why).
    bool SaveCard();
    void CancelCard();
    void DeleteCard();
    // "再生成": adds the lines of the months that have none; the count added,
    // -1 when nothing was generated (refused or cancelled).
    int MakeList();
    // 明細を印刷 under the card's name.
    void PrintLines();

    // The card has changes, typed text not yet taken included.
    bool CardChanged() const;
    bool LinesChanged() const;

    // The kind and the number of the card shown, shared with the panels.
    TReserveCardState Shown;

    // ---- components -------------------------------------------------------
    QComboBox *CmbBoxSyusiIdo = nullptr;
    TShapeBtn *SpBtnNew = nullptr;
    TShapeBtn *SpBtnDeleteCard = nullptr;
    TShapeBtn *ShpBtnAll = nullptr;
    TShapeBtn *FrameBtn1 = nullptr;
    QTabBar *CTabCnt = nullptr;
    TReserveCardEditor *CardEditor = nullptr;
    TFrameSelecter *FrSelecter = nullptr;
    TReserveLinePanel *LinePanel = nullptr;

    TReserveCardClt *ReserveCardClt() const { return m_card.get(); }

private:
    void buildControls();
    void applyKindLabels();
    void updateActions();

    TPageContext m_context;
    std::unique_ptr<TReserveCardClt> m_card;
    bool m_tabChanging = false;
    bool m_initialised = false;
};
