#include "platform/ui/GuiThreadFills.h"

#include <atomic>

#include <dlfcn.h>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace {

std::atomic<bool> keepFills{false};

} // namespace

namespace GuiThreadFills {

void Keep(bool keep)
{
    keepFills.store(keep, std::memory_order_relaxed);
}

} // namespace GuiThreadFills

// The pool's own answer stands in for every question but one: the painter
// asking, on the window's thread, whether that thread belongs to the pool it
// would hand a fill to. The definition here takes the place of the library's
// for the painter's calls (the program defines it before the library), and
// the library's answers the rest.
bool QThreadPool::contains(const QThread *thread) const
{
    if (keepFills.load(std::memory_order_relaxed) && thread && thread == QThread::currentThread()) {
        const QCoreApplication *app = QCoreApplication::instance();
        if (app && thread == app->thread())
            return true;
    }
    using Contains = bool (*)(const QThreadPool *, const QThread *);
    static const auto library =
        reinterpret_cast<Contains>(dlsym(RTLD_NEXT, "_ZNK11QThreadPool8containsEPK7QThread"));
    return library && library(this, thread);
}
