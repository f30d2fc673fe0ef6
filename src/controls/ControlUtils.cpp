/*
 * Small helpers for the page forms, with no state shared between them. They move focus only after
 * checking the control, select combo items by item data, and rebuild year and month lists around
 * today's date. They also read a help context from a widget property up the parent chain, paint
 * owner-drawn menu items, and read a plain-text editor block by block. The year and month combos
 * are filled, then selected only when they are exact QComboBox objects, then handed to
 * TNumberListKeys.
 */
#include "controls/ControlUtils.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QDate>
#include <QWidget>

#include "controls/NumberListKeys.h"

namespace {
// Enabled, visible (which needs every ancestor shown) and not refusing focus; a null control is
// refused here.
bool canFocus(QWidget *control)
{
    return control && control->isEnabled() && control->isVisible() && control->focusPolicy() != Qt::NoFocus;
}

// Classes made from QComboBox keep their own selection rules.
bool isPlainCombo(const QComboBox *combo)
{
    // An exact meta-object match: a subclass with its own Q_OBJECT is not plain, while one
    // declared without Q_OBJECT shares QComboBox's meta-object and counts as plain.
    return combo->metaObject() == &QComboBox::staticMetaObject;
}
} // namespace

bool TrySetFocus(QWidget *control)
{
    if (!control)
        return false;
    if (canFocus(control))
        control->setFocus(Qt::OtherFocusReason);
    // Read back rather than assumed: a control that cannot take focus now but already held it
    // still gives true.
    return control->hasFocus();
}

bool SetFocusIfCan(QWidget *control)
{
    if (!canFocus(control))
        return false;
    control->setFocus(Qt::OtherFocusReason);
    return true;
}

void SelectComboNumber(QComboBox *combo, int number)
{
    if (!combo)
        return;
    const int index = combo->findData(number);
    if (index >= 0) {
        combo->setCurrentIndex(index);
        return;
    }
    // Index -1 leaves no item selected, so a number missing from the list never leaves a
    // neighbouring item showing.
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->setEditText(QString::number(number));
}

void SelectComboObject(QComboBox *combo, int value)
{
    if (!combo)
        return;
    const int index = combo->findData(value);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

void SelectComboObjectText(QComboBox *combo, int value, const QString &text)
{
    SelectComboObject(combo, value);
    // When the value is absent the earlier selection stays, and only its shown text may be
    // overwritten.
    if (combo && combo->currentText() != text && combo->isEditable())
        combo->setEditText(text);
}

void FillYearCombo(QComboBox *combo, int before, int after, int year)
{
    if (!combo)
        return;
    const int thisYear = QDate::currentDate().year();
    combo->clear();
    // before 2 and after 1 in year Y give Y-2, Y-1, Y, Y+1; a negative span leaves the list empty.
    for (int y = thisYear - before; y <= thisYear + after; ++y)
        combo->addItem(QString::number(y), y);
    if (isPlainCombo(combo))
        SelectComboNumber(combo, year == 0 ? thisYear : year);
    TNumberListKeys::Install(combo, QStringLiteral("年"));
}

void FillMonthCombo(QComboBox *combo, int simeTuki, int month)
{
    if (!combo)
        return;
    combo->clear();
    // A closing month of 3 starts at 4 (3 % 12 + 1), 12 wraps to 1, and anything outside 1..12
    // starts at 1.
    const int start = (simeTuki >= 1 && simeTuki <= 12) ? simeTuki % 12 + 1 : 1;
    for (int i = 0; i < 12; ++i) {
        // With start 4, i 8 gives (3 + 8) % 12 + 1 = 12 and i 9 gives 1, so the list runs 4..12
        // and then 1..3.
        const int m = (start - 1 + i) % 12 + 1;
        combo->addItem(QString::number(m), m);
    }
    if (isPlainCombo(combo))
        SelectComboObject(combo, month == 0 ? QDate::currentDate().month() : month);
    TNumberListKeys::Install(combo, QStringLiteral("月"));
}

void SetControlHelpContext(QWidget *control, int context)
{
    if (control)
        control->setProperty("helpContext", context);
}

int HelpContextAt(const QWidget *control)
{
    if (!control)
        return -1;
    for (const QWidget *w = control; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        // A missing property reads as 0, so it and any non-positive value are passed over on the
        // way up.
        const int context = w->property("helpContext").toInt();
        if (context > 0)
            return context;
    }
    return 0;
}

void MeasureMenuItem(const QAction *item, int &height, double factor)
{
    if (item && item->isSeparator())
        height = 3;
    else
        height = int(height * factor);
}

void DrawMenuItem(QPainter &painter, const QAction *item, const QRect &rect, bool selected,
                  const QColor &selectedColor, const QColor &normalColor, int iconSize)
{
    if (!item)
        return;
    const QPalette palette = QGuiApplication::palette();
    const QColor highlight = palette.color(QPalette::Light);
    const QColor shadow = palette.color(QPalette::Dark);
    const bool enabled = item->isEnabled();
    // save and restore pair on both the separator return and the normal end, so the caller's pen
    // and brush come back unchanged.
    painter.save();
    painter.fillRect(rect, selected && enabled ? selectedColor : normalColor);
    if (item->isSeparator()) {
        // A 2-pixel etched band across the middle.
        const int y = rect.top() + rect.height() / 2 - 1;
        // A 20-pixel rect at top 10 gives y 19: the dark line at 19 and the light one at 20.
        painter.setPen(shadow);
        painter.drawLine(rect.left(), y, rect.right(), y);
        painter.setPen(highlight);
        painter.drawLine(rect.left(), y + 1, rect.right(), y + 1);
        painter.restore();
        return;
    }
    if (selected && enabled) {
        painter.setPen(highlight);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        painter.setPen(shadow);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
    }
    int textLeft = rect.left() + 5;
    if (!item->icon().isNull()) {
        const QPixmap pixmap = item->icon().pixmap(iconSize, enabled ? QIcon::Normal : QIcon::Disabled);
        painter.drawPixmap(rect.left() + 1, rect.top() + (rect.height() - iconSize) / 2, pixmap);
        // With the default icon size 16 the caption starts 25 pixels in: 1 margin, 16 icon, 8 gap.
        textLeft = rect.left() + 1 + iconSize + 8;
    }
    QString caption = item->text();
    caption.remove(QLatin1Char('&'));
    const QRect textRect(textLeft, rect.top(), rect.right() - textLeft, rect.height());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (enabled) {
        painter.setPen(selected ? QColor(Qt::blue) : QColor(Qt::black));
        painter.drawText(textRect, flags, caption);
    } else {
        // The light copy goes one pixel down and right first, then the dark copy on top, giving
        // the embossed look.
        painter.setPen(highlight);
        painter.drawText(textRect.translated(1, 1), flags, caption);
        painter.setPen(shadow);
        painter.drawText(textRect, flags, caption);
    }
    painter.restore();
}

QString TypedText(const QPlainTextEdit *editor)
{
    QString text;
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
        // The newline goes between blocks only, so no trailing newline is added, and an empty
        // document yields an empty string.
        if (block != editor->document()->begin())
            text += QLatin1Char('\n');
        text += block.text();
    }
    return text;
}
