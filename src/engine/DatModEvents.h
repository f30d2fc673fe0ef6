#pragma once

#include <QDate>
#include <QString>

class DataSet;
class TBookData;
class TMeisaiClientDataSet;

// The row events and field rules of a book object: change flag and numbering
// of every table, the journal line events, the display and parse rules of the
// journal columns, the slip list and the closing-day query.
//
// The session runs this over its book object when it is made; a second call
// does nothing. The rules work on the book they are installed on
// (TBookData::book()): its lock date and rounding, its categories, and its
// save for the slip list's scroll and the picked values. MeisaiClt's
// reconcile handler asks the book's windows (TBookData::Windows()).
void InstallTableEvents(TBookData &bd);

// The book's journal data sets.
TMeisaiClientDataSet *MeisaiClt(TBookData &bd);
TMeisaiClientDataSet *ReceiptClt(TBookData &bd);
TMeisaiClientDataSet *CopyClt(TBookData &bd);

// Copies the lock date into CltLockDate of MeisaiClt and ReceiptClt; called
// when a book opens and when the lock date changes.
void CopyLockDate(TBookData &bd, const QDate &lockDate);

// The default values of a new Master-shaped row.
void SetMeisaiDefaults(DataSet &dataSet);
// The default values of a new category row; bunrui 0 or a class.
void SetHimokuDefaults(DataSet &dataSet, int bunrui = 0);

// Texts of the rules.
inline constexpr char16_t kLockedDateMessage[] = u"ロックされた日付のデータは入力できません。";

// Whether every line of a slip may take a header change: none of them lies on
// or before the lock date, nor does newDate when one is given. Looked at before
// anything is written, so that a header change reaches all lines or none; the
// current line and the scroll hooks are left as they were.
bool SlipLinesUnlocked(TMeisaiClientDataSet &lines, const QDate &newDate = QDate());
inline constexpr char16_t kInvalidDateMessage[] = u"無効な日付です。";

// The dates a book can hold: the years its two-digit years and its slips'
// month codes name (1980 to 2079). A date outside them would be stored as
// another century and shown as one.
QDate FirstBookDate();
QDate LastBookDate();
bool IsBookDate(const QDate &date);
// The refusal of a date outside them, naming the range; and of a date
// outside any other range.
QString BookDateRangeMessage();
QString DateRangeMessage(const QDate &first, const QDate &last);
// The refusal of a typed text that is no date: what was read, and the dates
// the box takes (the book's when none are given).
QString InvalidDateMessage(const QString &typed, const QDate &first = QDate(), const QDate &last = QDate());
// The refusal of an entry on a locked day, naming the lock date.
QString LockedDayMessage(const QDate &lockDate);
