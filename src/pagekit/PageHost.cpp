/*
 * Keeps one process-wide host; setCurrent with null makes current() return null again.
 */
#include "pagekit/PageHost.h"

namespace {
PageHost g_host;
bool g_set = false;
}

PageHost *PageHost::current()
{
    return g_set ? &g_host : nullptr;
}

void PageHost::setCurrent(const TPageContext *context)
{
    g_host.m_context = context;
    g_set = context != nullptr;
}
