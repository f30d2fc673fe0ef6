#include "pagekit/PageWidgets.h"

#include <QWidget>

void ClearParentBackground(QWidget *control)
{
    if (control)
        control->setAutoFillBackground(true);
}

void VCenterOnBevel(QWidget *control, QWidget *bevel, int offset)
{
    if (!control || !bevel)
        return;
    control->move(control->x(), bevel->y() + (bevel->height() - control->height() + offset) / 2);
}
