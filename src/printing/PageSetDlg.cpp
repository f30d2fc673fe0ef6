/*
 * A page set-up dialog for a print preview: four margins, the heights of an optional title band
 * and footer band, and the paper orientation, with the sheet size and the resulting print size
 * shown in millimetres. SetPreview copies the preview's pixel metrics and stored settings into the
 * edits. UpdateLimits then keeps each box's range consistent with the others whenever a value or
 * band changes. Choosing たて or よこ turns the shared printer at once and rotates the margins with
 * the sheet. OK and 適用 check the remaining print area before handing everything to the preview,
 * and cancelling gives the printer back the orientation the dialog last applied or opened with.
 */
#include "printing/PageSetDlg.h"

#include <cmath>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/FloatSpinEdit.h"
#include "controls/FrameBtn.h"
#include "platform/ui/Dialogs.h"
#include "printing/PrintPreView.h"

using namespace Qt::StringLiterals;

namespace {

// One decimal place, as the edits show values: 209.91 becomes "209.9".
QString mmText(double mm)
{
    return QString::number(mm, 'f', 1);
}

// Edits step by 0.1 mm, the same tenths that UpdateLimits cuts the limits to.
TFloatSpinEdit *newEdit(QWidget *parent, const QString &name)
{
    auto *edit = new TFloatSpinEdit(parent);
    edit->setObjectName(name);
    edit->setIncrement(0.1);
    edit->setMinimumWidth(80);
    return edit;
}

TFrameBtn *newButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new TFrameBtn(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setMinimumSize(QSize(80, 26));
    return button;
}

} // namespace

