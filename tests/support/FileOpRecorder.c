/* Preloaded into a child process by the power-cut tests: records every call
   that changes a file or a folder under the folder named by POMU_FILEOP_ROOT
   (creates, writes and their data, truncations, syncs, renames, removals,
   new folders, links, modes, closes) into the log named by POMU_FILEOP_LOG,
   in the format of FileOpLog.h, and then lets the call through unchanged.

   The log is written with raw system calls, never through the functions
   this file stands in for. A call the crash model cannot replay on a
   recorded file (an unnamed temporary file, a shared writable mapping, a
   stream opened for writing) is logged as unmodelled, so that the replayer
   refuses the log instead of building states that never were. Copies the
   kernel makes itself (a clone, sendfile, copy_file_range) are refused on a
   recorded file, which makes the caller fall back to reading and writing. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include "FileOpLog.h"

#define EXPORT __attribute__((visibility("default")))
/* Descriptors at or above this bound are never tracked: track, untrack and isTracked all ignore
   them, so calls on such descriptors go through unrecorded. */
#define MAX_FDS 65536

/* Stays -1 when either environment variable is missing, the root is too long or the log cannot be
   opened; every logging path checks it first, so the recorder then only passes calls through. */
static int logFd = -1;
static char root[PATH_MAX];
/* Zero means no recorded folder; underRoot then matches no path. */
static size_t rootLength;

/* The file each recorded descriptor was opened on: a descriptor closed behind
   the recorder's back and reused for another file is told by its identity. */
static struct
{
    /* Device and inode that fstat reported when the descriptor was tracked; isTracked compares
       them on each later use. */
    dev_t dev;
    ino_t ino;
    /* Nonzero while the entry stands for a descriptor opened on a recorded file. */
    int used;
} tracked[MAX_FDS];

/* Runs as the library is loaded, before the program's main, so the first recorded call already
   finds the log open. */
