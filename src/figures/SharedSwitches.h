#pragma once

struct TBook;

// The two switches the analysis pages share through the book's own store:
// whether scheduled lines count and whether the special categories show.
// Reads both into the book's values and reloads the category caches when the
// special categories' switch changed; without an open book nothing changes.
void ReadSharedSwitches(const TBook &book);
