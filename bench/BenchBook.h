#pragma once

#include "engine/Book.h"

// The open book as the parts measured are handed it: the bench's own data
// module while openBenchBook's book is open (with the query module the
// measurement made on it), the program's once it was launched, else the
// bench's own parts for a measurement on a database alone.
TBook benchBook();