TPageSetDlg::TPageSetDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(u"ページ設定"_s);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    layout->addLayout(top);

    auto *margins = new QGroupBox(u"余白"_s, this);
    auto *mg = new QGridLayout(margins);
    TopMrg = newEdit(margins, u"TopMrg"_s);
    BottomMrg = newEdit(margins, u"BottomMrg"_s);
    LeftMrg = newEdit(margins, u"LeftMrg"_s);
    RightMrg = newEdit(margins, u"RightMrg"_s);
    mg->addWidget(new QLabel(u"上"_s, margins), 0, 0);
    mg->addWidget(TopMrg, 0, 1);
    mg->addWidget(new QLabel(u"下"_s, margins), 1, 0);
    mg->addWidget(BottomMrg, 1, 1);
    mg->addWidget(new QLabel(u"左"_s, margins), 2, 0);
    mg->addWidget(LeftMrg, 2, 1);
    mg->addWidget(new QLabel(u"右"_s, margins), 3, 0);
    mg->addWidget(RightMrg, 3, 1);
    mg->addWidget(new QLabel(u"単位 : (mm)"_s, margins), 4, 0, 1, 2);
    top->addWidget(margins);

    auto *bands = new QVBoxLayout;
    GrpBoxTitle = new QGroupBox(u"タイトル"_s, this);
    auto *tl = new QHBoxLayout(GrpBoxTitle);
    ChkBoxHeader = new QCheckBox(u" 高さ"_s, GrpBoxTitle);
    ChkBoxHeader->setObjectName(u"ChkBoxHeader"_s);
    HeadHeight = newEdit(GrpBoxTitle, u"HeadHeight"_s);
    tl->addWidget(ChkBoxHeader);
    tl->addWidget(HeadHeight);
    bands->addWidget(GrpBoxTitle);
    GrpBoxFooter = new QGroupBox(u"脚注"_s, this);
    auto *fl = new QHBoxLayout(GrpBoxFooter);
    ChkBoxFooter = new QCheckBox(u" 高さ"_s, GrpBoxFooter);
    ChkBoxFooter->setObjectName(u"ChkBoxFooter"_s);
    FootHeight = newEdit(GrpBoxFooter, u"FootHeight"_s);
    fl->addWidget(ChkBoxFooter);
    fl->addWidget(FootHeight);
    bands->addWidget(GrpBoxFooter);
    auto *orient = new QGroupBox(u"紙の向き"_s, this);
    auto *ol = new QHBoxLayout(orient);
    RdBtnTate = new QRadioButton(u"たて"_s, orient);
    RdBtnTate->setObjectName(u"RdBtnTate"_s);
    RdBtnYoko = new QRadioButton(u"よこ"_s, orient);
    RdBtnYoko->setObjectName(u"RdBtnYoko"_s);
    ol->addWidget(RdBtnTate);
    ol->addWidget(RdBtnYoko);
    bands->addWidget(orient);
    top->addLayout(bands);

    auto *info = new QGroupBox(u"印刷情報"_s, this);
    auto *il = new QGridLayout(info);
    KamiTaka = new QLabel(info);
    KamiHaba = new QLabel(info);
    LbViewHeight = new QLabel(info);
    LbViewWidth = new QLabel(info);
    KamiTaka->setObjectName(u"KamiTaka"_s);
    KamiHaba->setObjectName(u"KamiHaba"_s);
    LbViewHeight->setObjectName(u"LbViewHeight"_s);
    LbViewWidth->setObjectName(u"LbViewWidth"_s);
    il->addWidget(new QLabel(u"紙サイズ"_s, info), 0, 0);
    il->addWidget(new QLabel(u"高さ"_s, info), 0, 1);
    il->addWidget(KamiTaka, 0, 2);
    il->addWidget(new QLabel(u"幅"_s, info), 0, 3);
    il->addWidget(KamiHaba, 0, 4);
    il->addWidget(new QLabel(u"印刷サイズ"_s, info), 1, 0);
    il->addWidget(new QLabel(u"高さ"_s, info), 1, 1);
    il->addWidget(LbViewHeight, 1, 2);
    il->addWidget(new QLabel(u"幅"_s, info), 1, 3);
    il->addWidget(LbViewWidth, 1, 4);
    layout->addWidget(info);

    auto *buttons = new QHBoxLayout;
    OKBtn = newButton(this, u"OKBtn"_s, u"OK"_s);
    CancelBtn = newButton(this, u"CancelBtn"_s, u"ｷｬﾝｾﾙ"_s);
    ButtonDeFault = newButton(this, u"ButtonDeFault"_s, u"デフォルト"_s);
    ButtonTekiyou = newButton(this, u"ButtonTekiyou"_s, u"適用"_s);
    buttons->addStretch();
    for (TFrameBtn *b : {OKBtn, CancelBtn, ButtonDeFault, ButtonTekiyou})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    // Every value change refreshes the print-size labels. Finishing an edit pulls the value into
    // range and recomputes all limits, because each margin's maximum depends on the other margins
    // and on the bands.
    for (TFloatSpinEdit *e : {TopMrg, BottomMrg, LeftMrg, RightMrg, HeadHeight, FootHeight}) {
        connect(e, &TFloatSpinEdit::changeValue, this, [this] { TopMrgChangeValue(); });
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            e->SetValue(clamped(e));
            UpdateLimits();
        });
    }
    // A band's height counts against the margins only while its box is checked, so toggling it
    // changes every limit.
    connect(ChkBoxHeader, &QCheckBox::toggled, this, [this](bool on) {
        HeadHeight->setEnabled(on);
        UpdateLimits();
    });
    connect(ChkBoxFooter, &QCheckBox::toggled, this, [this](bool on) {
        FootHeight->setEnabled(on);
        UpdateLimits();
    });
    // toggled, not clicked: only a real change of the choice turns the margins.
    connect(RdBtnTate, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_filling)
            RdBtnTateClick();
    });
    connect(RdBtnYoko, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_filling)
            RdBtnYokoClick();
    });
    connect(OKBtn, &QAbstractButton::clicked, this, [this] { OKBtnClick(); });
    connect(ButtonTekiyou, &QAbstractButton::clicked, this, [this] { ButtonTekiyouClick(); });
    connect(CancelBtn, &QAbstractButton::clicked, this, [this] { CancelBtnClick(); });
    connect(ButtonDeFault, &QAbstractButton::clicked, this, [this] { ButtonDeFaultClick(); });
}

TPageSetDlg::~TPageSetDlg()
{
    m_preview = nullptr;
}

// With a null preview nothing is filled, and showEvent then closes the dialog through reject.
void TPageSetDlg::SetPreview(TFormPrintPreView *preview)
{
    m_preview = preview;
    if (preview)
        fillFromPreview();
}

// The edit's value passed through its own CheckValue for the limits it holds now. Every later
// calculation reads values this way rather than raw.
double TPageSetDlg::clamped(TFloatSpinEdit *edit)
{
    return edit->CheckValue(edit->GetValue());
}

