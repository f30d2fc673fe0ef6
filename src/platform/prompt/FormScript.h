#pragma once

#include <functional>

class QDialog;

// The answers queued for the program's own forms (ModalForms::exec shows
// them): tests cannot click through a modal window, so each form shown takes
// the next handler, which plays the user's part and returns the modal result
// the user would have ended it with. Kept apart from the forms so that a test
// of the book engine can see that every queued answer was used without
// linking a window.
class FormScript
{
public:
    using Handler = std::function<int(QDialog &form)>;

    static void push(const Handler &handler);
    // The next handler, taken off the queue; false when none is queued.
    static bool takeNext(Handler *handler);
    static int pending();
    static void clear();
};
