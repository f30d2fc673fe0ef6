#pragma once

class QWidget;

// Turns off parent-background painting: the control fills its own background.
void ClearParentBackground(QWidget *control);
// top := bevel top + (bevel height - control height + offset) div 2.
void VCenterOnBevel(QWidget *control, QWidget *bevel, int offset);
