#pragma once

#include <QtGlobal>

// What the first-version table reader (a program of its own, so that a table
// it cannot get through can be ended with the process) writes to its standard
// output, in QDataStream form:
//
//     quint32 Magic
//     quint32 field count, then per field: QByteArray name (Shift-JIS)
//     quint32 row count, then per row and field: quint8 ValueKind and its value
//         Text QByteArray (Shift-JIS), Date QDate, Integer qint32,
//         Number double, Logical bool, Empty nothing
//     quint32 Magic again, so that a stream cut short is told from a whole one
//
// The reader ends with 0 after a whole stream, with ExitRefused when the table
// is damaged or protected, and with ExitUsage when it is called wrongly.
namespace Ver1TableStream {

inline constexpr quint32 Magic = 0x50563154; // "PV1T"

enum ValueKind : quint8 { Empty = 0, Text = 1, Date = 2, Integer = 3, Number = 4, Logical = 5 };

inline constexpr int ExitRefused = 2;
inline constexpr int ExitUsage = 64;

// The reader's name, beside the program (or where POMU_VER1TABLE_READER says).
inline constexpr char ProgramName[] = "pomu-ver1table";

} // namespace Ver1TableStream
