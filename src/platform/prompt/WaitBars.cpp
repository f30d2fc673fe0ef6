/*
 * Counts open wait bars; barDown at zero is ignored, keeping the count non-negative.
 */
#include "platform/prompt/WaitBars.h"

namespace {

int barsUp = 0;

} // namespace

namespace WaitBars {

bool up()
{
    return barsUp > 0;
}

void barUp()
{
    ++barsUp;
}

void barDown()
{
    if (barsUp > 0)
        --barsUp;
}

} // namespace WaitBars
