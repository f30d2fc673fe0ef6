#pragma once
// Qt's and the system's headers land in no room; a room's header in angle
// brackets is a climb all the same.
#include <QString>
#include <vector>
#include <high/High.h>
