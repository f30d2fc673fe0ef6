#pragma once

#include <exception>

class QObject;
class TBookData;

// A list of choices the book could not give, said to the user. Not from
// inside the key or the click that asked for it: the list is read while an
// editor takes the typing, and a message box shown there ends the editor
// under the feet of its own key handling. The message comes once that is
// over (context gone, it does not). Damage of the book is the session's
// to say, once, as its check would (book->SaysDamageMet()): nothing here then.
void SayChoicesNotRead(QObject *context, const TBookData *book, const std::exception &error);
