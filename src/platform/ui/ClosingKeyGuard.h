#pragma once

class QWidget;

// Keeps the key that closes a dialog inside the dialog. Enter or Escape is
// pressed in the dialog and closes it on the press; the release, and the
// repeats of a key still held down, then go to the window behind, where a grid
// would move to another line or open its cell. Made before the dialog runs and
// left when it has closed, the guard drops that key's events until the key is
// let go (another key or a mouse press ends it as well).
class ClosingKeyGuard
{
public:
    explicit ClosingKeyGuard(QWidget *dialog);
    ~ClosingKeyGuard();
    ClosingKeyGuard(const ClosingKeyGuard &) = delete;
    ClosingKeyGuard &operator=(const ClosingKeyGuard &) = delete;

private:
    class Filter;
    Filter *m_filter;
};
