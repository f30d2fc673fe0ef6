#pragma once

// Counts how often files of some folders were put in place while it lives,
// as the kernel saw it: a file written whole beside its target and renamed
// over it (as every settings file is) counts once at its rename, a file
// written in place once at its close. Header-only.

#include <sys/inotify.h>
#include <unistd.h>

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

class FileReplacements
{
public:
    explicit FileReplacements(const QStringList &folders)
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const QString &folder : folders)
            if (m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
                m_watching = false;
    }
    ~FileReplacements()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileReplacements(const FileReplacements &) = delete;
    FileReplacements &operator=(const FileReplacements &) = delete;

    // False when a folder could not be watched: the counts would say nothing.
    bool ok() const { return m_fd >= 0 && m_watching; }

    // How often each file name was put in place since the last call (or the
    // start). A name written under a temporary name and then renamed counts
    // once, under its own name.
    QMap<QString, int> take()
    {
        QMap<QString, int> counts;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0) {
                    const QString name = QFile::decodeName(event->name);
                    // A temporary name closed after its writing is not the
                    // file itself; its rename is.
                    if (event->mask & IN_MOVED_TO || !name.startsWith(QLatin1Char('.')))
                        ++counts[name];
                }
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return counts;
    }

private:
    int m_fd = -1;
    bool m_watching = true;
};
