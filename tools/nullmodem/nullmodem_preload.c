/*
 * nullmodem_preload.c - makes a socat pty pair behave like a null-modem
 * cable between two serial ports, for Wine's serial emulation.
 *
 * Preloaded (LD_PRELOAD) into wine64 and wineserver.  The file named by
 * $NULLMODEM_STATE (see cable_state.h) says which ptys belong to the cable;
 * every other file passes through untouched, and without the variable the
 * library does nothing at all.  $NULLMODEM_STATE2 names a second cable's state
 * file, for a world with two COM ports; an end below is then a number that
 * names the cable as well (cable * 2 + end).
 *
 * On a registered pty it changes three things:
 *  1. TIOCMGET/TIOCMSET/TIOCMBIS/TIOCMBIC, which a pty refuses, are emulated:
 *     an end's own DTR/RTS live in the state file, and the other end's DTR
 *     reads as DSR and DCD, its RTS as CTS.
 *  2. tcsetattr with 7 data bits or parity, which a pty refuses (EINVAL) or
 *     ignores, is passed on with CS8 and no parity; what was asked is
 *     recorded in the state file and tcgetattr reports it back, so
 *     GetCommState shows what SetCommState set.
 *  3. The open is exclusive, like a COM port on Windows: while the process
 *     recorded as the end's owner still has a descriptor on the pty, another
 *     open fails with EACCES.  The owner is wineserver (Wine opens files
 *     there).  A close of the last descriptor, or the owner's death, frees
 *     the end.  Opening raises DTR and RTS; the last close lowers them.
 *  4. TIOCGICOUNT, which a pty refuses, reports the host end's line errors
 *     from the state file: the error events as framing errors and the breaks
 *     as breaks.  Wine turns a change in these counters into EV_ERR and
 *     EV_BREAK.  (Wine's ClearCommError never reports error flags; see
 *     README.md for how they reach the host.)
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <linux/serial.h>

#include "cable_state.h"

#define EXPORT __attribute__((visibility("default")))

/* The cables this process knows: $NULLMODEM_STATE, then $NULLMODEM_STATE2. */
#define CABLE_MAX 2
static struct cable_state *g_states[CABLE_MAX];
/* The cable and the end within it of an end number. */
#define ST(id) g_states[(id) / CABLE_END_COUNT]
#define EN(id) ((id) % CABLE_END_COUNT)

static int any_cable(void) { return g_states[0] || g_states[1]; }

typedef int (*open_fn)(const char *, int, ...);
typedef int (*openat_fn)(int, const char *, int, ...);
typedef int (*close_fn)(int);
typedef int (*ioctl_fn)(int, unsigned long, ...);
typedef int (*tcsetattr_fn)(int, int, const struct termios *);
typedef int (*tcgetattr_fn)(int, struct termios *);

static open_fn real_open_p, real_open64_p;
static openat_fn real_openat_p, real_openat64_p;
static close_fn real_close_p;
static ioctl_fn real_ioctl_p;
static tcsetattr_fn real_tcsetattr_p;
static tcgetattr_fn real_tcgetattr_p;

static void *next_symbol(const char *name)
{
    return dlsym(RTLD_NEXT, name);
}

static void resolve_all(void)
{
    if (!real_open_p) real_open_p = (open_fn)next_symbol("open");
    if (!real_open64_p) real_open64_p = (open_fn)next_symbol("open64");
    if (!real_openat_p) real_openat_p = (openat_fn)next_symbol("openat");
    if (!real_openat64_p) real_openat64_p = (openat_fn)next_symbol("openat64");
    if (!real_close_p) real_close_p = (close_fn)next_symbol("close");
    if (!real_ioctl_p) real_ioctl_p = (ioctl_fn)next_symbol("ioctl");
    if (!real_tcsetattr_p) real_tcsetattr_p = (tcsetattr_fn)next_symbol("tcsetattr");
    if (!real_tcgetattr_p) real_tcgetattr_p = (tcgetattr_fn)next_symbol("tcgetattr");
}

__attribute__((constructor)) static void nullmodem_init(void)
{
    resolve_all();
    const char *path = getenv(CABLE_STATE_ENV);
    if (path && *path) g_states[0] = cable_state_map(path); /* NULL: stay inert */
    path = getenv(CABLE_STATE_ENV "2");
    if (path && *path) g_states[1] = cable_state_map(path);
}

/* ---- descriptors this process opened on a cable end --------------------- */

/* Slots hold fd + 1 (0 = free) and the end; a process holds one or two. */
#define TRACK_SLOTS 16
static int g_track_fd[TRACK_SLOTS];
static int g_track_end[TRACK_SLOTS];

