/*
 * Builds a dialog that holds Qt's font dialog as a plain widget, a combo of named colours with
 * swatches and a sample label. Both the font dialog's change signal and the combo's change signal
 * run showSample, as does the constructor, so the sample always shows the font and colour being
 * chosen. selectedFont and selectedColour read the widgets directly, so they are meant to be
 * called while the dialog still exists, typically after it is accepted.
 */
#include "books/FontColourDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A 16×12 icon filled with the colour and outlined in grey; drawRect(0, 0, 15, 11) with the
// default one-pixel pen traces exactly the outermost pixels.
QIcon swatch(const QColor &colour)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    QPainter p(&pixmap);
    p.setPen(Qt::gray);
    p.drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}

} // namespace

const QList<QPair<QString, QColor>> &TFontColourDialog::colours()
{
    // Built once on the first call; every caller shares this list by reference.
    static const QList<QPair<QString, QColor>> list = {
        {u"黒"_s, QColor(0, 0, 0)},         {u"栗色"_s, QColor(128, 0, 0)},     {u"緑"_s, QColor(0, 128, 0)},
        {u"オリーブ"_s, QColor(128, 128, 0)}, {u"紺"_s, QColor(0, 0, 128)},     {u"紫"_s, QColor(128, 0, 128)},
        {u"青緑"_s, QColor(0, 128, 128)},     {u"灰色"_s, QColor(128, 128, 128)}, {u"銀色"_s, QColor(192, 192, 192)},
        {u"赤"_s, QColor(255, 0, 0)},         {u"黄緑"_s, QColor(0, 255, 0)},     {u"黄"_s, QColor(255, 255, 0)},
        {u"青"_s, QColor(0, 0, 255)},         {u"赤紫"_s, QColor(255, 0, 255)},   {u"水色"_s, QColor(0, 255, 255)},
        {u"白"_s, QColor(255, 255, 255)},
    };
    return list;
}

TFontColourDialog::TFontColourDialog(const QFont &font, const QColor &colour, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"FontColourDialog"_s);
    setWindowTitle(u"フォントの変更"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *v = new QVBoxLayout(this);

    // The font dialog as a part of this one: no buttons and no frame of its own.
    FontDialog = new QFontDialog(font, this);
    FontDialog->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    FontDialog->setWindowFlags(Qt::Widget);
    FontDialog->setCurrentFont(font);
    v->addWidget(FontDialog, 1);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(u"色"_s, this));
    CmbColour = new QComboBox(this);
    for (const auto &[name, c] : colours())
        CmbColour->addItem(swatch(c), name, c);
    // A colour stored earlier that is none of the sixteen stays offered.
    int current = -1;
    // Exact QColor equality; with no break, the last matching item wins.
    for (int i = 0; i < CmbColour->count(); ++i)
        if (CmbColour->itemData(i).value<QColor>() == colour)
            current = i;
    // An invalid colour adds no item, so current stays -1 and qMax selects index 0, the first
    // listed colour.
    if (current < 0 && colour.isValid()) {
        // The extra item is named by its "#rrggbb" text, since it has no name of its own.
        CmbColour->addItem(swatch(colour), colour.name(), colour);
        current = CmbColour->count() - 1;
    }
    CmbColour->setCurrentIndex(qMax(0, current));
    row->addWidget(CmbColour);
    LbSample = new QLabel(u"サンプル　Aaあア亜"_s, this);
    LbSample->setMinimumHeight(40);
    row->addWidget(LbSample, 1);
    v->addLayout(row);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"OK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"キャンセル"_s);
    v->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FontDialog, &QFontDialog::currentFontChanged, this, &TFontColourDialog::showSample);
    connect(CmbColour, &QComboBox::currentIndexChanged, this, &TFontColourDialog::showSample);
    // Needed once here, because neither signal fires for the initial font and colour.
    showSample();
}

QFont TFontColourDialog::selectedFont() const
{
    return FontDialog->currentFont();
}

QColor TFontColourDialog::selectedColour() const
{
    // The QColor stored as item data when the combo was filled.
    return CmbColour->currentData().value<QColor>();
}

void TFontColourDialog::showSample()
{
    LbSample->setFont(selectedFont());
    QPalette palette = LbSample->palette();
    palette.setColor(QPalette::WindowText, selectedColour());
    LbSample->setPalette(palette);
}
