// Beside itself, then a climb out of its folder into the room above.
#include "./Low.h"
#include "part/Part.h"
#include "../high/High.h"
