// A preloaded library that counts a program's calls on the files of a test
// and makes one of them fail, or kills the program there, so that a test can
// walk a document's whole life one failure point at a time.
//
// Asked through the environment, in processes whose program name is listed:
//   SCANDOR_FAULT_PROGRAMS  comma list of program names (argv[0]'s last part)
//   SCANDOR_FAULT_DIRS      colon list of folders; only calls on paths below
//                           them count, so that the libraries' own files
//                           (fonts, language data, locales) keep the numbers
//                           of a run stable
//   SCANDOR_FAULT_AT        the point (1-based) to fail; none: count only
//   SCANDOR_FAULT_ACTION    "kill" (SIGKILL before the call is made; the
//                           first process of a process namespace, which its
//                           own SIGKILL does not reach, ends at once instead,
//                           and takes every process of its namespace with
//                           it, as a machine that loses power) or "stop"
//                           (SIGSTOP before the call: the test ends the
//                           program, or its machine, itself) or "errno" (an
//                           error that very call can return, chosen by the
//                           point's number) or an errno name
//   SCANDOR_FAULT_FIRED     a file made when the fault fires; a fault fires
//                           only while it does not exist, so a program the
//                           runner starts again does not meet it a second time
//   SCANDOR_FAULT_TRACE     a path prefix: every counted call is appended to
//                           "<prefix><program>.<pid>" as "N call errno path"
//                           at once, which survives a kill
//   SCANDOR_FAULT_REPORT    set: the count goes to standard error at exit
//   SCANDOR_FAULT_FORKS     comma list of program names whose fork children
//                           (a worker that does the program's work without
//                           executing anything) count on, from
//                           ForkFirstPoint up, into a trace of their own
//
// Only calls made through the dynamic linker are seen: glibc's internal ones
// (the writes of stdio, the open of mkostemp) are caught at their public
// entry instead. A fork's child counts nothing until it executes a program,
// unless its program is one of SCANDOR_FAULT_FORKS.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

// Folders after the sixteenth in SCANDOR_FAULT_DIRS are left out by setUp, so calls below them are
// not counted.
#define MAX_DIRS 16

// Zero until setUp has run to its end, and again in a fork child that does not count. While it is
// zero the wrappers only forward to the real calls.
static int active;
// Compared with a count that starts at 1, so 0 never matches and the run only counts.
static long faultAt;
static int faultKill;
static int faultStop;
static int fixedErrno;
// Folder paths without trailing slashes; dirLengths holds the length of the entry at the same
// index, and dirCount tells how many of both are set.
static char* dirs[MAX_DIRS];
static size_t dirLengths[MAX_DIRS];
static int dirCount;
static const char* firedPath;
static int traceFd = -1;
static int report;
// Atomic because threads of the program may reach counted calls at once; each call must get a
// number of its own.
static atomic_long counter;

