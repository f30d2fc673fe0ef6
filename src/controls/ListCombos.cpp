/*
 * Each filler shows a wait cursor, has TDatModSql build the list query for its kind with a
 * Build*Sql call, and then calls FillComboFromList. That function reads the rows through
 * ReadListItems, so the build must come first, and then repopulates the box. ComboToCode turns the
 * box's current choice or typed text back into a code.
 */
#include "controls/ListCombos.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "engine/DatModSql.h"
#include "engine/MasterCodes.h"
#include "platform/prompt/WaitCursor.h"

using namespace Qt::StringLiterals;

void FillHimokuCombo(TDatModSql &sql, QComboBox *combo, THimokuList list, bool withAll)
{
    WaitCursor wait;
    sql.BuildHimokuSql(list);
    // withAll passes AllChoiceText as a leading item. Among the fillers, only FillHimokuCodeCombo
    // asks for code texts (withCode true).
    FillComboFromList(sql, combo, withAll ? QStringList{AllChoiceText} : QStringList(), false);
}

void FillHimokuCodeCombo(TDatModSql &sql, QComboBox *combo, THimokuList list, bool withAll)
{
    WaitCursor wait;
    sql.BuildHimokuSql(list);
    FillComboFromList(sql, combo, withAll ? QStringList{AllChoiceText} : QStringList(), true);
}

void FillHinmeiCombo(TDatModSql &sql, QComboBox *combo, int bunrui, int himokuCode, bool withAll)
{
    WaitCursor wait;
    sql.BuildHinmeiSql(bunrui, himokuCode);
    FillComboFromList(sql, combo, withAll ? QStringList{AllChoiceText} : QStringList(), false);
}

void FillShopCombo(TDatModSql &sql, QComboBox *combo, int bunrui, int himokuCode, bool withAll)
{
    WaitCursor wait;
    sql.BuildShopSql(bunrui, himokuCode);
    FillComboFromList(sql, combo, withAll ? QStringList{AllChoiceText} : QStringList(), false);
}

void FillPersonCombo(TDatModSql &sql, QComboBox *combo, bool withAll)
{
    WaitCursor wait;
    sql.BuildPersonSql();
    FillComboFromList(sql, combo, withAll ? QStringList{AllChoiceText} : QStringList(), false);
}

void FillComboFromList(TDatModSql &sql, QComboBox *combo, const QStringList &leadingItems, bool withCode)
{
    TListItems items;
    sql.ReadListItems(items, leadingItems, withCode);
    // The text is captured before clear() would discard it.
    const QString text = combo->currentText();
    {
        // Refilling is no choice of the user's: the box's handlers hear nothing.
        const QSignalBlocker block(combo);
        combo->clear();
        for (const TListItem &item : std::as_const(items))
            combo->addItem(item.Text, item.Code);
        // findText gives -1 when the old text is not in the new list. A non-editable box then has
        // no current item. An editable box still shows the old text through setEditText.
        const int index = combo->findText(text);
        if (combo->isEditable()) {
            combo->setCurrentIndex(index);
            combo->setEditText(text);
        } else {
            combo->setCurrentIndex(index);
        }
    }
}

int ComboToCode(QComboBox *combo, Table &masterTable)
{
    const int index = combo->currentIndex();
    // The item's code is used only while the shown text is still that item's text and the item
    // carries data. A name typed over an item falls through to the master lookup.
    if (index >= 0 && combo->currentText() == combo->itemText(index) && combo->itemData(index).isValid())
        return combo->itemData(index).toInt();
    // The lookup is by the text as shown, in masterTable.
    return GetOrAddMasterCode(masterTable, combo->currentText());
}