// Device pixels of the sheet and of its printable area, as the preview holds them; turnMargins
// later replaces them with the printer's values after a turn.
void TPageSetDlg::readMetrics()
{
    m_paperHeight = m_preview->PaperHeight;
    m_paperWidth = m_preview->PaperWidth;
    m_pageHeight = m_preview->PageHeight;
    m_pageWidth = m_preview->PageWidth;
    m_pageTop = m_preview->PageTop;
    m_pageLeft = m_preview->PageLeft;
}

void TPageSetDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // No preview means no metrics, so the dialog closes as soon as it is shown.
    if (!m_preview) {
        reject();
        return;
    }
}

// Called by SetPreview's user before exec(): fills the edits from the
// preview's stored settings.
void TPageSetDlg::fillFromPreview()
{
    // While set, the radio buttons' toggled handlers do nothing, so showing the stored orientation
    // neither turns the printer nor rotates the margins.
    m_filling = true;
    readMetrics();
    double l, t, r, b, h, f;
    m_preview->ReadMargins(l, t, r, b, h, f);
    // No limits yet: the stored values go in as they are, then the limits apply.
    for (TFloatSpinEdit *e : {TopMrg, LeftMrg, RightMrg, BottomMrg, HeadHeight, FootHeight}) {
        e->setMinValue(0);
        e->setMaxValue(0);
    }
    TopMrg->SetValue(t);
    LeftMrg->SetValue(l);
    RightMrg->SetValue(r);
    BottomMrg->SetValue(b);
    HeadHeight->SetValue(h);
    FootHeight->SetValue(f);
    ChkBoxHeader->setChecked(m_preview->HeaderOn);
    ChkBoxFooter->setChecked(m_preview->FooterOn);
    HeadHeight->setEnabled(m_preview->HeaderOn);
    FootHeight->setEnabled(m_preview->FooterOn);
    // Kept for reject; ApplyToPreview moves it to each orientation it applies.
    m_openOrientation = m_preview->PaperOrientation;
    (m_preview->PaperOrientation == nkOrLandScape ? RdBtnYoko : RdBtnTate)->setChecked(true);
    ShowPaperSize();
    UpdateLimits();
    m_filling = false;
}

void TPageSetDlg::ShowPaperSize()
{
    // The printer gives tenths of a millimetre: a height of 2970 is shown as "297.0".
    const QPoint mm = NkPrinter().GetPaperSizeMM();
    KamiTaka->setText(mmText(mm.y() / 10.0));
    KamiHaba->setText(mmText(mm.x() / 10.0));
}

// Lower limits are the printer's unprintable strips, and upper limits are the paper minus
// everything else that must fit. For example, on paper 297 mm high with top 20, bottom 15, title
// 13 on and footer off: topMax 269, bottomMax 264, headMax 262, footMax 249.
void TPageSetDlg::UpdateLimits()
{
    if (!m_preview)
        return;
    // The labels are refreshed first, from the values as typed.
    TopMrgChangeValue();
    const double H = m_preview->PixelsToMmY(m_paperHeight);
    const double W = m_preview->PixelsToMmX(m_paperWidth);
    const double top = clamped(TopMrg), bottom = clamped(BottomMrg);
    double topMax = H - bottom, bottomMax = H - top, headMax = H - top - bottom, footMax = H - top - bottom;
    if (ChkBoxHeader->isChecked()) {
        const double h = clamped(HeadHeight);
        topMax -= h;
        bottomMax -= h;
        footMax -= h;
    }
    if (ChkBoxFooter->isChecked()) {
        const double f = clamped(FootHeight);
        topMax -= f;
        bottomMax -= f;
        headMax -= f;
    }
    // The paper's millimetres come from its pixels (A4 at 72 dpi is 209.91
    // mm high): a value clamped to a limit would show every digit of it, so
    // the limits are cut to the tenths the boxes step by, inward.
    const auto limit = [](TFloatSpinEdit *edit, double least, double most) {
        const double low = TFormPrintPreView::TenthUp(least), high = TFormPrintPreView::TenthDown(most);
        // Equal limits would mean no limit at all to the box.
        const bool cut = low < high;
        edit->setMinValue(cut ? low : least);
        edit->setMaxValue(cut ? high : most);
    };
    limit(TopMrg, m_preview->PixelsToMmY(m_pageTop), topMax);
    // The bottom strip is what lies below the printable area, e.g. 842 − 18 − 806 = 18 px. It is
    // worked out in qint64 before conversion.
    limit(BottomMrg, m_preview->PixelsToMmY(qint64(m_paperHeight) - m_pageTop - m_pageHeight), bottomMax);
    // Horizontally no bands take room, so left and right only limit each other.
    limit(LeftMrg, m_preview->PixelsToMmX(m_pageLeft), W - clamped(RightMrg));
    limit(RightMrg, m_preview->PixelsToMmX(qint64(m_paperWidth) - m_pageLeft - m_pageWidth), W - clamped(LeftMrg));
    // qMax keeps a band's maximum at zero when the margins already fill the paper.
    limit(HeadHeight, 0, qMax(0.0, headMax));
    limit(FootHeight, 0, qMax(0.0, footMax));
}

