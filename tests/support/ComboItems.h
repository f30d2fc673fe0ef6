#pragma once

// What a combo box lists: the codes in its items' data, and its texts.

#include <QComboBox>
#include <QList>
#include <QStringList>

inline QList<int> codesOf(const QComboBox &box)
{
    QList<int> codes;
    for (int i = 0; i < box.count(); ++i)
        codes << box.itemData(i).toInt();
    return codes;
}

inline QStringList textsOf(const QComboBox &box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}
