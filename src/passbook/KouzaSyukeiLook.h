#pragma once

#include <QColor>
#include <QString>

#include "platform/db/Currency.h"

class QWidget;
class TMyRegistryIniFile;
class TFrameBtn;
class TMySpeedButton;

// What the passbook page's panels share: the table colours, the look of its
// buttons and the settings section its layout is kept in.
namespace KouzaSyukeiLook {

inline const QColor SisanFixed(200, 217, 254), SisanHot(164, 187, 255), SisanOdd(242, 244, 253);
inline const QColor FusaiFixed(255, 217, 217), FusaiHot(255, 191, 207), FusaiOdd(253, 248, 247);
inline const QColor HotSel(171, 219, 255), Sel(209, 228, 220);

// The section of the per-user settings that keeps the page's layout.
QString settingsSection();
// A number of that section in the user's store; without a store the default.
int readInt(TMyRegistryIniFile *reg, const QString &key, int def);
void writeInt(TMyRegistryIniFile *reg, const QString &key, int value);

// An amount as the page's money tables show it: blank for zero.
QString amountText(Currency amount);

// A push button of the page's bars; with a group it is one of a set of which
// one stays down.
TFrameBtn *makeButton(const QString &caption, QWidget *parent, int group = 0);
// A button that stays down until clicked again.
TMySpeedButton *makeToggle(const QString &caption, QWidget *parent, int group);

} // namespace KouzaSyukeiLook
