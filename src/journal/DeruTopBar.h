#pragma once

#include <QObject>

#include "engine/BookCodes.h"

class QHBoxLayout;
class QLabel;
class QString;
class TFrameBtn;
class TFrameDeru;
class TMySpeedButton;

// The buttons of a journal page's top bar: 入力方法 with one button per input
// mode (the shown mode's down), and the book's two view switches, 特別 (the
// special categories listed) and 予約 (scheduled lines counted). A click saves
// the page's lines first; a refused save leaves the buttons as they were.
class TDeruTopBar : public QObject
{
    Q_OBJECT
public:
    explicit TDeruTopBar(TFrameDeru &page);

    // The buttons, added to the page's top bar.
    void Build(QHBoxLayout *bar);
    // The captions and buttons of the page's kind: income comes in by bank
    // transfer where expenses come by card bill, and only the transfer page
    // buys vouchers and has no receipts.
    void ApplyKind(TFrameKind kind);
    // The button of the shown input mode down, the others up.
    void ShowMode(TInputMode mode);
    // The two switches as the book has them.
    void ShowBookState();

    QLabel *LbHouhou = nullptr;
    TFrameBtn *FrBtnNormal = nullptr;
    TFrameBtn *FrBtnReceipt = nullptr;
    TFrameBtn *FrBtnCredit = nullptr;
    TFrameBtn *FrBtnFree = nullptr;
    TFrameBtn *FrBtnPrePayed = nullptr;
    TMySpeedButton *SpBtnTokubetu = nullptr;
    TMySpeedButton *SpBtnReserve = nullptr;

private:
    // Another input mode, once the lines are saved; the bill and voucher modes
    // need an account of their class.
    void modeClicked(TInputMode mode);
    // A book-wide switch behind a toggle ("State" section of the book).
    void toggleBookState(TMySpeedButton *button, bool &flag, const QString &key, bool reloadCategories);

    TFrameDeru &m_page;
};
