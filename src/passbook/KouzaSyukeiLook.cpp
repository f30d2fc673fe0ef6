/*
 * Helpers shared by the passbook page's panels: one fixed settings section through which layout
 * numbers are read and written, the blank-for-zero money text, and factories for the bar buttons,
 * each created as a child of the given parent.
 */
#include "passbook/KouzaSyukeiLook.h"

#include <QSize>

#include "controls/CurrencyGridModel.h"
#include "controls/FrameBtn.h"
#include "engine/MyRegistryIniFile.h"

using namespace Qt::StringLiterals;

namespace KouzaSyukeiLook {

QString settingsSection()
{
    return u"FrameKouzaSyukei"_s;
}

QString amountText(Currency amount)
{
    return amount.isZero() ? QString() : CurrencyGridModel::formatAmount(amount);
}

int readInt(TMyRegistryIniFile *reg, const QString &key, int def)
{
    // A null store gives def back without reading anything.
    return reg ? reg->ReadOrWriteInteger(settingsSection(), key, def) : def;
}

void writeInt(TMyRegistryIniFile *reg, const QString &key, int value)
{
    // With no store the value is dropped.
    if (reg)
        reg->WriteIntegerAndUpdate(settingsSection(), key, value);
}

TFrameBtn *makeButton(const QString &caption, QWidget *parent, int group)
{
    auto *b = new TFrameBtn(parent);
    b->setText(caption);
    // Group 0 leaves the button's group index unset.
    if (group)
        b->setGroupIndex(group);
    b->setMinimumSize(QSize(72, 26));
    return b;
}

TMySpeedButton *makeToggle(const QString &caption, QWidget *parent, int group)
{
    auto *b = new TFrameBtn(parent);
    b->setText(caption);
    b->setGroupIndex(group);
    b->setAllowAllUp(true);
    b->setMinimumSize(QSize(48, 26));
    return b;
}

} // namespace KouzaSyukeiLook
