#include "pagekit/PageHost.h"

namespace {
PageHost *g_host = nullptr;
}

PageHost *PageHost::current()
{
    return g_host;
}

void PageHost::setCurrent(PageHost *host)
{
    g_host = host;
}
