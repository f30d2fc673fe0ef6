#pragma once

#include <cstdint>

// Which of the three journal pages a page, the slip list or the selector works
// for. The number is what the book stores as a line's ORIGIN and the category
// group (BUNRUI) of the page's side, so it never changes; None is what a
// journal data set is left with when no page holds it.
enum class TFrameKind : uint8_t { None = 0, Income = 1, Expense = 2, Transfer = 3 };

// How a journal page takes its lines: the monthly table, or one of the slip
// modes. The number is the STYLE the lines are stored with and the one the
// data module's line rules compare, so it never changes.
enum class TInputMode : uint8_t { None = 0, Table = 1, Receipt = 2, Bill = 3, Free = 7, Voucher = 8 };

// The stored numbers read back; a number that names no kind or mode stays as
// it is (the callers compare it with the named values only).
constexpr TFrameKind frameKindOf(int number) { return TFrameKind(uint8_t(number)); }
constexpr TInputMode inputModeOf(int number) { return TInputMode(uint8_t(number)); }
constexpr int numberOf(TFrameKind kind) { return int(kind); }
constexpr int numberOf(TInputMode mode) { return int(mode); }

// The slip modes keep their lines by slip in the slip list; the table mode by cell.
constexpr bool isSlipMode(TInputMode mode) { return mode != TInputMode::Table; }
