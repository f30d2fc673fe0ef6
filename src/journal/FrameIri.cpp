/*
 * The income page reuses the shared journal page and changes only its kind, its table colours, its
 * help contexts and the detail grid's columns. The columns come from BuildSharedColumns for the
 * modes it handles; this file builds the Bill mode's columns itself.
 */
#include "journal/FrameIri.h"

#include "controls/CurrencyGrid.h"
#include "controls/CurrencyGridModel.h"
#include "controls/FrameBtn.h"
#include "engine/Vocabulary.h"
#include "journal/MeisaiGrid.h"
#include "journal/DeruTopBar.h"

TFrameIri::TFrameIri(const TPageContext &context, QWidget *parent)
    : TFrameDeru(context, parent)
{
    setObjectName(QStringLiteral("FrameIri"));
    FrameKind = TFrameKind::Income;
    PeriodCode = 1;
    // The income colours: blue headers and rows, where the expense page is red.
    const TPagePalette &colours = pageContext().look.palette;
    if (colours.incomeHeader.isValid())
        Hyou->model()->setFixedColor(colours.incomeHeader);
    if (colours.incomeOddRow.isValid())
        Hyou->model()->setRowOddColor(colours.incomeOddRow);
}

TFrameIri::~TFrameIri() = default;

void TFrameIri::SetHelpContexts()
{
    TFrameDeru::SetHelpContexts();
    // The page, its table and its grid share one help context, the input-mode buttons share
    // another, and the credit button gets a third.
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(Hyou), static_cast<QWidget *>(MyDbGridMeisai)})
        w->setProperty("helpContext", 10054);
    for (QWidget *w : {TopBar->FrBtnNormal, TopBar->FrBtnReceipt, TopBar->FrBtnFree})
        w->setProperty("helpContext", 10057);
    TopBar->FrBtnCredit->setProperty("helpContext", 10056);
}

void TFrameIri::BuildColumnList(TInputMode mode)
{
    AmountStyle = 1;
    ColumnList.clear();
    // No tax-treatment column on this page: income carries no consumption tax.
    const TToolBtnRec account{Options.UseSyusiHimoku ? TSelectorKind::NonIncome : TSelectorKind::Account,
                              QStringLiteral("振込先"), QStringLiteral("KARICODE"), QStringLiteral("KARICODE")};
    // The debit-side selector offers non-income categories when UseSyusiHimoku is on, and accounts
    // otherwise; when BuildSharedColumns handles the mode it returns true and the list is already
    // complete.
    if (BuildSharedColumns(mode, {QStringLiteral("KASICODE"), account, false}))
        return;
    auto add = [this](TSelectorKind kind, const QString &caption, const QString &view, const QString &edit,
                      bool slip = false) {
        ColumnList << TToolBtnRec{kind, caption, view, edit, slip};
    };
    // Only Bill is built here; any other mode that BuildSharedColumns did not take leaves
    // ColumnList empty.
    switch (mode) {
    case TInputMode::Bill:
        add(TSelectorKind::SlipList, QStringLiteral("伝票"), QString(), QString());
        // Only this column passes true for the slip flag, and it has no edit field.
        add(TSelectorKind::Account, QStringLiteral("口座名"), QStringLiteral("CreditCode"), QString(), true);
        add(TSelectorKind::SlipLineDate, QStringLiteral("日付"), QStringLiteral("RECDATE"), QStringLiteral("RECDATE"));
        add(TSelectorKind::Category, QStringLiteral("費目"), QStringLiteral("KASICODE"), QStringLiteral("KASICODE"));
        add(TSelectorKind::Item, QStringLiteral("品名"), QStringLiteral("HinmeiName"), QStringLiteral("HINMEICODE"));
        add(TSelectorKind::None, QStringLiteral("金額"), QStringLiteral("KINGAKU"), QStringLiteral("KINGAKU"));
        add(TSelectorKind::Shop, QStringLiteral("店名"), QStringLiteral("ShopName"), QStringLiteral("SHOPCODE"));
        add(TSelectorKind::Person, QStringLiteral("使用者"), QStringLiteral("PersonName"),
            QStringLiteral("PERSONCODE"));
        // The reserved column appears only when the book counts reserved lines.
        if (pageContext().book.values->IncludeReservedFlag)
            add(TSelectorKind::Reserved, QStringLiteral("予約"), QStringLiteral("RESERVED"),
                QStringLiteral("RESERVED"));
        break;
    default:
        break;
    }
}
