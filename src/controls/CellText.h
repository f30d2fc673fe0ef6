#pragma once

#include <functional>

#include <QDate>
#include <QString>

class QLineEdit;

// Text rules shared by the grids and edit boxes.

// Why a text cannot stand in a one-line box of at most maxLength characters
// (0: no limit), counted as the book's rules for names count them
// (NameLength): it holds a line break, a tab or another control character
// (the Unicode line and paragraph separators included), or it is too long.
// Empty when it can.
QString OneLineRefusal(const QString &text, int maxLength);

// Keeps a line edit to one line of at most maxLength characters (0: as many as
// the edit takes). Text typed or pasted that OneLineRefusal refuses is not
// taken: the edit keeps what it had and `tell` shows why (a message dialog
// when empty), so a block of lines or a run of binary bytes never becomes a
// name without a word. A line break that only ends the pasted text is no part
// of the line and is dropped. A text the box holds that is longer already
// (a name kept from before its rule) may be shortened.
void KeepOneLine(QLineEdit *edit, int maxLength = 0, std::function<void(const QString &why)> tell = {});

// Tells why what was typed into edit was not taken, once the edit has put its
// text back (never from inside the edit's own change), and only when the
// user typed it (the edit has the focus) or dropped it there from another
// program (none of this program's windows active, the edit the one its window
// gives the keys to); the focus stays in the edit. `tell`
// shows it (a message dialog when empty).
void TellTypingRefused(QLineEdit *edit, const QString &why, std::function<void(const QString &why)> tell = {});

// The text an amount cell shows: the whole amount when it fits in width
// pixels (advance measures a text), otherwise a run of '#' that fits, so a
// cell never shows the tail of a number as if it were the number.
QString FitAmountText(const QString &text, int width, const std::function<int(const QString &)> &advance);

// A day typed into a cell, read as the journal's date cells read it (the
// book's short form, the full year, eight digits in one run, digits in full
// width as the digits they look like). Empty when the text is a day from
// first to last (the book's dates where not given), which goes into `date`;
// else the refusal: 「無効な日付です。」 naming what was read and those dates.
// An empty text is no day and no refusal: whether a cell may be left without
// a day is the cell's to say.
QString CellDateRefusal(const QString &typed, QDate *date, const QDate &first = QDate(), const QDate &last = QDate());
