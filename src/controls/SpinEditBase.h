#pragma once

#include <QLineEdit>
#include <QPointer>

class TTimerSpeedButton;

// The vertical pair of repeating step buttons inside a spin edit. The two buttons
// overlap by one pixel so that they share their middle line.
class TSpinButton : public QWidget
{
    Q_OBJECT
public:
    explicit TSpinButton(QWidget *parent = nullptr);

    TTimerSpeedButton *upButton() const { return m_upButton; }
    TTimerSpeedButton *downButton() const { return m_downButton; }
    QWidget *focusControl() const { return m_focusControl; }
    void setFocusControl(QWidget *value) { m_focusControl = value; }

    // Up (0, 0, W, H div 2), down (0, up height - 1, W, H - up height + 1).
    static void calcGeometry(QSize size, QRect *up, QRect *down);

signals:
    void upClick();
    void downClick();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buttonPressed();

    TTimerSpeedButton *m_upButton;
    TTimerSpeedButton *m_downButton;
    QPointer<QWidget> m_focusControl;
};

// What the whole-number and the real-number spin edits share: a line edit
// with a spin button inside its right edge that steps the value, the arrow
// keys that step it too, the editor that can be switched off so the box only
// shows its value, and the end of a typing (Enter, the box left), when a
// text that is no number gives way to the number held before the typing
// began, with a word. What a value is, how a step and a range change it and
// what a taken text becomes are each box's own.
class TSpinEditBase : public QLineEdit
{
    Q_OBJECT
public:
    bool editorEnabled() const { return m_editorEnabled; }
    void setEditorEnabled(bool value) { m_editorEnabled = value; }

    // With the editor off the box takes no typing at all; otherwise every
    // key goes in, and a text that is no number is refused when it is taken.
    virtual bool IsValidChar(QChar c) const;
    // One increment up or down; a beep on a read-only box.
    virtual void UpClick();
    virtual void DownClick();

    TSpinButton *button() const { return m_button; }

protected:
    explicit TSpinEditBase(QWidget *parent);

    // The value moved by one increment, up (+1) or down (-1).
    virtual void stepBy(int direction) = 0;
    // The typing ended, by Enter or by leaving the box: the text taken or
    // refused.
    virtual void takeTyped(bool byEnter) = 0;
    // A key IsValidChar turned down, after it was dropped.
    virtual void keyRefused() {}

    // The text of the number the box held before the typing began, shown
    // again when a typed text is refused.
    const QString &held() const { return m_held; }
    void holdShown() { m_held = text(); }
    // A warning, unless one of this box is being shown: a box left while its
    // message is up must not stack a second one on it.
    void tellOnce(const QString &message);

    // The spin button at the right edge, the text kept clear of it.
    virtual void placeButton();

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TSpinButton *m_button;
    bool m_editorEnabled = true;
    bool m_telling = false;
    QString m_held = QStringLiteral("0");
};
