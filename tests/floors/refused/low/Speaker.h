#pragma once
#include "low/Say.h"
