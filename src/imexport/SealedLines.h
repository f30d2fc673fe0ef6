#pragma once

#include <QByteArray>
#include <QString>

// The lines typed and kept from a damaged book that has a data password are
// never written readable without it: the exchange text is held in a small
// database of its own, encrypted under the book's password (the engine's
// cipher, as the book itself), and the import opens it with that password
// before it reads the text as it reads any exchange file. The file keeps the
// exchange file's name, so that the import's file choice finds it.

// Writes text (the exchange file's bytes) into fileName under key: built in
// the private work folder (its pages encrypted from the first write), then
// put in place whole, readable by the user only. Throws Exception naming the
// file and saying why when it could not be written.
void WriteSealedLines(const QString &fileName, const QByteArray &text, const QString &key);

// Whether fileName is such a file rather than exchange text: whole pages with
// no text's or database's header.
bool IsSealedLinesFile(const QString &fileName);

// The exchange text held in fileName, read with key; false when the key does
// not open it (or it holds no such text).
bool ReadSealedLines(const QString &fileName, const QString &key, QByteArray *text);
