#pragma once

// A piece of work run in a child process and killed with SIGKILL at a given
// moment, as a power cut or a kill stops the program: what the work leaves
// behind is then the test's to look at.

#include <csignal>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QThread>
#include <QtGlobal>

namespace KilledChild {

// Runs work in a child, which writes one byte on the descriptor it is
// handed as its work starts and ends itself with _exit; the child is killed
// delayMs after that byte (never, when negative). True when it was killed
// before it ended; a child that never started or ended with another code
// than 0 is warned of.
inline bool run(const std::function<void(int report)> &work, int delayMs)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        work(pipeEnds[1]);
        ::_exit(6);
    }
    ::close(pipeEnds[1]);
    pollfd started{pipeEnds[0], POLLIN, 0};
    char byte = 0;
    const bool running = ::poll(&started, 1, 20000) == 1 && ::read(pipeEnds[0], &byte, 1) == 1;
    ::close(pipeEnds[0]);
    if (running && delayMs >= 0) {
        QThread::usleep(qulonglong(delayMs) * 1000);
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!running)
        qWarning("the child never started its work");
    if (!WIFSIGNALED(status) && WEXITSTATUS(status) != 0)
        qWarning("the child ended with %d", WEXITSTATUS(status));
    return WIFSIGNALED(status);
}

} // namespace KilledChild