__attribute__((constructor)) static void startRecording(void)
{
    const char *log = getenv(POMU_FILEOP_LOG_ENV);
    const char *top = getenv(POMU_FILEOP_ROOT_ENV);
    /* A root of PATH_MAX characters or more would not fit in the buffer with its terminator, so
       recording stays off. */
    if (!log || !top || strlen(top) >= sizeof root)
        return;
    strcpy(root, top);
    rootLength = strlen(root);
    /* Strips trailing slashes but keeps at least one character: "/tmp/x//" becomes "/tmp/x", and
       "/" stays "/". */
    while (rootLength > 1 && root[rootLength - 1] == '/')
        root[--rootLength] = '\0';
    logFd = (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

static void *realFunction(const char *name)
{
    return dlsym(RTLD_NEXT, name);
}

/* The next definition of name after this file's own: the C library's. */
#define REAL(name)                                                                                                     \
    static __typeof__(name) *real_##name;                                                                              \
    if (!real_##name)                                                                                                  \
    real_##name = (__typeof__(name) *)realFunction(#name)

/* ---- the log ---------------------------------------------------------------- */

static void logRecord(uint32_t op, int fd, int fd2, int flags, unsigned mode, int64_t offset, int64_t length,
                      const char *path, const char *path2, const struct iovec *data, int dataCount, uint64_t dataSize)
{
    /* With recording off no record is built at all. */
    if (logFd < 0)
        return;
    struct PomuFileOpRecord header;
    memset(&header, 0, sizeof header);
    header.magic = POMU_FILEOP_MAGIC;
    header.op = op;
    header.fd = fd;
    header.fd2 = fd2;
    header.flags = flags;
    header.mode = mode;
    header.offset = offset;
    header.length = length;
    /* Path sizes exclude the terminating NUL; the reader takes exactly pathSize bytes, and a null
       path gives size 0 and no part. */
    header.pathSize = path ? (uint32_t)strlen(path) : 0;
    header.path2Size = path2 ? (uint32_t)strlen(path2) : 0;
    header.dataSize = dataSize;
    /* One writev per record: appends of whole records never interleave. */
    struct iovec parts[3 + 64];
    /* Used only when the data comes in more than 64 pieces; free(NULL) below makes the other cases
       need no branch. */
    char *gathered = NULL;
    /* At most 3 + 64 parts: the header, two paths and up to 64 data pieces. */
    int n = 0;
    parts[n].iov_base = &header;
    parts[n++].iov_len = sizeof header;
    if (header.pathSize) {
        parts[n].iov_base = (void *)path;
        parts[n++].iov_len = header.pathSize;
    }
    if (header.path2Size) {
        parts[n].iov_base = (void *)path2;
        parts[n++].iov_len = header.path2Size;
    }
    /* Pieces are taken only until dataSize bytes are covered, because a short write may have
       written less than the pieces hold: pieces of 10 and 20 bytes with 15 written give parts of
       10 and 5. */
    if (dataSize > 0 && dataCount <= 64) {
        uint64_t left = dataSize;
        for (int i = 0; i < dataCount && left > 0; ++i) {
            const size_t take = data[i].iov_len < left ? data[i].iov_len : (size_t)left;
            parts[n].iov_base = data[i].iov_base;
            parts[n++].iov_len = take;
            left -= take;
        }
    } else if (dataSize > 0) {
        /* Over 64 pieces, the written bytes are copied into one buffer so the record still goes
           out in one writev; if the allocation fails, this record is not written. */
        gathered = malloc(dataSize);
        if (!gathered)
            return;
        uint64_t at = 0;
        for (int i = 0; i < dataCount && at < dataSize; ++i) {
            const size_t take = data[i].iov_len < dataSize - at ? data[i].iov_len : (size_t)(dataSize - at);
            memcpy(gathered + at, data[i].iov_base, take);
            at += take;
        }
        parts[n].iov_base = gathered;
        parts[n++].iov_len = dataSize;
    }
    syscall(SYS_writev, logFd, parts, n);
    free(gathered);
}

/* For records that carry no data bytes. */
static void logPlain(uint32_t op, int fd, int fd2, int flags, unsigned mode, int64_t offset, int64_t length,
                     const char *path, const char *path2)
{
    logRecord(op, fd, fd2, flags, mode, offset, length, path, path2, NULL, 0, 0);
}

/* Exported under the name FileOpLog.h gives, for a workload to find with dlsym; the text travels
   as the record's path, with no descriptor. */
EXPORT void pomu_fileop_marker(const char *text)
{
    logPlain(PomuOpMarker, -1, -1, 0, 0, 0, 0, text, NULL);
}

/* ---- paths ------------------------------------------------------------------ */

/* Removes ".", ".." and doubled slashes from an absolute path, in place. */
static void normalise(char *path)
{
    /* out trails in within the same buffer, and each kept component is written back with one slash
       for at least one skipped, so out never overtakes in; memmove is used because the two ranges
       can overlap. */
    char *out = path;
    const char *in = path;
    while (*in) {
        /* Doubled and leading slashes are skipped. */
        while (*in == '/')
            ++in;
        const char *end = in;
        while (*end && *end != '/')
            ++end;
        const size_t size = (size_t)(end - in);
        /* An empty component occurs only after trailing slashes, at the end. */
        if (size == 0)
            break;
        /* A "." component is dropped. */
        if (size == 1 && in[0] == '.') {
        } else if (size == 2 && in[0] == '.' && in[1] == '.') {
            /* ".." removes the last written component with its slash and stops at the start:
               "/a/b/../c" becomes "/a/c", and "/.." leaves nothing, which the step below turns
               into "/". */
            while (out > path && *(out - 1) != '/')
                --out;
            if (out > path)
                --out;
        } else {
            *out++ = '/';
            memmove(out, in, size);
            out += size;
        }
        in = end;
    }
    /* A path whose components all cancel out is the root folder. */
    if (out == path)
        *out++ = '/';
    *out = '\0';
}

/* The absolute path a call names (relative to dirfd or the working folder);
   false when it cannot be told. */
static int absolutePath(int dirfd, const char *path, char *out)
{
    /* A null path cannot be resolved, so the call is not recorded. */
    if (!path)
        return 0;
    char base[PATH_MAX];
    /* An absolute path is taken as it stands, with an empty base. */
    if (path[0] == '/') {
        base[0] = '\0';
    } else if (dirfd == AT_FDCWD) {
        /* A raw getcwd system call gives the working folder for AT_FDCWD. */
        if (syscall(SYS_getcwd, base, sizeof base) < 0)
            return 0;
    } else {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        /* The /proc link of dirfd gives the folder's path; readlinkat does not terminate its
           result, hence one byte kept free and the NUL added after. */
        const long n = syscall(SYS_readlinkat, AT_FDCWD, link, base, sizeof base - 1);
        if (n < 0)
            return 0;
        base[n] = '\0';
    }
    /* Two more bytes for the joining slash and the terminator. */
    if (strlen(base) + strlen(path) + 2 >= PATH_MAX)
        return 0;
    strcpy(out, base);
    if (path[0] != '/')
        strcat(out, "/");
    strcat(out, path);
    /* Normalised only by text, with no symbolic links resolved, so that "." and ".." cannot slip a
       path past underRoot's prefix test. */
    normalise(out);
    return 1;
}

static int underRoot(const char *path)
{
    /* The character after the prefix must be a slash or the end, so "/tmp/rootx" is not under
       "/tmp/root"; the root itself counts as under it. */
    return rootLength > 0 && strncmp(path, root, rootLength) == 0 &&
           (path[rootLength] == '/' || path[rootLength] == '\0');
}

/* The absolute path of a call's path when it lies in the recorded folder. */
static int recordedPath(int dirfd, const char *path, char *out)
{
    /* logFd is tested first, so with recording off no path is resolved. */
    return logFd >= 0 && absolutePath(dirfd, path, out) && underRoot(out);
}

/* ---- descriptors -------------------------------------------------------------- */

static void track(int fd)
{
    /* Descriptors out of the table's range are left untracked. */
    if (fd < 0 || fd >= MAX_FDS)
        return;
    struct stat st;
    /* A descriptor fstat cannot read gets its entry cleared rather than kept with stale identity. */
    if (syscall(SYS_fstat, fd, &st) != 0) {
        tracked[fd].used = 0;
        return;
    }
    /* The identity lets isTracked tell when this number later refers to another file. */
    tracked[fd].dev = st.st_dev;
    tracked[fd].ino = st.st_ino;
    tracked[fd].used = 1;
}

static void untrack(int fd)
{
    /* Only clears the flag; the stored identity is ignored until track writes it again. */
    if (fd >= 0 && fd < MAX_FDS)
        tracked[fd].used = 0;
}

static int isTracked(int fd)
{
    /* Off, out of range or never tracked all count as not recorded. */
    if (logFd < 0 || fd < 0 || fd >= MAX_FDS || !tracked[fd].used)
        return 0;
    struct stat st;
    if (syscall(SYS_fstat, fd, &st) != 0 || st.st_dev != tracked[fd].dev || st.st_ino != tracked[fd].ino) {
        tracked[fd].used = 0;
        return 0;
    }
    return 1;
}

static void afterOpen(int dirfd, const char *path, int flags, mode_t mode, int fd)
{
    /* A failed open logs nothing. */
    if (fd < 0)
        return;
    char abs[PATH_MAX];
    /* Opening an unrecorded path clears any entry left for this descriptor number from an earlier
       file. */
    if (!recordedPath(dirfd, path, abs)) {
        untrack(fd);
        return;
    }
    /* An unnamed file (O_TMPFILE) is logged with its folder: it gets a name
       only by a link of its descriptor. */
    track(fd);
    /* Read-only opens are logged too; the flags, such as O_CREAT and O_TMPFILE, are what mark a
       create or an unnamed file in the log. */
    logPlain(PomuOpOpen, fd, -1, flags, mode, 0, 0, abs, NULL);
}

static int64_t position(int fd)
{
    /* A raw lseek returning the current offset; write and writev subtract the count from it to get
       where the data began: 40 bytes written ending at offset 100 are logged at 60. */
    return (int64_t)syscall(SYS_lseek, fd, 0, SEEK_CUR);
}

static void logWrite(int fd, int64_t offset, const struct iovec *data, int count, ssize_t written)
{
    /* Failed and empty writes log nothing; the record's length and data are the bytes actually
       written, not the bytes asked for. */
    if (written > 0)
        logRecord(PomuOpWrite, fd, -1, 0, 0, offset, written, NULL, NULL, data, count, (uint64_t)written);
}

/* ---- opening ------------------------------------------------------------------ */

static mode_t modeArgument(int flags, va_list ap)
{
    /* The mode argument is present only with O_CREAT or O_TMPFILE, so it is read only then and is
       0 otherwise. */
    return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
}

EXPORT int open(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeArgument(flags, ap);
    va_end(ap);
    /* REAL looks the C library's function up on first use and keeps it in a static for later
       calls. */
    REAL(open);
    const int fd = real_open(path, flags, mode);
    afterOpen(AT_FDCWD, path, flags, mode, fd);
    return fd;
}

EXPORT int open64(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeArgument(flags, ap);
    va_end(ap);
    REAL(open64);
    const int fd = real_open64(path, flags, mode);
    afterOpen(AT_FDCWD, path, flags, mode, fd);
    return fd;
}

/* The fortified variant takes no mode, so 0 is logged as the mode. */
EXPORT int __open_2(const char *path, int flags)
{
    REAL(__open_2);
    const int fd = real___open_2(path, flags);
    afterOpen(AT_FDCWD, path, flags, 0, fd);
    return fd;
}

EXPORT int __open64_2(const char *path, int flags)
{
    REAL(__open64_2);
    const int fd = real___open64_2(path, flags);
    afterOpen(AT_FDCWD, path, flags, 0, fd);
    return fd;
}

EXPORT int openat(int dirfd, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeArgument(flags, ap);
    va_end(ap);
    REAL(openat);
    const int fd = real_openat(dirfd, path, flags, mode);
    afterOpen(dirfd, path, flags, mode, fd);
    return fd;
}

EXPORT int openat64(int dirfd, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeArgument(flags, ap);
    va_end(ap);
    REAL(openat64);
    const int fd = real_openat64(dirfd, path, flags, mode);
    afterOpen(dirfd, path, flags, mode, fd);
    return fd;
}

EXPORT int __openat_2(int dirfd, const char *path, int flags)
{
    REAL(__openat_2);
    const int fd = real___openat_2(dirfd, path, flags);
    afterOpen(dirfd, path, flags, 0, fd);
    return fd;
}

EXPORT int __openat64_2(int dirfd, const char *path, int flags)
{
    REAL(__openat64_2);
    const int fd = real___openat64_2(dirfd, path, flags);
    afterOpen(dirfd, path, flags, 0, fd);
    return fd;
}

EXPORT int creat(const char *path, mode_t mode)
{
    REAL(creat);
    const int fd = real_creat(path, mode);
    /* Logged with the flags creat is defined to use. */
    afterOpen(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode, fd);
    return fd;
}

EXPORT int creat64(const char *path, mode_t mode)
{
    REAL(creat64);
    const int fd = real_creat64(path, mode);
    afterOpen(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode, fd);
    return fd;
}

/* The temporary-file makers open inside the C library, out of reach: the file
   they made is logged as the exclusive create it was. */
#define TEMP_MAKER(name, params, args)                                                                                 \
    EXPORT int name params                                                                                             \
    {                                                                                                                  \
        REAL(name);                                                                                                    \
        const int fd = real_##name args;                                                                               \
        afterOpen(AT_FDCWD, templ, O_RDWR | O_CREAT | O_EXCL, 0600, fd);                                               \
        return fd;                                                                                                     \
    }
/* After the call templ holds the generated name; on failure fd is negative and afterOpen logs
   nothing. The flags logged are fixed, not any flags the caller passed to the mkostemp variants. */
TEMP_MAKER(mkstemp, (char *templ), (templ))
TEMP_MAKER(mkstemp64, (char *templ), (templ))
TEMP_MAKER(mkostemp, (char *templ, int flags), (templ, flags))
TEMP_MAKER(mkostemp64, (char *templ, int flags), (templ, flags))
TEMP_MAKER(mkstemps, (char *templ, int suffix), (templ, suffix))
TEMP_MAKER(mkstemps64, (char *templ, int suffix), (templ, suffix))
TEMP_MAKER(mkostemps, (char *templ, int suffix, int flags), (templ, suffix, flags))
TEMP_MAKER(mkostemps64, (char *templ, int suffix, int flags), (templ, suffix, flags))

EXPORT char *mkdtemp(char *templ)
{
    REAL(mkdtemp);
    char *made = real_mkdtemp(templ);
    char abs[PATH_MAX];
    /* made points into templ; a folder made under the root is logged with mode 0700. */
    if (made && recordedPath(AT_FDCWD, made, abs))
        logPlain(PomuOpMkdir, -1, -1, 0, 0700, 0, 0, abs, NULL);
    return made;
}

static int writesStream(const char *mode)
{
    /* Write, append and update modes all count, so "r+" counts through its '+'. */
    return mode && (strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+'));
}

static void streamOpened(const char *path, const char *mode)
{
    char abs[PATH_MAX];
    if (writesStream(mode) && recordedPath(AT_FDCWD, path, abs))
        logPlain(PomuOpUnmodelled, -1, -1, 0, 0, 0, 0, abs, "fopen");
}

EXPORT FILE *fopen(const char *path, const char *mode)
{
    REAL(fopen);
    FILE *f = real_fopen(path, mode);
    if (f)
        streamOpened(path, mode);
    return f;
}

EXPORT FILE *fopen64(const char *path, const char *mode)
{
    REAL(fopen64);
    FILE *f = real_fopen64(path, mode);
    if (f)
        streamOpened(path, mode);
    return f;
}

EXPORT FILE *freopen(const char *path, const char *mode, FILE *stream)
{
    REAL(freopen);
    FILE *f = real_freopen(path, mode, stream);
    /* A null path only changes the mode of the stream already open, so nothing is logged. */
    if (f && path)
        streamOpened(path, mode);
    return f;
}

/* ---- descriptors ------------------------------------------------------------ */

EXPORT int close(int fd)
{
    /* Checked before the real close, since afterwards fstat on the closed descriptor fails and the
       file could no longer be told. */
    const int wasTracked = isTracked(fd);
    REAL(close);
    const int rc = real_close(fd);
    /* The descriptor is gone whatever close answered. */
    if (wasTracked) {
        untrack(fd);
        /* The close record follows the real close, so the log shows it in the order the calls
           returned. */
        logPlain(PomuOpClose, fd, -1, 0, 0, 0, 0, NULL, NULL);
    }
    return rc;
}

static void duplicated(int from, int to, int fromTracked, int toTracked)
{
    /* A negative target means the duplication failed. */
    if (to < 0)
        return;
    /* An untracked source copied over a tracked target silently closed the target's file, so that
       close is logged: dup2(5, 7) with 7 tracked and 5 not logs a close of 7. */
    if (toTracked && !fromTracked) {
        untrack(to);
        logPlain(PomuOpClose, to, -1, 0, 0, 0, 0, NULL, NULL);
    }
    /* A tracked source makes the target tracked on the same file and logs a dup with the new
       descriptor as fd2. */
    if (fromTracked) {
        track(to);
        logPlain(PomuOpDup, from, to, 0, 0, 0, 0, NULL, NULL);
    } else {
        untrack(to);
    }
}

EXPORT int dup(int fd)
{
    REAL(dup);
    /* Both tracked states are read before the real call, while the target still holds its old
       file. */
    const int t = isTracked(fd);
    const int to = real_dup(fd);
    duplicated(fd, to, t, 0);
    return to;
}

EXPORT int dup2(int fd, int to)
{
    REAL(dup2);
    const int t = isTracked(fd);
    /* dup2 with equal descriptors changes nothing, so the target's state is not read and nothing
       is logged. */
    const int was = fd != to && isTracked(to);
    const int rc = real_dup2(fd, to);
    if (rc >= 0 && fd != to)
        duplicated(fd, rc, t, was);
    return rc;
}

EXPORT int dup3(int fd, int to, int flags)
{
    REAL(dup3);
    const int t = isTracked(fd);
    /* dup3 fails on equal descriptors, so no equality test is needed; the result is handled only
       on success. */
    const int was = isTracked(to);
    const int rc = real_dup3(fd, to, flags);
    if (rc >= 0)
        duplicated(fd, rc, t, was);
    return rc;
}

static int afterFcntl(int fd, int cmd, int rc)
{
    /* Only these two commands make a descriptor; the new one was free before, so no file of its
       own was closed. */
    if (rc >= 0 && (cmd == F_DUPFD || cmd == F_DUPFD_CLOEXEC))
        duplicated(fd, rc, isTracked(fd), 0);
    return rc;
}

EXPORT int fcntl(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    /* The third argument is read as a pointer and handed to the real call unchanged. */
    void *arg = va_arg(ap, void *);
    va_end(ap);
    REAL(fcntl);
    return afterFcntl(fd, cmd, real_fcntl(fd, cmd, arg));
}

EXPORT int fcntl64(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    REAL(fcntl64);
    return afterFcntl(fd, cmd, real_fcntl64(fd, cmd, arg));
}

/* ---- data ------------------------------------------------------------------- */

EXPORT ssize_t write(int fd, const void *buffer, size_t size)
{
    REAL(write);
    /* The real call runs first; only a successful write to a tracked descriptor is logged. */
    const ssize_t n = real_write(fd, buffer, size);
    if (n > 0 && isTracked(fd)) {
        const struct iovec data = {(void *)buffer, (size_t)n};
        /* The start offset comes from the position after the write, which also fits O_APPEND,
           where the data went to the old end. */
        logWrite(fd, position(fd) - n, &data, 1, n);
    }
    return n;
}

EXPORT ssize_t pwrite(int fd, const void *buffer, size_t size, off_t offset)
{
    REAL(pwrite);
    /* pwrite leaves the position alone, so the given offset is logged as is. */
    const ssize_t n = real_pwrite(fd, buffer, size, offset);
    if (n > 0 && isTracked(fd)) {
        const struct iovec data = {(void *)buffer, (size_t)n};
        logWrite(fd, offset, &data, 1, n);
    }
    return n;
}

EXPORT ssize_t pwrite64(int fd, const void *buffer, size_t size, off64_t offset)
{
    REAL(pwrite64);
    const ssize_t n = real_pwrite64(fd, buffer, size, offset);
    if (n > 0 && isTracked(fd)) {
        const struct iovec data = {(void *)buffer, (size_t)n};
        logWrite(fd, offset, &data, 1, n);
    }
    return n;
}

EXPORT ssize_t writev(int fd, const struct iovec *iov, int count)
{
    REAL(writev);
    const ssize_t n = real_writev(fd, iov, count);
    /* The caller's pieces go to logRecord, which keeps only the n bytes written. */
    if (n > 0 && isTracked(fd))
        logWrite(fd, position(fd) - n, iov, count, n);
    return n;
}

EXPORT ssize_t pwritev(int fd, const struct iovec *iov, int count, off_t offset)
{
    REAL(pwritev);
    const ssize_t n = real_pwritev(fd, iov, count, offset);
    if (n > 0 && isTracked(fd))
        logWrite(fd, offset, iov, count, n);
    return n;
}

EXPORT ssize_t pwritev64(int fd, const struct iovec *iov, int count, off64_t offset)
{
    REAL(pwritev64);
    const ssize_t n = real_pwritev64(fd, iov, count, offset);
    if (n > 0 && isTracked(fd))
        logWrite(fd, offset, iov, count, n);
    return n;
}

EXPORT ssize_t pwritev2(int fd, const struct iovec *iov, int count, off_t offset, int flags)
{
    REAL(pwritev2);
    const ssize_t n = real_pwritev2(fd, iov, count, offset, flags);
    /* An offset of -1 means the current position is used and advanced, so the start is computed as
       for writev. */
    if (n > 0 && isTracked(fd))
        logWrite(fd, offset == -1 ? position(fd) - n : offset, iov, count, n);
    return n;
}

EXPORT ssize_t pwritev64v2(int fd, const struct iovec *iov, int count, off64_t offset, int flags)
{
    REAL(pwritev64v2);
    const ssize_t n = real_pwritev64v2(fd, iov, count, offset, flags);
    if (n > 0 && isTracked(fd))
        logWrite(fd, offset == -1 ? position(fd) - n : offset, iov, count, n);
    return n;
}

EXPORT int ftruncate(int fd, off_t length)
{
    REAL(ftruncate);
    const int rc = real_ftruncate(fd, length);
    /* Logged only on success: the length is the new size and no offset is used. */
    if (rc == 0 && isTracked(fd))
        logPlain(PomuOpTruncate, fd, -1, 0, 0, 0, length, NULL, NULL);
    return rc;
}

EXPORT int ftruncate64(int fd, off64_t length)
{
    REAL(ftruncate64);
    const int rc = real_ftruncate64(fd, length);
    if (rc == 0 && isTracked(fd))
        logPlain(PomuOpTruncate, fd, -1, 0, 0, 0, length, NULL, NULL);
    return rc;
}

EXPORT int truncate(const char *path, off_t length)
{
    REAL(truncate);
    const int rc = real_truncate(path, length);
    char abs[PATH_MAX];
    /* By path: fd -1 with the absolute path, as FileOpLog.h describes for a truncation by name. */
    if (rc == 0 && recordedPath(AT_FDCWD, path, abs))
        logPlain(PomuOpTruncate, -1, -1, 0, 0, 0, length, abs, NULL);
    return rc;
}

EXPORT int truncate64(const char *path, off64_t length)
{
    REAL(truncate64);
    const int rc = real_truncate64(path, length);
    char abs[PATH_MAX];
    if (rc == 0 && recordedPath(AT_FDCWD, path, abs))
        logPlain(PomuOpTruncate, -1, -1, 0, 0, 0, length, abs, NULL);
    return rc;
}

static void allocated(int fd, int mode, int64_t offset, int64_t length)
{
    if (!isTracked(fd))
        return;
    /* Any mode bit besides FALLOC_FL_KEEP_SIZE (for example a punched hole) is unmodelled;
       FALLOC_FL_KEEP_SIZE alone leaves the size as it was and logs nothing; mode 0 grows the file
       to offset + length. */
    if (mode & ~FALLOC_FL_KEEP_SIZE)
        logPlain(PomuOpUnmodelled, fd, -1, mode, 0, offset, length, NULL, "fallocate");
    else if (!(mode & FALLOC_FL_KEEP_SIZE))
        logPlain(PomuOpAllocate, fd, -1, 0, 0, offset, length, NULL, NULL);
}

EXPORT int fallocate(int fd, int mode, off_t offset, off_t length)
{
    REAL(fallocate);
    const int rc = real_fallocate(fd, mode, offset, length);
    if (rc == 0)
        allocated(fd, mode, offset, length);
    return rc;
}

EXPORT int fallocate64(int fd, int mode, off64_t offset, off64_t length)
{
    REAL(fallocate64);
    const int rc = real_fallocate64(fd, mode, offset, length);
    if (rc == 0)
        allocated(fd, mode, offset, length);
    return rc;
}

EXPORT int posix_fallocate(int fd, off_t offset, off_t length)
{
    REAL(posix_fallocate);
    const int rc = real_posix_fallocate(fd, offset, length);
    /* posix_fallocate has no mode argument, so it is treated as mode 0. */
    if (rc == 0)
        allocated(fd, 0, offset, length);
    return rc;
}

EXPORT int posix_fallocate64(int fd, off64_t offset, off64_t length)
{
    REAL(posix_fallocate64);
    const int rc = real_posix_fallocate64(fd, offset, length);
    if (rc == 0)
        allocated(fd, 0, offset, length);
    return rc;
}

EXPORT void *mmap(void *address, size_t length, int protection, int flags, int fd, off_t offset)
{
    REAL(mmap);
    /* A writable shared mapping changes the file through memory, not through any write call, so it
       is logged as unmodelled before the mapping is made; private and read-only mappings log
       nothing. */
    if ((flags & MAP_SHARED) && (protection & PROT_WRITE) && isTracked(fd))
        logPlain(PomuOpUnmodelled, fd, -1, flags, 0, offset, (int64_t)length, NULL, "mmap");
    return real_mmap(address, length, protection, flags, fd, offset);
}

EXPORT void *mmap64(void *address, size_t length, int protection, int flags, int fd, off64_t offset)
{
    REAL(mmap64);
    if ((flags & MAP_SHARED) && (protection & PROT_WRITE) && isTracked(fd))
        logPlain(PomuOpUnmodelled, fd, -1, flags, 0, offset, (int64_t)length, NULL, "mmap");
    return real_mmap64(address, length, protection, flags, fd, offset);
}

EXPORT int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    /* FICLONE and FICLONERANGE are issued on the destination descriptor; on a tracked one they
       fail with EOPNOTSUPP without reaching the kernel, and every other request passes through. */
    if ((request == FICLONE || request == FICLONERANGE) && isTracked(fd)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    REAL(ioctl);
    return real_ioctl(fd, request, arg);
}

EXPORT ssize_t sendfile(int out, int in, off_t *offset, size_t count)
{
    /* Only the destination matters: sending into a tracked file fails with EINVAL, while reading
       from one is allowed. */
    if (isTracked(out)) {
        errno = EINVAL;
        return -1;
    }
    REAL(sendfile);
    return real_sendfile(out, in, offset, count);
}

EXPORT ssize_t sendfile64(int out, int in, off64_t *offset, size_t count)
{
    if (isTracked(out)) {
        errno = EINVAL;
        return -1;
    }
    REAL(sendfile64);
    return real_sendfile64(out, in, offset, count);
}

EXPORT ssize_t copy_file_range(int in, off64_t *inOffset, int out, off64_t *outOffset, size_t count, unsigned int flags)
{
    /* Refused with EXDEV, the error for a copy the kernel cannot do between these files. */
    if (isTracked(out)) {
        errno = EXDEV;
        return -1;
    }
    REAL(copy_file_range);
    return real_copy_file_range(in, inOffset, out, outOffset, count, flags);
}

/* ---- durability --------------------------------------------------------------- */

EXPORT int fsync(int fd)
{
    REAL(fsync);
    const int rc = real_fsync(fd);
    /* fsync and fdatasync write the same record kind, so the log does not tell them apart; a
       failed sync logs nothing. */
    if (rc == 0 && isTracked(fd))
        logPlain(PomuOpSync, fd, -1, 0, 0, 0, 0, NULL, NULL);
    return rc;
}

EXPORT int fdatasync(int fd)
{
    REAL(fdatasync);
    const int rc = real_fdatasync(fd);
    if (rc == 0 && isTracked(fd))
        logPlain(PomuOpSync, fd, -1, 0, 0, 0, 0, NULL, NULL);
    return rc;
}

EXPORT int syncfs(int fd)
{
    REAL(syncfs);
    const int rc = real_syncfs(fd);
    /* Logged whatever descriptor is given, tracked or not, since it may cover the recorded
       folder's file system; the descriptor is recorded as passed. */
    if (rc == 0)
        logPlain(PomuOpSyncAll, fd, -1, 0, 0, 0, 0, NULL, NULL);
    return rc;
}

EXPORT void sync(void)
{
    REAL(sync);
    real_sync();
    /* sync returns nothing, so it is always logged after the call. */
    logPlain(PomuOpSyncAll, -1, -1, 0, 0, 0, 0, NULL, NULL);
}

/* ---- names -------------------------------------------------------------------- */

static void renamed(int fromDir, const char *from, int toDir, const char *to, unsigned flags)
{
    /* Both paths are resolved separately, since either side alone may lie in the root. */
    if (logFd < 0)
        return;
    char a[PATH_MAX], b[PATH_MAX];
    const int knownA = absolutePath(fromDir, from, a);
    const int knownB = absolutePath(toDir, to, b);
    const int inA = knownA && underRoot(a);
    const int inB = knownB && underRoot(b);
    /* A rename with neither side under the root is not recorded. */
    if (!inA && !inB)
        return;
    /* A name moved into or out of the root, or two names swapped with RENAME_EXCHANGE, is
       unmodelled and named by the side that lies inside; renaming "/root/a" to a path outside the
       root is one such case. */
    if (inA != inB || (flags & RENAME_EXCHANGE))
        logPlain(PomuOpUnmodelled, -1, -1, (int)flags, 0, 0, 0, inA ? a : b, "rename");
    else
        logPlain(PomuOpRename, -1, -1, (int)flags, 0, 0, 0, a, b);
}

EXPORT int rename(const char *from, const char *to)
{
    REAL(rename);
    const int rc = real_rename(from, to);
    if (rc == 0)
        renamed(AT_FDCWD, from, AT_FDCWD, to, 0);
    return rc;
}

EXPORT int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    REAL(renameat);
    const int rc = real_renameat(fromDir, from, toDir, to);
    if (rc == 0)
        renamed(fromDir, from, toDir, to, 0);
    return rc;
}

EXPORT int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    REAL(renameat2);
    const int rc = real_renameat2(fromDir, from, toDir, to, flags);
    if (rc == 0)
        renamed(fromDir, from, toDir, to, flags);
    return rc;
}

static void removed(int dirfd, const char *path, int folder)
{
    char abs[PATH_MAX];
    /* The record kind follows the call's own request, AT_REMOVEDIR or rmdir, not a look at the
       disk. */
    if (recordedPath(dirfd, path, abs))
        logPlain(folder ? PomuOpRmdir : PomuOpUnlink, -1, -1, 0, 0, 0, 0, abs, NULL);
}

EXPORT int unlink(const char *path)
{
    REAL(unlink);
    const int rc = real_unlink(path);
    if (rc == 0)
        removed(AT_FDCWD, path, 0);
    return rc;
}

EXPORT int unlinkat(int dirfd, const char *path, int flags)
{
    REAL(unlinkat);
    const int rc = real_unlinkat(dirfd, path, flags);
    if (rc == 0)
        removed(dirfd, path, (flags & AT_REMOVEDIR) != 0);
    return rc;
}

EXPORT int rmdir(const char *path)
{
    REAL(rmdir);
    const int rc = real_rmdir(path);
    if (rc == 0)
        removed(AT_FDCWD, path, 1);
    return rc;
}

EXPORT int remove(const char *path)
{
    /* The C library's remove calls unlink and rmdir inside itself. */
    char abs[PATH_MAX];
    /* Both the path test and the folder test run before the real remove, while the entry still
       exists; AT_SYMLINK_NOFOLLOW makes a symbolic link to a folder count as a file. */
    const int recorded = recordedPath(AT_FDCWD, path, abs);
    struct stat st;
    const int folder =
        recorded && syscall(SYS_newfstatat, AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    REAL(remove);
    const int rc = real_remove(path);
    if (rc == 0 && recorded)
        logPlain(folder ? PomuOpRmdir : PomuOpUnlink, -1, -1, 0, 0, 0, 0, abs, NULL);
    return rc;
}

static void madeFolder(int dirfd, const char *path, mode_t mode)
{
    char abs[PATH_MAX];
    /* The mode is logged as the caller gave it. */
    if (recordedPath(dirfd, path, abs))
        logPlain(PomuOpMkdir, -1, -1, 0, mode, 0, 0, abs, NULL);
}

EXPORT int mkdir(const char *path, mode_t mode)
{
    REAL(mkdir);
    const int rc = real_mkdir(path, mode);
    if (rc == 0)
        madeFolder(AT_FDCWD, path, mode);
    return rc;
}

EXPORT int mkdirat(int dirfd, const char *path, mode_t mode)
{
    REAL(mkdirat);
    const int rc = real_mkdirat(dirfd, path, mode);
    if (rc == 0)
        madeFolder(dirfd, path, mode);
    return rc;
}

static void linked(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    if (logFd < 0)
        return;
    char a[PATH_MAX], b[PATH_MAX];
    /* Only the new name decides whether the link is recorded; a new name outside the root logs
       nothing. */
    const int inB = absolutePath(toDir, to, b) && underRoot(b);
    if (!inB)
        return;
    /* A name given to an open descriptor's file (an unnamed temporary file
       put in place): by the descriptor itself, or by its /proc link. */
    int fd = -1;
    /* With AT_EMPTY_PATH and an empty source, the file is the one fromDir itself is open on. */
    if ((flags & AT_EMPTY_PATH) && from && !from[0])
        fd = fromDir;
    else if ((flags & AT_SYMLINK_FOLLOW) && from && sscanf(from, "/proc/self/fd/%d", &fd) != 1)
        fd = -1;
    /* A tracked descriptor is logged with no source path, as FileOpLog.h describes; an untracked
       descriptor, or a source path outside the root or unresolvable, is unmodelled under the new
       name; otherwise both paths are logged. */
    if (fd >= 0 && isTracked(fd))
        logPlain(PomuOpLink, fd, -1, flags, 0, 0, 0, NULL, b);
    else if (fd >= 0 || !absolutePath(fromDir, from, a) || !underRoot(a))
        logPlain(PomuOpUnmodelled, -1, -1, flags, 0, 0, 0, b, "link");
    else
        logPlain(PomuOpLink, -1, -1, flags, 0, 0, 0, a, b);
}

EXPORT int link(const char *from, const char *to)
{
    REAL(link);
    const int rc = real_link(from, to);
    if (rc == 0)
        linked(AT_FDCWD, from, AT_FDCWD, to, 0);
    return rc;
}

EXPORT int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    REAL(linkat);
    const int rc = real_linkat(fromDir, from, toDir, to, flags);
    if (rc == 0)
        linked(fromDir, from, toDir, to, flags);
    return rc;
}

static void symlinked(int dirfd, const char *path)
{
    char abs[PATH_MAX];
    /* Symbolic links made under the root are always unmodelled. */
    if (recordedPath(dirfd, path, abs))
        logPlain(PomuOpUnmodelled, -1, -1, 0, 0, 0, 0, abs, "symlink");
}

EXPORT int symlink(const char *target, const char *path)
{
    REAL(symlink);
    const int rc = real_symlink(target, path);
    if (rc == 0)
        symlinked(AT_FDCWD, path);
    return rc;
}

EXPORT int symlinkat(const char *target, int dirfd, const char *path)
{
    REAL(symlinkat);
    const int rc = real_symlinkat(target, dirfd, path);
    if (rc == 0)
        symlinked(dirfd, path);
    return rc;
}

/* ---- modes -------------------------------------------------------------------- */

EXPORT int chmod(const char *path, mode_t mode)
{
    REAL(chmod);
    const int rc = real_chmod(path, mode);
    char abs[PATH_MAX];
    /* The mode is logged as given, with fd -1 and the absolute path. */
    if (rc == 0 && recordedPath(AT_FDCWD, path, abs))
        logPlain(PomuOpChmod, -1, -1, 0, mode, 0, 0, abs, NULL);
    return rc;
}

EXPORT int fchmodat(int dirfd, const char *path, mode_t mode, int flags)
{
    REAL(fchmodat);
    const int rc = real_fchmodat(dirfd, path, mode, flags);
    char abs[PATH_MAX];
    /* Only the resolved path and mode are logged, not the flags. */
    if (rc == 0 && recordedPath(dirfd, path, abs))
        logPlain(PomuOpChmod, -1, -1, 0, mode, 0, 0, abs, NULL);
    return rc;
}

EXPORT int fchmod(int fd, mode_t mode)
{
    REAL(fchmod);
    const int rc = real_fchmod(fd, mode);
    /* By descriptor: fd is recorded and the path left empty. */
    if (rc == 0 && isTracked(fd))
        logPlain(PomuOpChmod, fd, -1, 0, mode, 0, 0, NULL, NULL);
    return rc;
}
