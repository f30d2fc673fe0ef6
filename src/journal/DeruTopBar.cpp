/*
 * Builds the top bar of a journal page: a 入力方法 label, five input-mode buttons and the two
 * book-wide toggles 特別 and 予約. A mode click saves the page's lines, checks that the book has an
 * account of the class the bill or voucher mode needs, and only then calls ChangeInputMode on the
 * page. A toggle click saves the lines the same way, then writes the new flag into the book's
 * values and its "State" ini section. The 特別 toggle also reloads the category caches, and both end
 * by refreshing the page.
 */
#include "journal/DeruTopBar.h"

#include <QHBoxLayout>
#include <QLabel>

#include "controls/FrameBtn.h"
#include "controls/MySpeedButton.h"
#include "engine/Book.h"
#include "engine/HimokuCache.h"
#include "engine/MyMemIniFile.h"
#include "journal/DeruLook.h"
#include "journal/FrameDeru.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/ui/Dialogs.h"

namespace {

// A listed account of the given class (クレジット 9, 金券 8) exists. The group
// rows (codes 1 to 3) that head the account cache are no accounts.
bool hasAccountClass(const THimokuCaches &caches, int bunrui)
{
    for (const THimokuData &h : caches.KouzaHimokuArray)
        if (h.Bunrui == bunrui && !isGroupRowCode(h.Code))
            return true;
    // Also false when the account cache is empty or holds only group rows.
    return false;
}

} // namespace

// Parented to the page, so the bar object goes away with it.
TDeruTopBar::TDeruTopBar(TFrameDeru &page)
    : QObject(&page)
    , m_page(page)
{
}

void TDeruTopBar::Build(QHBoxLayout *bar)
{
    LbHouhou = new QLabel(QStringLiteral("入力方法"), &m_page);
    bar->addWidget(LbHouhou);
    // All five mode buttons share group index 1, are at least 64 by 26, and report their own mode
    // to modeClicked.
    auto modeButton = [this, bar](const QString &caption, TInputMode mode) {
        auto *b = new TFrameBtn(&m_page);
        b->setText(caption);
        b->setGroupIndex(1);
        b->setMinimumSize(QSize(64, 26));
        connect(b, &QAbstractButton::clicked, this, [this, mode] { modeClicked(mode); });
        bar->addWidget(b);
        return b;
    };
    FrBtnNormal = modeButton(QStringLiteral("集計表"), TInputMode::Table);
    FrBtnReceipt = modeButton(QStringLiteral("レシート"), TInputMode::Receipt);
    FrBtnCredit = modeButton(QStringLiteral("請求書"), TInputMode::Bill);
    FrBtnFree = modeButton(QStringLiteral("フリー"), TInputMode::Free);
    FrBtnPrePayed = modeButton(QStringLiteral("金券購入"), TInputMode::Voucher);
    // Starts hidden; ApplyKind shows it on the transfer page only.
    FrBtnPrePayed->hide();
    // Table mode starts down; ShowMode later puts down the page's real mode.
    FrBtnNormal->SetDown(true);
    SpBtnTokubetu = DeruLook::makeSpeedButton(QStringLiteral("特別"), &m_page);
    // 特別 and 予約 get their own group indexes, 11 and 12, with AllowAllUp, so each one can be up or
    // down on its own.
    SpBtnTokubetu->setGroupIndex(11);
    SpBtnTokubetu->setAllowAllUp(true);
    SpBtnReserve = DeruLook::makeSpeedButton(QStringLiteral("予約"), &m_page);
    SpBtnReserve->setGroupIndex(12);
    SpBtnReserve->setAllowAllUp(true);
    bar->addWidget(SpBtnTokubetu);
    bar->addWidget(SpBtnReserve);
    // The values pointer is taken once here, and both toggle lambdas write their flags through it.
    TProgramValues *values = m_page.pageContext().book.values;
    connect(SpBtnReserve, &QAbstractButton::clicked, this, [this, values] {
        // 予約 does not reload categories, while 特別 does, because LoadHimokuCaches is passed
        // TokubetuShowFlag.
        toggleBookState(SpBtnReserve, values->IncludeReservedFlag, QStringLiteral("IncludeReseved"), false);
    });
    connect(SpBtnTokubetu, &QAbstractButton::clicked, this, [this, values] {
        toggleBookState(SpBtnTokubetu, values->TokubetuShowFlag, QStringLiteral("TokubetuShow"), true);
    });
}

void TDeruTopBar::ApplyKind(TFrameKind kind)
{
    // ApplyKind only sets captions; it never resets them. For example, on the income page 請求書
    // becomes 口座振込, and on the transfer page the voucher button reads 金券.
    FrBtnReceipt->setVisible(kind != TFrameKind::Transfer);
    FrBtnPrePayed->setVisible(kind == TFrameKind::Transfer);
    if (kind == TFrameKind::Transfer)
        FrBtnPrePayed->setText(QStringLiteral("金券"));
    if (kind == TFrameKind::Income)
        FrBtnCredit->setText(QStringLiteral("口座振込"));
}

void TDeruTopBar::ShowMode(TInputMode mode)
{
    FrBtnNormal->SetDown(mode == TInputMode::Table);
    FrBtnReceipt->SetDown(mode == TInputMode::Receipt);
    FrBtnCredit->SetDown(mode == TInputMode::Bill);
    FrBtnFree->SetDown(mode == TInputMode::Free);
    FrBtnPrePayed->SetDown(mode == TInputMode::Voucher);
}

void TDeruTopBar::ShowBookState()
{
    const TProgramValues *values = m_page.pageContext().book.values;
    SpBtnReserve->SetDown(values->IncludeReservedFlag);
    SpBtnTokubetu->SetDown(values->TokubetuShowFlag);
}

void TDeruTopBar::modeClicked(TInputMode mode)
{
    WaitCursor wait;
    // Called on every path that leaves the input mode unchanged.
    auto restore = [this] { m_page.applyModeCaptions(); };
    if (!m_page.SaveJournal()) {
        restore();
        return;
    }
    const THimokuCaches &caches = *m_page.pageContext().book.caches;
    // The income page skips the credit check, since its bill button stands for bank transfer.
    if (mode == TInputMode::Bill && m_page.kind() != TFrameKind::Income && !hasAccountClass(caches, 9)) {
        MessageDlg(QStringLiteral("口座費目の中にクレジットはありません。"), MsgDlgType::Information, mbOK);
        restore();
        return;
    }
    if (mode == TInputMode::Voucher && !hasAccountClass(caches, 8)) {
        MessageDlg(QStringLiteral("口座費目の中に金券はありません。"), MsgDlgType::Information, mbOK);
        restore();
        return;
    }
    m_page.ChangeInputMode(mode);
}

void TDeruTopBar::toggleBookState(TMySpeedButton *button, bool &flag, const QString &key, bool reloadCategories)
{
    // The pending lines are saved first; a refused save puts the toggle back.
    const bool wanted = button->down();
    if (!m_page.SaveJournal()) {
        button->SetDown(flag);
        return;
    }
    WaitCursor wait;
    // The flag changes only after a successful save. If the book has no ini file, the in-memory
    // flag still changes but nothing is written.
    flag = wanted;
    const TBook &book = m_page.pageContext().book;
    if (TMyMemIniFile *bookIni = BookIniOf(book))
        bookIni->WriteBoolAndUpdate(QStringLiteral("State"), key, wanted);
    if (reloadCategories)
        LoadHimokuCaches(*book.caches, book.db(), book.values->TokubetuShowFlag);
    m_page.RefreshPage();
}
