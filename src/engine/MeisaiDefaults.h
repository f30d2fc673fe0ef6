#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

class DataSet;
class Field;
class TEngineWindows;
class TBookData;
struct TBook;

// Shared routines that change journal lines of the book object's MeisaiClt between
// loading and saving: new-line defaults, preparation of loaded lines, transfer
// amounts and values picked in a selector.

// Selector write modes.
enum MeisaiWriteMode { wmView = 0, wmAuto = 1, wmAdd = 2, wmChange = 3, wmNewLine = 4 };

// The new-record work of the journal data set (row defaults, then the entry state).
void SetNewMeisaiDefaults(DataSet &dataSet);
// Goes to the last line and appends one unless the last line is blank (by
// the data set's entry state, else that of dm's journal).
void AppendMeisaiLine(TBookData *data, DataSet &dataSet);
// After lines were loaded into dm's MeisaiClt: names, own and counterpart
// codes, RecPos.
void PrepareMeisaiLines(TBookData &data);
// Change handler of KariGaku and KasiGaku on the transfer page; dm's field
// events are held off while it writes.
void ApplyKariKasiGaku(TBookData &data, Field &field);
// Writes a value given for AiteCode or SelfCode into KARICODE or KASICODE.
void SetAiteSelfCode(Field &field, const QVariant &value);
// Writes a picked value into the current line or all lines; monthCode -1 keeps
// LOOKUPNO, a null date stands for no date. Item defaults come from the
// book's tables, the expense category's tax treatment from its caches.
void SetMeisaiFieldValue(const TBook &book, Field *field, int writeMode, bool newLine, bool allLines, int code,
                         bool setQuantity, bool setAmount, const QString &name, const QDate &date, int monthCode);

// Puts code (and its name) into field of the line being edited as a picked
// value does: item defaults for HINMEICODE, tax treatment, the name column.
void ApplyPickedValue(const TBook &book, DataSet &dataSet, Field &field, int code, const QString &name);

// The lock and style check before a line is changed by a picked value; shows
// the refusal and returns false.
bool CanEditMeisaiLine(const TEngineWindows &windows, DataSet &dataSet, Field *field, const QDate &date);
