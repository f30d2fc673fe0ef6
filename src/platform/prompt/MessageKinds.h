#pragma once

// What a message says it is, the buttons it offers and what it ended with:
// the words shared by whoever shows a message (Messages.h) and whoever only
// asks for one to be shown (the engine, through the windows it is handed).

enum class MsgDlgType { Warning, Error, Information, Confirmation };

// Buttons of a message dialog; combine with |.
enum MsgDlgBtn : unsigned {
    mbYes = 0x01,      // はい
    mbNo = 0x02,       // いいえ
    mbOK = 0x04,       // OK
    mbCancel = 0x08,   // キャンセル
    mbAbort = 0x10,    // 中止
    mbYesToAll = 0x20, // すべてはい
    mbHelp = 0x40,     // ヘルプ
};
using MsgDlgButtons = unsigned;
constexpr MsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr MsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr MsgDlgButtons mbOKCancel = mbOK | mbCancel;

// What a dialog ended with. The numbers are the ones the rest of the program
// compares with (OK 1, No 7 and so on).
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// What a message with these buttons ends with when its window is closed
// without a button: キャンセル when shown, else いいえ, else OK.
constexpr int ClosedMessageAnswer(MsgDlgButtons buttons)
{
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    return (buttons == 0 || (buttons & mbOK)) ? mrOk : mrCancel;
}
