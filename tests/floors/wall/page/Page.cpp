// A page whose link to the session runs through a room below it: only the
// wall refuses it.
#include "session/Session.h"