// RTLD_NEXT searches the libraries loaded after this one, so it finds the real function and not
// the wrapper of the same name. A plain call by name from this library would come back to the
// wrapper.
static void* next(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

// Declares real_<name> in the enclosing block and looks it up on first use. It expands to a
// declaration and an if statement, so it needs a braced block, and must stand before the first use
// of real_<name>. Each place that uses it keeps its own static pointer.
#define REAL(ret, name, ...)                                                                       \
    static ret (*real_##name)(__VA_ARGS__);                                                        \
    if (!real_##name)                                                                              \
        real_##name = (ret(*)(__VA_ARGS__))next(#name);

// Only a whole part matches: in "scan,scanner" the name "scan" equals the first part, while
// "scanner" fails on length (7 against 4) before any text is compared. A null or empty list
// matches nothing.
static int listed(const char* list, const char* name, char separator) {
    size_t length = strlen(name);
    for (const char* at = list; at && *at;) {
        const char* end = strchr(at, separator);
        size_t part = end ? (size_t)(end - at) : strlen(at);
        if (part == length && strncmp(at, name, length) == 0)
            return 1;
        at = end ? end + 1 : NULL;
    }
    return 0;
}

// Gives 0 for a name not in the table. That covers "kill", "stop" and "errno", and the 0 makes
// point choose through errnoFor instead.
static int errnoByName(const char* name) {
    static const struct {
        const char* name;
        int value;
    } names[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EINTR", EINTR},
                 {"EDQUOT", EDQUOT}, {"EROFS", EROFS},   {"EPERM", EPERM}};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (strcmp(names[i].name, name) == 0)
            return names[i].value;
    return 0;
}

// The first point of a fork child: far beyond any count of its parent, so
// that the two never share a number.
#define ForkFirstPoint 1000000L

// Settled in setUp from the process's own name, since a fork child keeps that name and only has to
// read the answer.
static int countsInForks;
static const char* tracePrefix;

// The process id in the name gives a fork child a file of its own. O_APPEND keeps earlier lines
// when a program executes itself again under the same id, and O_CLOEXEC keeps the descriptor out
// of executed programs.
static void openTrace(void) {
    char path[4096];
    snprintf(path, sizeof path, "%s%s.%ld", tracePrefix, program_invocation_short_name,
             (long)getpid());
    // The real open is used here so that opening the trace is never a counted call itself.
    REAL(int, open, const char*, int, ...);
    traceFd = real_open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

// Runs in the child on each fork, through pthread_atfork. The counter is set to 999999, so the
// child's first call becomes point 1000000. Every counting child starts there, so siblings share
// numbers and only the process id in the trace name tells them apart.
static void onForkChild(void) {
    if (!countsInForks) {
        // Only this process's copy of the flag changes; the parent counts on. A program the child
        // executes loads the library afresh and decides again in setUp.
        active = 0;
        return;
    }
    atomic_store(&counter, ForkFirstPoint - 1);
    if (traceFd >= 0) {
        REAL(int, close, int);
        // The inherited descriptor still leads to the parent's trace, so it has to go before
        // openTrace makes one under the child's own process id.
        real_close(traceFd);
        traceFd = -1;
        openTrace();
    }
}

// Registered with atexit, so it runs on a normal exit but not after _exit or a fatal signal. In a
// counting fork child the number keeps its offset: three counted calls print 1000002.
static void writeReport(void) {
    if (active && report) {
        char line[96];
        int n = snprintf(line, sizeof line, "fault points counted in %s: %ld\n",
                         program_invocation_short_name, atomic_load(&counter));
        REAL(ssize_t, write, int, const void*, size_t);
        if (n > 0)
            (void)real_write(2, line, (size_t)n);
    }
}

// Runs as the library is loaded, before main. A process whose name is not listed returns at once
// with active still 0, so its calls go through unchanged, with no trace and no report.
__attribute__((constructor)) static void setUp(void) {
    const char* programs = getenv("SCANDOR_FAULT_PROGRAMS");
    if (!programs || !listed(programs, program_invocation_short_name, ','))
        return;
    const char* folders = getenv("SCANDOR_FAULT_DIRS");
    for (const char* at = folders; at && *at && dirCount < MAX_DIRS;) {
        const char* end = strchr(at, ':');
        size_t part = end ? (size_t)(end - at) : strlen(at);
        // "/tmp/a/" is kept as "/tmp/a", because underDirs expects the slash to follow the stored
        // text. A lone "/" is not shortened to nothing.
        while (part > 1 && at[part - 1] == '/')
            --part;
        // Empty parts, as between the colons of "/a::/b", are skipped: a stored length of 0 would
        // match every absolute path.
        if (part > 0) {
            dirs[dirCount] = strndup(at, part);
            dirLengths[dirCount++] = part;
        }
        at = end ? end + 1 : NULL;
    }
    const char* at = getenv("SCANDOR_FAULT_AT");
    // atol gives 0 for text that is no number, which means counting only.
    faultAt = at ? atol(at) : 0;
    const char* action = getenv("SCANDOR_FAULT_ACTION");
    faultKill = action && strcmp(action, "kill") == 0;
    faultStop = action && strcmp(action, "stop") == 0;
    // At most one of faultKill, faultStop and fixedErrno is set. With "errno", an unknown word or
    // no action all three stay 0, and the error is chosen for each kind of call.
    fixedErrno = action ? errnoByName(action) : 0;
    firedPath = getenv("SCANDOR_FAULT_FIRED");
    report = getenv("SCANDOR_FAULT_REPORT") != NULL;
    const char* forks = getenv("SCANDOR_FAULT_FORKS");
    countsInForks = forks && listed(forks, program_invocation_short_name, ',');
    tracePrefix = getenv("SCANDOR_FAULT_TRACE");
    if (tracePrefix)
        openTrace();
    // Only the child needs a handler; the parent's count and trace go on as they were.
    pthread_atfork(NULL, NULL, onForkChild);
    atexit(writeReport);
    // Set last, so that no call made during the set-up above takes a number and shifts the points
    // of the run.
    active = 1;
}

// Compares text only; links and ".." are not resolved. The character after the prefix must be a
// slash or the end: "/srv/doc" covers "/srv/doc" and "/srv/doc/a" but not "/srv/docs". With no
// folders given, nothing is counted.
static int underDirs(const char* path) {
    if (!path)
        return 0;
    for (int i = 0; i < dirCount; ++i)
        if (strncmp(path, dirs[i], dirLengths[i]) == 0 &&
            (path[dirLengths[i]] == '/' || path[dirLengths[i]] == '\0'))
            return 1;
    return 0;
}

// The path a descriptor stands for, in `buffer`; empty when unknown.
static const char* fdPath(int fd, char* buffer, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink writes no terminator, so one byte is held back for it. A pipe or socket reads as
    // text like "pipe:[123]", which lies below no absolute folder and so is not counted. A deleted
    // file keeps its old path with " (deleted)" after it.
    ssize_t n = readlink(link, buffer, size - 1);
    buffer[n > 0 ? n : 0] = '\0';
    return buffer;
}

// A path as given, relative to a folder descriptor, or through /proc/self/fd.
static const char* fullPath(int dirFd, const char* path, char* buffer, size_t size) {
    // A null path stays null and underDirs turns it down, so the real call gets to report it.
    if (!path)
        return NULL;
    // Such a path names an open descriptor, and the file behind it decides whether the call
    // counts. The prefix is 14 characters long, so "/proc/self/fd/7" leaves "7" for atoi.
    if (strncmp(path, "/proc/self/fd/", 14) == 0)
        return fdPath(atoi(path + 14), buffer, size);
    // Paths relative to the current directory stay as written and are not joined to it, so they
    // match only a folder listed in the same relative form.
    if (path[0] == '/' || dirFd == AT_FDCWD)
        return path;
    fdPath(dirFd, buffer, size);
    size_t length = strlen(buffer);
    // Room is needed for the slash and the terminator too. With 4096 bytes and a folder of 100
    // characters, a path of 3994 just fits (100 + 1 + 3994 + 1); one of 3995 is returned unjoined.
    if (length + 1 + strlen(path) >= size)
        return path;
    buffer[length] = '/';
    strcpy(buffer + length + 1, path);
    return buffer;
}

// The values index the table in errnoFor, so a new kind needs a row at the same position there.
enum Kind {
    Opening,
    Creating,
    Reading,
    Writing,
    Syncing,
    Naming,
    Removing,
    MakingFolder,
    Asking,
    Sizing,
    Allocating,
    Copying,
    Closing
};

// The same point always gets the same error, while neighbouring points vary. For Creating at point
// 7, 7 % 3 is 1, which picks ENOSPC; point 8 picks EIO and point 9 EACCES.
static int errnoFor(enum Kind kind, long point) {
    static const int opening[] = {EACCES, EIO}, creating[] = {EACCES, ENOSPC, EIO},
                     reading[] = {EIO}, writing[] = {ENOSPC, EIO}, syncing[] = {EIO},
                     naming[] = {EACCES, ENOSPC, EIO}, removing[] = {EACCES, EIO},
                     folder[] = {EACCES, ENOSPC, EIO}, asking[] = {EIO}, sizing[] = {EIO},
                     allocating[] = {ENOSPC}, copying[] = {ENOSPC, EIO}, closing[] = {EIO};
    // Rows follow the order of enum Kind, and each count must equal the length of its list, or the
    // remainder would reach past the end or leave errors out.
    static const struct {
        const int* values;
        size_t count;
    } table[] = {{opening, 2},    {creating, 3}, {reading, 1}, {writing, 2}, {syncing, 1},
                 {naming, 3},     {removing, 2}, {folder, 3},  {asking, 1},  {sizing, 1},
                 {allocating, 1}, {copying, 2},  {closing, 1}};
    return table[kind].values[(size_t)point % table[kind].count];
}

static const char* actionName(int fail) {
    return faultKill ? "kill" : faultStop ? "stop" : strerrorname_np(fail);
}

// Counts one call on `path`; the errno to fail it with, or 0 to make it.
static int point(const char* call, enum Kind kind, const char* path) {
    // A call outside the folders returns before the counter moves, so it takes no number.
    if (!active || !underDirs(path))
        return 0;
    // The marker and trace calls below may change errno, which a call that goes on to succeed
    // would normally leave alone.
    const int saved = errno;
    // atomic_fetch_add returns the value before the addition; adding 1 makes the first call point
    // 1.
    long n = atomic_fetch_add(&counter, 1) + 1;
    int fail = 0;
    REAL(int, open, const char*, int, ...);
    REAL(ssize_t, write, int, const void*, size_t);
    if (n == faultAt) {
        // With "kill" and "stop" this value is never returned to the program; being nonzero, it
        // only tells the steps below that the fault fires here.
        fail = fixedErrno ? fixedErrno : errnoFor(kind, n);
        // O_EXCL lets just one process create the file, so of several that reach the point only
        // one fires. The result is -2 when no file was asked for (the fault fires each time), -1
        // when it could not be made (no fault), and otherwise a descriptor to write to.
        int marker =
            firedPath ? real_open(firedPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -2;
        if (marker == -1) {
            fail = 0; // fired in an earlier process
        } else if (marker >= 0) {
            char line[4300];
            int len = snprintf(line, sizeof line, "%s %ld %s %s %s\n",
                               program_invocation_short_name, n, call, actionName(fail), path);
            if (len > 0)
                (void)real_write(marker, line, (size_t)len);
            REAL(int, close, int);
            real_close(marker);
        }
    }
    // Written before the signal below, so the trace of a killed program ends with the point that
    // killed it. A call that goes ahead has "-" in the third column.
    if (traceFd >= 0) {
        char line[4300];
        int len = snprintf(line, sizeof line, "%ld %s %s %s\n", n, call,
                           fail ? actionName(fail) : "-", path);
        if (len > 0)
            (void)real_write(traceFd, line, (size_t)len);
    }
    if (fail && faultKill) {
        // The kernel drops a SIGKILL that the first process of a namespace sends itself, so raise
        // would return and the call would be made. 137 is 128 + 9, the status a shell reports for
        // a process ended by SIGKILL.
        if (getpid() == 1)
            _exit(137);
        raise(SIGKILL);
    }
    // raise returns once the process is continued with SIGCONT; the 0 then lets the call be made
    // as usual.
    if (fail && faultStop) {
        raise(SIGSTOP);
        fail = 0;
    }
    errno = saved;
    return fail;
}

// Asks active first, so that an idle process does not pay for building the path. The buffer is on
// the stack because threads may be in here together, and the path is used only until point
// returns.
static int pathPoint(const char* call, enum Kind kind, int dirFd, const char* path) {
    if (!active)
        return 0;
    char buffer[4096];
    return point(call, kind, fullPath(dirFd, path, buffer, sizeof buffer));
}

// A negative descriptor has no path and takes no number; the real call reports it. This also
// covers streams without a descriptor, for which fileno gives -1.
static int fdPoint(const char* call, enum Kind kind, int fd) {
    if (!active || fd < 0)
        return 0;
    char buffer[4096];
    return point(call, kind, fdPath(fd, buffer, sizeof buffer));
}

// The value is copied once because evaluating it counts a point; naming it twice would count the
// call twice. On 0 control falls through to the real call, otherwise the enclosing function
// returns here, with errno set last so that nothing overwrites it.
#define FAIL_WITH(value, failure)                                                                  \
    do {                                                                                           \
        const int failWith = (value);                                                              \
        if (failWith) {                                                                            \
            errno = failWith;                                                                      \
            return failure;                                                                        \
        }                                                                                          \
    } while (0)

// O_TMPFILE shares its bits with O_DIRECTORY.
static int creates(int flags) {
    // All bits of O_TMPFILE are compared, since O_DIRECTORY alone gives a nonzero result too.
    // Opening a folder would otherwise pass for creating, and a mode would be read that the caller
    // never gave.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

// A mode is passed only with flags that create; reading an argument that is not there is
// undefined. The 0 used instead is ignored by the real call.
static mode_t modeArgument(int flags, va_list args) {
    return creates(flags) ? (mode_t)va_arg(args, int) : 0;
}

// Decides which errors fit: only an open that may create a file can fail with ENOSPC.
static enum Kind openKind(int flags) {
    return creates(flags) ? Creating : Opening;
}

// The point comes before the real call, so a failed or killed open has neither created nor
// truncated the file.
#define OPEN_LIKE(name)                                                                            \
    int name(const char* path, int flags, ...) {                                                   \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        mode_t mode = modeArgument(flags, args);                                                   \
        va_end(args);                                                                              \
        REAL(int, name, const char*, int, ...);                                                    \
        FAIL_WITH(pathPoint(#name, openKind(flags), AT_FDCWD, path), -1);                          \
        return real_##name(path, flags, mode);                                                     \
    }
// Programs built for large files call the names ending in 64, so each name needs its own wrapper
// to be seen.
OPEN_LIKE(open)
OPEN_LIKE(open64)

#define OPENAT_LIKE(name)                                                                          \
    int name(int dirFd, const char* path, int flags, ...) {                                        \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        mode_t mode = modeArgument(flags, args);                                                   \
        va_end(args);                                                                              \
        REAL(int, name, int, const char*, int, ...);                                               \
        FAIL_WITH(pathPoint(#name, openKind(flags), dirFd, path), -1);                             \
        return real_##name(dirFd, path, flags, mode);                                              \
    }
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)

// The checked forms that fortified library code calls.
#define OPEN_CHECKED(name)                                                                         \
    int name(const char* path, int flags) {                                                        \
        REAL(int, name, const char*, int);                                                         \
        FAIL_WITH(pathPoint(#name, openKind(flags), AT_FDCWD, path), -1);                          \
        return real_##name(path, flags);                                                           \
    }
OPEN_CHECKED(__open_2)
OPEN_CHECKED(__open64_2)

#define OPENAT_CHECKED(name)                                                                       \
    int name(int dirFd, const char* path, int flags) {                                             \
        REAL(int, name, int, const char*, int);                                                    \
        FAIL_WITH(pathPoint(#name, openKind(flags), dirFd, path), -1);                             \
        return real_##name(dirFd, path, flags);                                                    \
    }
OPENAT_CHECKED(__openat_2)
OPENAT_CHECKED(__openat64_2)

int creat(const char* path, mode_t mode) {
    REAL(int, creat, const char*, mode_t);
    FAIL_WITH(pathPoint("creat", Creating, AT_FDCWD, path), -1);
    return real_creat(path, mode);
}

// Works on a parameter that must be called templ, after REAL has set up the pointer. The path is
// counted before the name is filled in, so the trace shows the template with its XXXXXX, and a
// failed call leaves it unchanged.
#define MKSTEMP_LIKE(name, ...)                                                                    \
    {                                                                                              \
        FAIL_WITH(pathPoint(#name, Creating, AT_FDCWD, templ), -1);                                \
        return real_##name(__VA_ARGS__);                                                           \
    }
int mkstemp(char* templ) {
    REAL(int, mkstemp, char*);
    MKSTEMP_LIKE(mkstemp, templ)
}
int mkostemp(char* templ, int flags) {
    REAL(int, mkostemp, char*, int);
    MKSTEMP_LIKE(mkostemp, templ, flags)
}
int mkstemp64(char* templ) {
    REAL(int, mkstemp64, char*);
    MKSTEMP_LIKE(mkstemp64, templ)
}
int mkostemp64(char* templ, int flags) {
    REAL(int, mkostemp64, char*, int);
    MKSTEMP_LIKE(mkostemp64, templ, flags)
}

// "r+" counts as Opening because it needs an existing file. A null mode is let through to the real
// call.
static enum Kind fopenKind(const char* mode) {
    return mode && (strchr(mode, 'w') || strchr(mode, 'a')) ? Creating : Opening;
}

FILE* fopen(const char* path, const char* mode) {
    // The open that glibc makes inside fopen does not pass through the wrapper above, so one fopen
    // takes one number.
    REAL(FILE*, fopen, const char*, const char*);
    FAIL_WITH(pathPoint("fopen", fopenKind(mode), AT_FDCWD, path), NULL);
    return real_fopen(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
    REAL(FILE*, fopen64, const char*, const char*);
    FAIL_WITH(pathPoint("fopen64", fopenKind(mode), AT_FDCWD, path), NULL);
    return real_fopen64(path, mode);
}

ssize_t read(int fd, void* buffer, size_t size) {
    REAL(ssize_t, read, int, void*, size_t);
    FAIL_WITH(fdPoint("read", Reading, fd), -1);
    return real_read(fd, buffer, size);
}
// The form that fortified programs call. It is traced as "read", so a trace reads the same
// whichever form was built in.
ssize_t __read_chk(int fd, void* buffer, size_t size, size_t bufferSize) {
    REAL(ssize_t, __read_chk, int, void*, size_t, size_t);
    FAIL_WITH(fdPoint("read", Reading, fd), -1);
    return real___read_chk(fd, buffer, size, bufferSize);
}
#define PREAD_LIKE(name)                                                                           \
    ssize_t name(int fd, void* buffer, size_t size, off_t offset) {                                \
        REAL(ssize_t, name, int, void*, size_t, off_t);                                            \
        FAIL_WITH(fdPoint("pread", Reading, fd), -1);                                              \
        return real_##name(fd, buffer, size, offset);                                              \
    }
PREAD_LIKE(pread)
PREAD_LIKE(pread64)
#define PREAD_CHECKED(name)                                                                        \
    ssize_t name(int fd, void* buffer, size_t size, off_t offset, size_t bufferSize) {             \
        REAL(ssize_t, name, int, void*, size_t, off_t, size_t);                                    \
        FAIL_WITH(fdPoint("pread", Reading, fd), -1);                                              \
        return real_##name(fd, buffer, size, offset, bufferSize);                                  \
    }
PREAD_CHECKED(__pread_chk)
PREAD_CHECKED(__pread64_chk)

ssize_t write(int fd, const void* buffer, size_t size) {
    REAL(ssize_t, write, int, const void*, size_t);
    // A failed write puts nothing in the file and does not move its offset; a partial write is
    // never played.
    FAIL_WITH(fdPoint("write", Writing, fd), -1);
    return real_write(fd, buffer, size);
}
#define PWRITE_LIKE(name)                                                                          \
    ssize_t name(int fd, const void* buffer, size_t size, off_t offset) {                          \
        REAL(ssize_t, name, int, const void*, size_t, off_t);                                      \
        FAIL_WITH(fdPoint("pwrite", Writing, fd), -1);                                             \
        return real_##name(fd, buffer, size, offset);                                              \
    }
PWRITE_LIKE(pwrite)
PWRITE_LIKE(pwrite64)

size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
    REAL(size_t, fread, void*, size_t, size_t, FILE*);
    // One point for each fread, however many reads of the file, if any, the stream's buffer leads
    // to.
    int fail = fdPoint("fread", Reading, fileno(stream));
    if (fail) {
        errno = fail;
        // What glibc does on a failed read: the error indicator is set.
        stream->_flags |= 0x0020;
        return 0;
    }
    return real_fread(buffer, size, count, stream);
}
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
    REAL(size_t, fwrite, const void*, size_t, size_t, FILE*);
    int fail = fdPoint("fwrite", Writing, fileno(stream));
    if (fail) {
        errno = fail;
        // Set as in fread, so that a caller who checks ferror only after several writes still
        // learns of the failure.
        stream->_flags |= 0x0020;
        return 0;
    }
    return real_fwrite(buffer, size, count, stream);
}
int fflush(FILE* stream) {
    REAL(int, fflush, FILE*);
    // A null stream means all open streams, which have no single path, so that call is never
    // counted. After a failure the data stays in the stream's buffer, and a later flush or close
    // can still write it.
    FAIL_WITH(stream ? fdPoint("fflush", Writing, fileno(stream)) : 0, EOF);
    return real_fflush(stream);
}
int fclose(FILE* stream) {
    REAL(int, fclose, FILE*);
    // The stream is closed all the same, as close(2) closes the descriptor.
    int fail = fdPoint("fclose", Closing, fileno(stream));
    // The point above had to come first, since fileno needs a live stream. A kill there loses what
    // is still buffered, while a failure by errno comes after the data was handed on and the
    // stream freed.
    int result = real_fclose(stream);
    FAIL_WITH(fail, EOF);
    return result;
}

int close(int fd) {
    REAL(int, close, int);
    // The path must be looked up while the descriptor is open, because its entry under
    // /proc/self/fd is gone afterwards.
    int fail = fdPoint("close", Closing, fd);
    int result = real_close(fd);
    // Comes after the real close, which may set errno itself. The descriptor is released even when
    // -1 is returned, so a caller that closes it again could hit one opened since.
    FAIL_WITH(fail, -1);
    return result;
}

int fsync(int fd) {
    REAL(int, fsync, int);
    // A failure here means that the real sync was not made, not merely that it was reported as
    // failed.
    FAIL_WITH(fdPoint("fsync", Syncing, fd), -1);
    return real_fsync(fd);
}
int fdatasync(int fd) {
    REAL(int, fdatasync, int);
    FAIL_WITH(fdPoint("fdatasync", Syncing, fd), -1);
    return real_fdatasync(fd);
}
int syncfs(int fd) {
    REAL(int, syncfs, int);
    // The descriptor's own path decides whether this counts, though the call covers its whole file
    // system.
    FAIL_WITH(fdPoint("syncfs", Syncing, fd), -1);
    return real_syncfs(fd);
}

int rename(const char* from, const char* to) {
    REAL(int, rename, const char*, const char*);
    // Only the new name is looked at: moving a file into the folders counts, moving one out of
    // them does not. On failure both names stay as they were.
    FAIL_WITH(pathPoint("rename", Naming, AT_FDCWD, to), -1);
    return real_rename(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
    REAL(int, renameat, int, const char*, int, const char*);
    FAIL_WITH(pathPoint("renameat", Naming, toDir, to), -1);
    return real_renameat(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    REAL(int, renameat2, int, const char*, int, const char*, unsigned);
    FAIL_WITH(pathPoint("renameat2", Naming, toDir, to), -1);
    return real_renameat2(fromDir, from, toDir, to, flags);
}
int link(const char* from, const char* to) {
    REAL(int, link, const char*, const char*);
    FAIL_WITH(pathPoint("link", Naming, AT_FDCWD, to), -1);
    return real_link(from, to);
}
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    REAL(int, linkat, int, const char*, int, const char*, int);
    // Only the new name matters here too, so giving a name to an unnamed O_TMPFILE file through
    // its /proc/self/fd path is counted where the name will appear.
    FAIL_WITH(pathPoint("linkat", Naming, toDir, to), -1);
    return real_linkat(fromDir, from, toDir, to, flags);
}

int unlink(const char* path) {
    REAL(int, unlink, const char*);
    FAIL_WITH(pathPoint("unlink", Removing, AT_FDCWD, path), -1);
    return real_unlink(path);
}
int unlinkat(int dirFd, const char* path, int flags) {
    REAL(int, unlinkat, int, const char*, int);
    // Removing a folder with AT_REMOVEDIR comes through here as well and draws on the same errors
    // as a file.
    FAIL_WITH(pathPoint("unlinkat", Removing, dirFd, path), -1);
    return real_unlinkat(dirFd, path, flags);
}
int remove(const char* path) {
    REAL(int, remove, const char*);
    // The unlink or rmdir that glibc makes inside remove is not seen, so this takes one number.
    FAIL_WITH(pathPoint("remove", Removing, AT_FDCWD, path), -1);
    return real_remove(path);
}
int rmdir(const char* path) {
    REAL(int, rmdir, const char*);
    FAIL_WITH(pathPoint("rmdir", Removing, AT_FDCWD, path), -1);
    return real_rmdir(path);
}

int mkdir(const char* path, mode_t mode) {
    REAL(int, mkdir, const char*, mode_t);
    FAIL_WITH(pathPoint("mkdir", MakingFolder, AT_FDCWD, path), -1);
    return real_mkdir(path, mode);
}
int mkdirat(int dirFd, const char* path, mode_t mode) {
    REAL(int, mkdirat, int, const char*, mode_t);
    FAIL_WITH(pathPoint("mkdirat", MakingFolder, dirFd, path), -1);
    return real_mkdirat(dirFd, path, mode);
}
char* mkdtemp(char* templ) {
    REAL(char*, mkdtemp, char*);
    // Fails with NULL, not -1, as mkdtemp returns a pointer. The template is counted before its
    // XXXXXX is replaced.
    FAIL_WITH(pathPoint("mkdtemp", MakingFolder, AT_FDCWD, templ), NULL);
    return real_mkdtemp(templ);
}

int statvfs(const char* path, struct statvfs* result) {
    REAL(int, statvfs, const char*, struct statvfs*);
    FAIL_WITH(pathPoint("statvfs", Asking, AT_FDCWD, path), -1);
    return real_statvfs(path, result);
}
int fstatvfs(int fd, struct statvfs* result) {
    REAL(int, fstatvfs, int, struct statvfs*);
    FAIL_WITH(fdPoint("fstatvfs", Asking, fd), -1);
    return real_fstatvfs(fd, result);
}

int ftruncate(int fd, off_t length) {
    REAL(int, ftruncate, int, off_t);
    FAIL_WITH(fdPoint("ftruncate", Sizing, fd), -1);
    return real_ftruncate(fd, length);
}
int ftruncate64(int fd, off_t length) {
    REAL(int, ftruncate64, int, off_t);
    // Traced under the plain name, like the other 64 forms that work on a descriptor.
    FAIL_WITH(fdPoint("ftruncate", Sizing, fd), -1);
    return real_ftruncate64(fd, length);
}
int fallocate(int fd, int mode, off_t offset, off_t length) {
    REAL(int, fallocate, int, int, off_t, off_t);
    FAIL_WITH(fdPoint("fallocate", Allocating, fd), -1);
    return real_fallocate(fd, mode, offset, length);
}
int fallocate64(int fd, int mode, off_t offset, off_t length) {
    REAL(int, fallocate64, int, int, off_t, off_t);
    FAIL_WITH(fdPoint("fallocate", Allocating, fd), -1);
    return real_fallocate64(fd, mode, offset, length);
}
// It returns the error number instead of setting errno.
int posix_fallocate(int fd, off_t offset, off_t length) {
    REAL(int, posix_fallocate, int, off_t, off_t);
    // FAIL_WITH does not fit here: the error goes back as the result, and errno keeps the value
    // that point restored.
    int fail = fdPoint("posix_fallocate", Allocating, fd);
    return fail ? fail : real_posix_fallocate(fd, offset, length);
}
int posix_fallocate64(int fd, off_t offset, off_t length) {
    REAL(int, posix_fallocate64, int, off_t, off_t);
    int fail = fdPoint("posix_fallocate", Allocating, fd);
    return fail ? fail : real_posix_fallocate64(fd, offset, length);
}

ssize_t copy_file_range(int fromFd, off_t* fromOffset, int toFd, off_t* toOffset, size_t size,
                        unsigned flags) {
    REAL(ssize_t, copy_file_range, int, off_t*, int, off_t*, size_t, unsigned);
    // The file written to decides, so copying out of the folders to another place is not counted.
    // On failure nothing is copied and neither offset moves.
    FAIL_WITH(fdPoint("copy_file_range", Copying, toFd), -1);
    return real_copy_file_range(fromFd, fromOffset, toFd, toOffset, size, flags);
}
ssize_t sendfile(int toFd, int fromFd, off_t* offset, size_t size) {
    REAL(ssize_t, sendfile, int, int, off_t*, size_t);
    // The target is the first argument here, the reverse of copy_file_range. Sending to a socket
    // is not counted, since its descriptor has no path below a folder.
    FAIL_WITH(fdPoint("sendfile", Copying, toFd), -1);
    return real_sendfile(toFd, fromFd, offset, size);
}
ssize_t sendfile64(int toFd, int fromFd, off_t* offset, size_t size) {
    REAL(ssize_t, sendfile64, int, int, off_t*, size_t);
    FAIL_WITH(fdPoint("sendfile", Copying, toFd), -1);
    return real_sendfile64(toFd, fromFd, offset, size);
}
