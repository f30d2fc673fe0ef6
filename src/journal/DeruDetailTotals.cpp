/*
 * Builds the row of total labels under the detail grid and keeps its captions, sums and visibility
 * in step with what the page shows. Build creates every label once, so it must run before any Show
 * call, since the label pointers start null. ShowForMode sets which labels the input mode shows,
 * and ShowSelectionSum and ShowLinesSum rewrite the sum label and its caption. BbLbKasigou is
 * created hidden and no method here shows it.
 */
#include "journal/DeruDetailTotals.h"

#include <QHBoxLayout>
#include <QLabel>

#include "engine/Utils.h"
#include "platform/db/Currency.h"

TDeruDetailTotals::TDeruDetailTotals(QWidget *panel, QObject *parent)
    : QObject(parent)
    , m_panel(panel)
{
}

QHBoxLayout *TDeruDetailTotals::Build()
{
    auto *totals = new QHBoxLayout;
    // Every sum label starts at "0", right-aligned in a sunken panel so that figures line up; the
    // minimum width keeps a short number from shrinking it.
    auto sumLabel = [this](const QString &name, int minimumWidth) {
        auto *label = new QLabel(QStringLiteral("0"), m_panel);
        label->setObjectName(name);
        label->setMinimumWidth(minimumWidth);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        return label;
    };
    LbMeisaiGoukei = new QLabel(QStringLiteral("明細の合計"), m_panel);
    BbLbKarigou = sumLabel(QStringLiteral("BbLbKarigou"), 90);
    BbLbKasigou = new QLabel(QStringLiteral("0"), m_panel);
    // Created hidden, and no method in this file shows it again.
    BbLbKasigou->hide();
    LbZeiGoukei = new QLabel(QStringLiteral("（税合計）"), m_panel);
    BbLbZeiKarigou = sumLabel(QStringLiteral("BbLbZeiKarigou"), 70);
    // The tax pair starts hidden; only ShowForMode or ShowLinesSum with taxTotal set shows it.
    LbZeiGoukei->hide();
    BbLbZeiKarigou->hide();
    totals->addWidget(LbMeisaiGoukei);
    // The gap after the caption is a sixth of the caption's own width.
    totals->addSpacing(LbMeisaiGoukei->sizeHint().width() / 6);
    totals->addWidget(BbLbKarigou);
    totals->addWidget(BbLbKasigou);
    totals->addWidget(LbZeiGoukei);
    totals->addWidget(BbLbZeiKarigou);
    totals->addStretch(1);
    return totals;
}

void TDeruDetailTotals::ShowForMode(bool table, bool taxTotal)
{
    // The caption is reset because ShowSelectionSum may have left it reading "選択の合計".
    LbMeisaiGoukei->setText(QStringLiteral("明細の合計"));
    LbMeisaiGoukei->setVisible(table);
    BbLbKarigou->setVisible(table);
    LbZeiGoukei->setVisible(table && taxTotal);
    BbLbZeiKarigou->setVisible(table && taxTotal);
}

void TDeruDetailTotals::ShowSelectionSum(Currency sum)
{
    BbLbKarigou->setText(KingakuToStr(sum));
    LbMeisaiGoukei->setText(QStringLiteral("選択の合計"));
    // Selected lines have no tax total, so the pair hides until the next ShowLinesSum with
    // taxTotal.
    LbZeiGoukei->hide();
    BbLbZeiKarigou->hide();
}

void TDeruDetailTotals::ShowLinesSum(Currency sum, Currency tax, bool taxTotal)
{
    BbLbKarigou->setText(KingakuToStr(sum));
    LbMeisaiGoukei->setText(QStringLiteral("明細の合計"));
    // Without taxTotal the tax pair is neither updated nor hidden; it keeps whatever state it had.
    if (taxTotal) {
        BbLbZeiKarigou->setText(KingakuToStr(tax));
        LbZeiGoukei->show();
        BbLbZeiKarigou->show();
    }
}
