#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Plain text files the user edits with other programs: memos written by the
// first version and by older editors are Shift-JIS, newer ones UTF-8. A file is
// read in whichever of the two it is and written back in the same one, so that
// a memo never changes its encoding behind the user's back; a text Shift-JIS
// cannot hold is written as UTF-8 rather than losing characters.

enum class TextEncoding { Utf8, ShiftJis };

// The text of a file; false and message set when it cannot be read.
bool ReadTextFile(const QString &path, QString &text, TextEncoding &encoding, QString *message = nullptr);
// Writes the text (complete or not at all); false and message set when it
// cannot be written. encoding is updated to the one written.
bool WriteTextFile(const QString &path, const QString &text, TextEncoding &encoding, QString *message = nullptr);

// One line of a file as read: its text, its bytes and its own line end
// ("\r\n", "\n", a lone "\r", or none for the last).
struct TTextLine
{
    QString text;
    QByteArray bytes;
    QByteArray end;
};

// How a text file's bytes hold its text: the encoding, whether a UTF-8 file
// starts with a byte order mark, and its line ends ("\r\n", "\n" or a lone
// "\r"). A file whose lines end in several ways is taken for the form most
// of them have; that form is for new lines only. Each line the text still has is written back as it was read
// (lines): its bytes, characters the editor shows alike included, and its own
// line end; only the lines typed differ from the file.
struct TTextForm
{
    TextEncoding encoding = TextEncoding::Utf8;
    bool byteOrderMark = false;
    QByteArray newLine = QByteArrayLiteral("\n");
    QList<TTextLine> lines;
};

// What reading a file the user may have edited elsewhere found.
struct TTextFileRead
{
    enum class State {
        Text,       // every byte is a character of the form found
        NotText,    // bytes that are no character in either encoding, or a binary file
        TooLarge,   // above the reader's limit; not read at all
    };
    State state = State::Text;
    // Lines end with "\n" whatever the file has (a lone "\r" too). A file that is not text
    // gives what could be read of it, a bad byte shown as U+FFFD; a binary
    // file or one too large gives nothing.
    QString text;
    TTextForm form;
    qint64 size = 0;
    // The line (from 1) of the first byte that is no text.
    int badLine = 0;
};

// Reads the file as it is, without deciding anything for the user: a file of
// more than limit bytes is not read. False with message set only when the file
// cannot be opened.
bool ReadTextFileAsIs(const QString &path, qint64 limit, TTextFileRead &read, QString *message = nullptr);
// Writes the text (lines ending "\n") in the form (complete or not at all);
// false and message set when it cannot be written. A text the form's
// Shift-JIS cannot hold is written as UTF-8 and form says so (ask first:
// ShiftJisLacks). Once written, form holds the lines as written.
bool WriteTextFile(const QString &path, const QString &text, TTextForm &form, QString *message = nullptr);

// The first character of text that Shift-JIS cannot hold (a pair of
// surrogates counts as one); empty only when it holds them all.
QString ShiftJisLacks(const QString &text);
