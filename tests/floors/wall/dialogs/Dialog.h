#pragma once
#include "session/Session.h"