// Uses GetValue, not clamped values, so the print size follows the typing even past a limit. Width
// 210 with left 15 and right 10 shows "185.0".
void TPageSetDlg::TopMrgChangeValue()
{
    if (!m_preview)
        return;
    const double H = m_preview->PixelsToMmY(m_paperHeight);
    const double W = m_preview->PixelsToMmX(m_paperWidth);
    LbViewHeight->setText(mmText(H - TopMrg->GetValue() - BottomMrg->GetValue()));
    LbViewWidth->setText(mmText(W - LeftMrg->GetValue() - RightMrg->GetValue()));
}

// The printer is turned and applied at once so the sheet, page and offset read next belong to the
// new orientation. The margins then move a quarter turn with the paper. Going to portrait, top 10,
// left 20, right 5, bottom 15 become top 5, right 15, bottom 20, left 10.
void TPageSetDlg::turnMargins(bool toPortrait)
{
    TNkPrinter &printer = NkPrinter();
    printer.SetOrientation(toPortrait ? nkOrPortrait : nkOrLandScape);
    printer.ApplyDevMode();
    const QPoint paper = printer.GetPaperExtent(), page = printer.GetPageExtent(), offset = printer.GetPageOffset();
    m_paperWidth = paper.x();
    m_paperHeight = paper.y();
    m_pageWidth = page.x();
    m_pageHeight = page.y();
    m_pageLeft = offset.x();
    m_pageTop = offset.y();
    // Read while the old page's limits still hold, before they are freed.
    const double t = clamped(TopMrg), l = clamped(LeftMrg), r = clamped(RightMrg), b = clamped(BottomMrg);
    // Free limits while the four values move round, then the new page's limits.
    for (TFloatSpinEdit *e : {TopMrg, LeftMrg, RightMrg, BottomMrg}) {
        e->setMinValue(0);
        e->setMaxValue(0);
    }
    if (toPortrait) {
        TopMrg->SetValue(r);
        RightMrg->SetValue(b);
        BottomMrg->SetValue(l);
        LeftMrg->SetValue(t);
    } else {
        TopMrg->SetValue(l);
        LeftMrg->SetValue(b);
        BottomMrg->SetValue(r);
        RightMrg->SetValue(t);
    }
    // Limits for the turned page first, then each margin is pulled into them, since a margin valid
    // across the long side may not fit the short one.
    UpdateLimits();
    for (TFloatSpinEdit *e : {TopMrg, LeftMrg, RightMrg, BottomMrg})
        e->SetValue(clamped(e));
    TopMrgChangeValue();
    ShowPaperSize();
}

void TPageSetDlg::RdBtnTateClick()
{
    // Turns only when the printer is still the other way, so a toggle that changes nothing on the
    // printer leaves the margins alone.
    if (m_preview && NkPrinter().GetOrientation() == nkOrLandScape)
        turnMargins(true);
}

void TPageSetDlg::RdBtnYokoClick()
{
    if (m_preview && NkPrinter().GetOrientation() == nkOrPortrait)
        turnMargins(false);
}

// Top, right and bottom become the unprintable strips; left becomes 15 mm, the title 13 mm and the
// footer 3 mm, with both bands on.
void TPageSetDlg::ButtonDeFaultClick()
{
    if (!m_preview)
        return;
    TopMrg->SetValue(m_preview->StripMmY(m_pageTop));
    RightMrg->SetValue(m_preview->StripMmX(qint64(m_paperWidth) - m_pageLeft - m_pageWidth));
    BottomMrg->SetValue(m_preview->StripMmY(qint64(m_paperHeight) - m_pageTop - m_pageHeight));
    HeadHeight->SetValue(13);
    FootHeight->SetValue(3);
    LeftMrg->SetValue(15);
    ChkBoxHeader->setChecked(true);
    ChkBoxFooter->setChecked(true);
    UpdateLimits();
}

