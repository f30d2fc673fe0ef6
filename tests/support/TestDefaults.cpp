// Linked into every test program: before main() (and so before the application
// object), whatever CTest would have set is filled in for a test started by hand,
// and the questions are shown in the program's own windows, as users get them
// (a test that lets a window come up sees the real one).

#include "TestEnv.h"
#include "platform/ui/Dialogs.h"

static const bool testDefaults = (TestEnv::applyDefaults(), InstallMessageWindows(), true);
