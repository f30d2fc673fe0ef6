#pragma once

#include <QString>

// The chart page's drawings on a book: each content's figures computed, its
// series made and painted on a chart view, beside the computation of its
// figures alone, on the empty and the large book. Prints its table. The books
// are left as they were.
void BenchChart(const QString &emptyBook, const QString &largeBook, int runs);
