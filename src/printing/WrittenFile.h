#pragma once

#include <QString>

// After a workbook or a PDF file is written for the user: the desktop's
// program for it shows it; when there is no such program (or no desktop), the
// user is told where the file was written, as nothing else would say so.
void ShowWrittenFile(const QString &path);

// Whether ShowWrittenFile opens files at all (switched off by the tests).
void SetOpenWrittenFiles(bool open);
