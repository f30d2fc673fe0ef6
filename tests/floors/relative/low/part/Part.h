#pragma once
#include "../Low.h"
#include "../../high/High.h"
