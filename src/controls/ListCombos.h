#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

class QComboBox;
class TDatModSql;
class Table;
enum class THimokuList : uint8_t;

// The name lists of the query module in the combo boxes of the pages' filters
// and pickers. Each refill keeps the text the box showed, and each item
// carries its code as item data (Qt::UserRole), so the code of a chosen entry
// is combo->currentData().toInt(). The category lists are the query module's
// (THimokuList, TDatModSql::BuildHimokuSql).

// The first entry of a list that lets every value through; the pages that
// read a filter take it (or an empty text) as no condition.
inline const QString AllChoiceText = QStringLiteral("すべて");

// Category names, or "code: name" texts; withAll puts AllChoiceText first.
void FillHimokuCombo(TDatModSql &sql, QComboBox *combo, THimokuList list, bool withAll);
void FillHimokuCodeCombo(TDatModSql &sql, QComboBox *combo, THimokuList list, bool withAll);
// The items (shops) of a category or BUNRUI (TDatModSql::BuildHinmeiSql).
void FillHinmeiCombo(TDatModSql &sql, QComboBox *combo, int bunrui, int himokuCode, bool withAll);
void FillShopCombo(TDatModSql &sql, QComboBox *combo, int bunrui, int himokuCode, bool withAll);
// The visible persons.
void FillPersonCombo(TDatModSql &sql, QComboBox *combo, bool withAll);
// Refills a combo box from the query module's ListSql, keeping its text; the
// box's handlers hear nothing of it.
void FillComboFromList(TDatModSql &sql, QComboBox *combo, const QStringList &leadingItems, bool withCode);

// The code of the item chosen or typed in a combo box filled by the list
// fillers: the chosen item's code while the text is that item's, else the code
// of the typed name in the master table, which gets a new row for a new name
// (0 for an empty text).
int ComboToCode(QComboBox *combo, Table &masterTable);