static void track_add(int fd, int end)
{
    for (int i = 0; i < TRACK_SLOTS; ++i) {
        int expected = 0;
        if (__atomic_compare_exchange_n(&g_track_fd[i], &expected, fd + 1, 0,
                                        __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
            __atomic_store_n(&g_track_end[i], end, __ATOMIC_RELEASE);
            return;
        }
    }
    /* Table full: the end is still held; only the line drop at close is lost. */
}

static int track_take(int fd)
{
    for (int i = 0; i < TRACK_SLOTS; ++i) {
        int expected = fd + 1;
        if (__atomic_load_n(&g_track_fd[i], __ATOMIC_ACQUIRE) == expected &&
            __atomic_compare_exchange_n(&g_track_fd[i], &expected, 0, 0,
                                        __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return __atomic_load_n(&g_track_end[i], __ATOMIC_ACQUIRE);
    }
    return -1;
}

/* ---- helpers ------------------------------------------------------------- */

static int find_end(uint64_t rdev)
{
    for (int c = 0; c < CABLE_MAX; ++c) {
        int end = g_states[c] ? cable_state_find_rdev(g_states[c], rdev) : -1;
        if (end >= 0) return c * CABLE_END_COUNT + end;
    }
    return -1;
}

static int end_of_fd(int fd)
{
    struct stat st;
    if (!any_cable() || fd < 0 || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return -1;
    return find_end((uint64_t)st.st_rdev);
}

static int end_of_path(int dirfd, const char *path)
{
    struct stat st;
    if (!any_cable() || !path || fstatat(dirfd, path, &st, 0) != 0 || !S_ISCHR(st.st_mode)) return -1;
    return find_end((uint64_t)st.st_rdev);
}

/* Claims `end` for this process; returns 0, or -1 with errno EACCES if the
 * recorded owner still holds it. */
static int claim_end(int end)
{
    int32_t self = (int32_t)getpid();
    for (int attempt = 0; attempt < 8; ++attempt) {
        int32_t owner = cable_owner_get(ST(end), EN(end));
        if (owner > 0 && cable_process_has_open(owner, ST(end)->end[EN(end)].rdev)) {
            errno = EACCES;
            return -1;
        }
        if (cable_owner_swap(ST(end), EN(end), owner, self)) return 0;
    }
    errno = EACCES;
    return -1;
}

/* Completes an open of a claimed end: on failure gives the claim back. */
static int finish_open(int end, int fd_or_error)
{
    if (fd_or_error < 0) {
        int saved = errno;
        cable_owner_swap(ST(end), EN(end), (int32_t)getpid(), 0);
        errno = saved;
        return fd_or_error;
    }
    track_add(fd_or_error, end);
    __atomic_fetch_add(&ST(end)->end[EN(end)].open_count, 1u, __ATOMIC_ACQ_REL);
    /* A serial driver raises DTR and RTS when a port is opened. */
    cable_lines_set(ST(end), EN(end), CABLE_LINE_DTR | CABLE_LINE_RTS);
    return fd_or_error;
}

static mode_t mode_arg(int flags, va_list ap)
{
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) return (mode_t)va_arg(ap, int);
    return 0;
}

static int do_open(open_fn real, openat_fn real_at, int dirfd, const char *path, int flags, mode_t mode)
{
    int end = end_of_path(dirfd, path);
    if (end < 0) return real ? real(path, flags, mode) : real_at(dirfd, path, flags, mode);
    if (claim_end(end) != 0) return -1;
    int fd = real ? real(path, flags, mode) : real_at(dirfd, path, flags, mode);
    return finish_open(end, fd);
}

/* ---- interposed functions ------------------------------------------------ */

EXPORT int open(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    resolve_all();
    return do_open(real_open_p, NULL, AT_FDCWD, path, flags, mode);
}

EXPORT int open64(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    resolve_all();
    return do_open(real_open64_p, NULL, AT_FDCWD, path, flags, mode);
}

EXPORT int openat(int dirfd, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    resolve_all();
    return do_open(NULL, real_openat_p, dirfd, path, flags, mode);
}

EXPORT int openat64(int dirfd, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    resolve_all();
    return do_open(NULL, real_openat64_p, dirfd, path, flags, mode);
}

EXPORT int close(int fd)
{
    resolve_all();
    int end = any_cable() ? track_take(fd) : -1;
    int result = real_close_p(fd);
    if (end >= 0) {
        int saved = errno;
        int32_t self = (int32_t)getpid();
        /* Last descriptor gone: the port is closed, its outputs drop. */
        if (cable_owner_get(ST(end), EN(end)) == self &&
            !cable_process_has_open(self, ST(end)->end[EN(end)].rdev)) {
            cable_lines_set(ST(end), EN(end), 0);
            cable_owner_swap(ST(end), EN(end), self, 0);
        }
        errno = saved;
    }
    return result;
}

EXPORT int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    resolve_all();
    if (any_cable() && (request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC)) {
        int end = end_of_fd(fd);
        if (end >= 0) {
            int *bits = (int *)arg;
            if (!bits) {
                errno = EFAULT;
                return -1;
            }
            switch (request) {
            case TIOCMGET: *bits = (int)cable_modem_bits(ST(end), EN(end)); break;
            case TIOCMSET: cable_lines_set(ST(end), EN(end), (uint32_t)*bits); break;
            case TIOCMBIS: cable_lines_raise(ST(end), EN(end), (uint32_t)*bits); break;
            default:       cable_lines_lower(ST(end), EN(end), (uint32_t)*bits); break;
            }
            return 0;
        }
    }
    if (any_cable() && request == TIOCGICOUNT) {
        int end = end_of_fd(fd);
        if (end >= 0 && EN(end) == CABLE_END_HOST) {
            struct cable_state *state = ST(end);
            struct serial_icounter_struct *count = (struct serial_icounter_struct *)arg;
            if (!count) {
                errno = EFAULT;
                return -1;
            }
            memset(count, 0, sizeof *count);
            /* Wine has counters only for framing, overrun, parity and break
             * (and EV_ERR only from the first three): every error event counts
             * as a framing error, whatever its flags. */
            count->frame = (int)__atomic_load_n(&state->error_events, __ATOMIC_ACQUIRE);
            count->brk = (int)__atomic_load_n(&state->break_events, __ATOMIC_ACQUIRE);
            return 0;
        }
    }
    return real_ioctl_p(fd, request, arg);
}

static uint32_t speed_to_baud(speed_t speed)
{
    static const struct { speed_t code; uint32_t baud; } table[] = {
        {B0, 0}, {B50, 50}, {B75, 75}, {B110, 110}, {B134, 134}, {B150, 150}, {B200, 200},
        {B300, 300}, {B600, 600}, {B1200, 1200}, {B1800, 1800}, {B2400, 2400}, {B4800, 4800},
        {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
        {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
    };
    for (size_t i = 0; i < sizeof table / sizeof table[0]; ++i)
        if (table[i].code == speed) return table[i].baud;
    return 0;
}

static void record_settings(int end, const struct termios *asked, int substituted)
{
    struct cable_settings s;
    tcflag_t c = asked->c_cflag;
    s.baud = speed_to_baud(cfgetospeed(asked));
    switch (c & CSIZE) {
    case CS5: s.data_bits = 5; break;
    case CS6: s.data_bits = 6; break;
    case CS7: s.data_bits = 7; break;
    default:  s.data_bits = 8; break;
    }
    if (!(c & PARENB)) s.parity = 'N';
    else if (c & CMSPAR) s.parity = (c & PARODD) ? 'M' : 'S';
    else s.parity = (c & PARODD) ? 'O' : 'E';
    s.stop_bits = (c & CSTOPB) ? 2 : 1;
    s.rtscts = (c & CRTSCTS) ? 1 : 0;
    s.substituted = (uint32_t)substituted;
    cable_settings_store(ST(end), EN(end), &s);
}

EXPORT int tcsetattr(int fd, int action, const struct termios *t)
{
    resolve_all();
    int end = t ? end_of_fd(fd) : -1;
    if (end < 0) return real_tcsetattr_p(fd, action, t);
    /* A pty has no character size or parity.  Asked for anything but 8 bits
     * without parity, the kernel either fails with EINVAL (when nothing else
     * changes) or drops the request silently; so it always gets CS8 and no
     * parity, which carries the bytes unchanged, and the request is kept in
     * the state file for tcgetattr and for the device side. */
    int substituted = (t->c_cflag & CSIZE) != CS8 || (t->c_cflag & (PARENB | CMSPAR)) != 0;
    struct termios eight = *t;
    eight.c_cflag &= ~(tcflag_t)(CSIZE | PARENB | PARODD | CMSPAR);
    eight.c_cflag |= CS8;
    int result = real_tcsetattr_p(fd, action, &eight);
    if (result == 0) {
        record_settings(end, t, substituted);
        /* With RTS/CTS flow control the driver drives RTS itself and holds
         * it high while its receive buffer has room, which on a pty is
         * always: a program that asks for the handshake sees RTS raised, as
         * with RTS_CONTROL_HANDSHAKE on Windows. */
        if (t->c_cflag & CRTSCTS) cable_lines_raise(ST(end), EN(end), CABLE_LINE_RTS);
    }
    return result;
}

EXPORT int tcgetattr(int fd, struct termios *t)
{
    resolve_all();
    int result = real_tcgetattr_p(fd, t);
    if (result != 0 || !t) return result;
    int end = end_of_fd(fd);
    struct cable_settings s;
    if (end >= 0 && cable_settings_load(ST(end), EN(end), &s) > 0 && s.substituted) {
        /* Report the character format that was asked for, not the CS8 the
         * pty runs with, so read-modify-write callers keep it. */
        t->c_cflag &= ~(tcflag_t)(CSIZE | PARENB | PARODD | CMSPAR);
        switch (s.data_bits) {
        case 5: t->c_cflag |= CS5; break;
        case 6: t->c_cflag |= CS6; break;
        case 7: t->c_cflag |= CS7; break;
        default: t->c_cflag |= CS8; break;
        }
        if (s.parity != 'N') t->c_cflag |= PARENB;
        if (s.parity == 'O' || s.parity == 'M') t->c_cflag |= PARODD;
        if (s.parity == 'M' || s.parity == 'S') t->c_cflag |= CMSPAR;
    }
    return result;
}
