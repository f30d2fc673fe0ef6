#pragma once

#include "engine/Book.h"

class TDatModSql;

// The open book as the parts measured are handed it: the bench's own data
// module while openBenchBook's book is open, the program's once it was
// launched, with the query module the measurement registered.
TBook benchBook();
// Registers a query module of the measurement on the open book, as the
// program's start-up does (null lets it go).
void registerBenchQueryModule(TDatModSql *sql);
