/*
 * Holds handlers in one process-wide list in push order; takeNext removes and returns the first,
 * so forms get them first in, first out, and clear() drops any left.
 */
#include "platform/prompt/FormScript.h"

#include <QList>

namespace {

QList<FormScript::Handler> &queue()
{
    static QList<FormScript::Handler> handlers;
    return handlers;
}

} // namespace

void FormScript::push(const Handler &handler)
{
    queue().append(handler);
}

bool FormScript::takeNext(Handler *handler)
{
    if (queue().isEmpty())
        return false;
    *handler = queue().takeFirst();
    return true;
}

int FormScript::pending()
{
    return int(queue().size());
}

void FormScript::clear()
{
    queue().clear();
}
