#pragma once
// A low room reaching up: the floor check must refuse it.
#include "high/High.h"
