#pragma once
// The room linked, its other header: allowed.
#include "low/Low.h"
// The header the room refuses, by either spelling: refused.
#include "low/Say.h"
