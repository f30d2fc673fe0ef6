#pragma once

// The log the file-operation recorder (FileOpRecorder.c, preloaded into a
// child process) writes and the crash-state replayer (CrashStates.h) reads:
// one record per operation on a file under the recorded folder, in the order
// the calls returned. A record is this header, then pathSize bytes of path,
// path2Size bytes of a second path, and dataSize bytes of data.
//
// Shared by C and C++: plain types only.

#include <stdint.h>

#define POMU_FILEOP_MAGIC 0x504f4d55u /* "POMU" */

enum PomuFileOp {
    /* path opened as fd with flags and mode (a created file: O_CREAT; an
       unnamed file in the folder path: O_TMPFILE) */
    PomuOpOpen = 1,
    PomuOpClose = 2,
    /* fd duplicated as fd2 */
    PomuOpDup = 3,
    /* data written to fd at offset */
    PomuOpWrite = 4,
    /* fd (or path when fd is -1) cut or grown to length */
    PomuOpTruncate = 5,
    /* fsync or fdatasync of fd */
    PomuOpSync = 6,
    /* sync() or syncfs(): everything on the disk */
    PomuOpSyncAll = 7,
    /* path renamed to path2 */
    PomuOpRename = 8,
    PomuOpUnlink = 9,
    PomuOpRmdir = 10,
    /* a folder made at path with mode */
    PomuOpMkdir = 11,
    /* path2 made a second name of path, or of fd's file when path is empty */
    PomuOpLink = 12,
    /* mode of path (fd -1) or of fd */
    PomuOpChmod = 13,
    /* fd grown to offset + length */
    PomuOpAllocate = 14,
    /* the workload's own note (path holds the text) */
    PomuOpMarker = 15,
    /* a call the crash model does not know, on a recorded file: path2 names it */
    PomuOpUnmodelled = 16,
};

struct PomuFileOpRecord
{
    uint32_t magic;
    uint32_t op;
    int32_t fd;
    int32_t fd2;
    int32_t flags;
    uint32_t mode;
    int64_t offset;
    int64_t length;
    uint32_t pathSize;
    uint32_t path2Size;
    uint64_t dataSize;
};

/* The environment the recorder reads: the log file it appends to, and the
   folder whose files it records (an absolute path without a trailing slash). */
#define POMU_FILEOP_LOG_ENV "POMU_FILEOP_LOG"
#define POMU_FILEOP_ROOT_ENV "POMU_FILEOP_ROOT"
/* The recorder's function a workload calls (found with dlsym) to note a point
   of its own in the log. */
#define POMU_FILEOP_MARKER_SYMBOL "pomu_fileop_marker"
