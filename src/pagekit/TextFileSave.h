#pragma once

#include <QString>

#include "engine/TextFile.h"

// A text the user typed into a box (the notepad, a diary, the SQL page's
// statement) written into a text file: only what was typed differs from the
// file, and the file changes its encoding only when the user agrees.

// Where a question names the file and the box: "メモ帳のファイル" and "メモ帳"
// for the book's notepad, "ファイル" and "日記" for a file chosen to save a diary.
struct TTypedTextPlace
{
    QString file;
    QString box;
};
// A file chosen to save a day's diary, from the 日記 page or a journal
// page's diary strip.
TTypedTextPlace DiaryFilePlace();

// Asks before a Shift-JIS file (form) would be written as UTF-8 because the
// text holds a character Shift-JIS lacks, naming the file at path and that
// character; true when the file keeps its encoding or for はい, false for いいえ.
bool AgreeToUtf8(const TTypedTextPlace &place, const QString &path, const QString &text, const TTextForm &form);

// Writes the text into the file at path. A file there that is text keeps its
// own form (encoding, byte order mark, line ends, each line not typed byte
// for byte); a new file, or one that is no text, takes `form` (how the text
// itself was read; UTF-8 when it was typed). Before a Shift-JIS file becomes
// UTF-8 the user is asked (AgreeToUtf8): いいえ writes nothing. A failure to
// write is shown. True when written; `form` then holds how the file is now.
bool SaveTypedText(const TTypedTextPlace &place, const QString &path, const QString &text, TTextForm &form);
