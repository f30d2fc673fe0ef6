#pragma once

#include <QComboBox>

// A combo box that says when its list is about to drop down, before it does:
// a list that is costly to fill, or that follows a choice made elsewhere, is
// filled by its owner then and not at every change that might alter it.
class TDropDownCombo : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void showPopup() override;

signals:
    // Emitted (and handled) before the list is shown, so the list shows what
    // the handlers put in it.
    void aboutToDropDown();
};
