#pragma once

#include "engine/Book.h"

class TDatMod;

// The open book as the parts measured are handed it: the bench's own
// session's while openBenchBook's book is open (with the query module the
// measurement made on it), the program's once it was launched, else the
// bench's own parts for a measurement on a database alone.
TBook benchBook();
// The session of that book (the bench's own or the program's); null for a
// measurement on a database alone.
TDatMod *benchSession();
