#pragma once

#include <functional>

class QWidget;

// Escape in a dialog that keeps what its boxes hold when it closes: the first
// Escape gives up what is being typed (the box with the focus shows its value
// as it was again, and nothing of it is kept); only an Escape with nothing
// typed goes on to the dialog, which closes as its close button does.
// dropOpenEdit, when given, is asked first: it gives up the dialog's own
// unposted edit (true) or finds none (false).
void EscapeDropsTyping(QWidget *dialog, std::function<bool()> dropOpenEdit = {});

// Gives up what was typed into box (a line edit, a number box or a date box)
// since the program last set it; false when nothing was typed there.
bool DropTypedText(QWidget *box);
