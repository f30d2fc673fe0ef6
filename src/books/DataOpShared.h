#pragma once

#include <QString>

#include "engine/BookGlobals.h"
#include "engine/DatMod.h"
#include "platform/prompt/Messages.h"

// What the data-operation pages share.
namespace DataOp {

// The open book every page works on.
inline Database &book() { return DatMod->MainDatabase; }

// A notice with one OK button.
inline void info(const QString &text) { MessageDlg(text, MsgDlgType::Information, mbOK); }

} // namespace DataOp
