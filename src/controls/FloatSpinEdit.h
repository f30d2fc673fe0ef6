#pragma once

#include "controls/SpinEditBase.h"

class QMenu;

// An edit box for a real number (page margins and print shifts) with a built-in
// spin button. MinValue equal to MaxValue means no range. Full-width digits
// are read as digits; any other key goes in as typed, and a text that is no
// number is refused with a message when it is taken (Enter, the box left).
class TFloatSpinEdit : public TSpinEditBase
{
    Q_OBJECT
public:
    explicit TFloatSpinEdit(QWidget *parent = nullptr);

    // The text as a number; MinValue when it is no number.
    double GetValue() const;
    // Clamps, writes the value as text (15 significant digits, no trailing zeros)
    // and fires changeValue, also when nothing changed.
    void SetValue(double value);
    double minValue() const { return m_minValue; }
    void setMinValue(double value) { m_minValue = value; }
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value) { m_maxValue = value; }
    double increment() const { return m_increment; }
    void setIncrement(double value) { m_increment = value; }
    bool autoSelect() const { return m_autoSelect; }
    void setAutoSelect(bool value) { m_autoSelect = value; }

    double CheckValue(double value) const;

    static QString format(double value);

    // The line edit's context menu with Cut and Paste switched off while the
    // editor is disabled (the read-only box switches them off by itself).
    QMenu *createContextMenu();

signals:
    // The value was set (OnChangeValue); textChanged is the plain text change.
    void changeValue();

protected:
    void stepBy(int direction) override;
    // A number past the limits and a text that is no number are refused with
    // a word naming the box and what was typed, and the number held before
    // is shown again; an empty box is set to the least value; Enter on a
    // number within them fires changeValue all the same.
    void takeTyped(bool byEnter) override;
    // The least height the box's font needs, then the button.
    void placeButton() override;

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool textIsNumber(double *value) const;
    // Whether pasted, cut or dropped text may change the box.
    bool takesPaste() const { return editorEnabled() && !isReadOnly(); }

    double m_minValue = 0;
    double m_maxValue = 0;
    double m_increment = 1.0;
    bool m_autoSelect = true;
};
