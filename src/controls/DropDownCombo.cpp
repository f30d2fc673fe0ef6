/*
 * Fires aboutToDropDown first, so handlers fill the list before it shows.
 */
#include "controls/DropDownCombo.h"

void TDropDownCombo::showPopup()
{
    emit aboutToDropDown();
    QComboBox::showPopup();
}