// Returns the message for the first area found too small, width before height, and puts focus on
// the box to change. An empty string means the size is accepted, or there is no preview.
QString TPageSetDlg::RefusalOfSize()
{
    if (!m_preview)
        return QString();
    const double H = m_preview->PixelsToMmY(m_paperHeight);
    const double W = m_preview->PixelsToMmX(m_paperWidth);
    const double l = clamped(LeftMrg), r = clamped(RightMrg), t = clamped(TopMrg), b = clamped(BottomMrg);
    const double bands = (ChkBoxHeader->isChecked() ? clamped(HeadHeight) : 0)
                         + (ChkBoxFooter->isChecked() ? clamped(FootHeight) : 0);
    // Rounded as the edits show them: a width of 49.99 mm is shown as 50.0.
    const auto shown = [](double mm) { return std::round(mm * 10) / 10; };
    if (shown(W - l - r) < MinPrintWidth) {
        LeftMrg->setFocus();
        return u"余白が大きすぎて、印刷する幅がありません。\n左右の余白を合わせて %1 mm 以下にしてください。"_s.arg(
            mmText(W - MinPrintWidth));
    }
    // The height counts only the bands that are switched on.
    if (shown(H - t - b - bands) < MinPrintHeight) {
        TopMrg->setFocus();
        return u"余白が大きすぎて、印刷する高さがありません。\n上下の余白とタイトル・脚注の高さを合わせて %1 mm 以下にしてください。"_s
            .arg(mmText(H - MinPrintHeight));
    }
    return QString();
}

// The order matters: the settings go in, the paper image is refitted, the boxes are laid out and
// redrawn, and only then are the settings saved under the preview's current paper size.
bool TPageSetDlg::ApplyToPreview()
{
    if (!m_preview)
        return false;
    // Limits first, so the clamped values match the current paper and bands.
    UpdateLimits();
    const QString refusal = RefusalOfSize();
    if (!refusal.isEmpty()) {
        MessageDlg(refusal, MsgDlgType::Error, mbOK);
        return false;
    }
    const bool header = ChkBoxHeader->isChecked(), footer = ChkBoxFooter->isChecked();
    const double l = clamped(LeftMrg), t = clamped(TopMrg), r = clamped(RightMrg), b = clamped(BottomMrg);
    const double h = clamped(HeadHeight), f = clamped(FootHeight);
    const bool portrait = RdBtnTate->isChecked();
    m_preview->ApplyPageSettings(header, footer, l, t, r, b, h, f, portrait);
    m_preview->FitPaperImage();
    m_preview->LayoutPaperBoxes();
    m_preview->Redraw();
    m_preview->SavePageSettings(m_preview->PaperSize, header, l, t, r, b, h, f, footer, portrait);
    // Applied now, so a later cancel keeps this orientation instead of taking it back.
    m_openOrientation = portrait ? nkOrPortrait : nkOrLandScape;
    return true;
}

void TPageSetDlg::OKBtnClick()
{
    // A refused size keeps the dialog open with the values as typed.
    UpdateLimits();
    const QString refusal = RefusalOfSize();
    if (!refusal.isEmpty()) {
        MessageDlg(refusal, MsgDlgType::Error, mbOK);
        return;
    }
    // The dialog is off screen before the preview redraws. The check inside ApplyToPreview repeats
    // the one that just passed, so its result is not needed.
    hide();
    ApplyToPreview();
    accept();
}

void TPageSetDlg::ButtonTekiyouClick()
{
    // Keeps the dialog open; a refused size only shows its message.
    ApplyToPreview();
}

void TPageSetDlg::CancelBtnClick()
{
    reject();
}

void TPageSetDlg::reject()
{
    // An orientation given to the printer with たて or よこ is taken back, so
    // the next print does not come out in the orientation that was cancelled.
    if (m_preview) {
        const auto open = TNkPaperOrientation(m_openOrientation);
        if (NkPrinter().GetOrientation() != open) {
            NkPrinter().SetOrientation(open);
            NkPrinter().ApplyDevMode();
        }
        // The preview is told the orientation even when the printer needed no change.
        m_preview->SetPaperOrientation(open);
    }
    QDialog::reject();
}
