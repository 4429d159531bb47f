/*
 * cable_state.h - the state shared by both ends of the virtual null-modem
 * cable: which ptys form the cable, the modem lines each end drives, the
 * line settings each end asked for, and which process holds an end open.
 *
 * The state lives in a small file mapped shared by every process that takes
 * part: the preload library inside wine64 and wineserver (host end), the
 * device simulator (device end) and cablectl.  All fields that change while
 * the cable runs are 32-bit words updated with atomic builtins, so no lock
 * is needed across processes.  The same helpers compile as C and as C++.
 *
 * Layout (little-endian, fixed size CABLE_STATE_SIZE bytes):
 *   header  magic, version, size
 *   end[0]  host end   (the pty that Wine sees as a COM port)
 *   end[1]  device end (the pty that the simulator opens)
 */
#ifndef NULLMODEM_CABLE_STATE_H
#define NULLMODEM_CABLE_STATE_H

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#ifdef __cplusplus
extern "C" {
#endif

#include "cable_layout.h"

#define CABLE_STATE_ENV "NULLMODEM_STATE"


/* ---- mapping ---------------------------------------------------------- */

/* Maps an existing, initialised state file; returns NULL (errno set) if the
 * file is missing, too small or not a cable state. */
static inline struct cable_state *cable_state_map(const char *path)
{
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return NULL;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < (off_t)CABLE_STATE_SIZE) {
        close(fd);
        errno = EINVAL;
        return NULL;
    }
    void *p = mmap(NULL, CABLE_STATE_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) return NULL;
    struct cable_state *s = (struct cable_state *)p;
    if (s->magic != CABLE_STATE_MAGIC || s->version != CABLE_STATE_VERSION ||
        s->size != CABLE_STATE_SIZE) {
        munmap(p, CABLE_STATE_SIZE);
        errno = EINVAL;
        return NULL;
    }
    return s;
}

static inline void cable_state_unmap(struct cable_state *s)
{
    if (s) munmap((void *)s, CABLE_STATE_SIZE);
}

/* Returns the end whose pty has this device number, or -1. */
static inline int cable_state_find_rdev(const struct cable_state *s, uint64_t rdev)
{
    for (int i = 0; i < CABLE_END_COUNT; ++i)
        if (s->end[i].rdev != 0 && s->end[i].rdev == rdev) return i;
    return -1;
}

static inline int cable_other_end(int end) { return end == CABLE_END_HOST ? CABLE_END_DEVICE : CABLE_END_HOST; }

/* ---- modem lines -------------------------------------------------------- */

static inline uint32_t cable_lines_get(const struct cable_state *s, int end)
{
    return __atomic_load_n(&s->end[end].lines, __ATOMIC_ACQUIRE);
}

static inline void cable_lines_set(struct cable_state *s, int end, uint32_t lines)
{
    __atomic_store_n(&s->end[end].lines, lines & (CABLE_LINE_DTR | CABLE_LINE_RTS), __ATOMIC_RELEASE);
}

static inline void cable_lines_raise(struct cable_state *s, int end, uint32_t bits)
{
    __atomic_fetch_or(&s->end[end].lines, bits & (CABLE_LINE_DTR | CABLE_LINE_RTS), __ATOMIC_ACQ_REL);
}

static inline void cable_lines_lower(struct cable_state *s, int end, uint32_t bits)
{
    __atomic_fetch_and(&s->end[end].lines, ~bits, __ATOMIC_ACQ_REL);
}

/* What an end sees on its inputs, cross-wired like a null-modem cable:
 * the other end's DTR shows as DSR and DCD, its RTS as CTS.  Values are
 * the TIOCM_* bits. */
#define CABLE_TIOCM_CAR 0x040u
#define CABLE_TIOCM_CTS 0x020u
#define CABLE_TIOCM_DSR 0x100u
static inline uint32_t cable_modem_bits(const struct cable_state *s, int end)
{
    uint32_t own = cable_lines_get(s, end);
    uint32_t peer = cable_lines_get(s, cable_other_end(end));
    uint32_t bits = own & (CABLE_LINE_DTR | CABLE_LINE_RTS);
    if (peer & CABLE_LINE_DTR) bits |= CABLE_TIOCM_DSR | CABLE_TIOCM_CAR;
    if (peer & CABLE_LINE_RTS) bits |= CABLE_TIOCM_CTS;
    return bits;
}

/* ---- line errors of the host end ----------------------------------------
 * A device-side line error is one communication error event: its flags wait
 * for the host's next ClearCommError, and the counters move so that the
 * host's serial driver sees an error event (and a break, for CE_BREAK). */

static inline void cable_errors_raise(struct cable_state *s, uint32_t flags)
{
    __atomic_fetch_or(&s->error_flags, flags, __ATOMIC_ACQ_REL);
    if (flags & CABLE_CE_BREAK) __atomic_fetch_add(&s->break_events, 1u, __ATOMIC_ACQ_REL);
    __atomic_fetch_add(&s->error_events, 1u, __ATOMIC_ACQ_REL);
}

static inline uint32_t cable_errors_pending(const struct cable_state *s)
{
    return __atomic_load_n(&s->error_flags, __ATOMIC_ACQUIRE);
}

/* ---- requested settings (single writer per end, seqlock) --------------- */

static inline void cable_settings_store(struct cable_state *s, int end, const struct cable_settings *in)
{
    struct cable_end *e = &s->end[end];
    __atomic_fetch_add(&e->settings_seq, 1u, __ATOMIC_ACQ_REL); /* odd */
    __atomic_store_n(&e->settings.baud, in->baud, __ATOMIC_RELAXED);
    __atomic_store_n(&e->settings.data_bits, in->data_bits, __ATOMIC_RELAXED);
    __atomic_store_n(&e->settings.parity, in->parity, __ATOMIC_RELAXED);
    __atomic_store_n(&e->settings.stop_bits, in->stop_bits, __ATOMIC_RELAXED);
    __atomic_store_n(&e->settings.rtscts, in->rtscts, __ATOMIC_RELAXED);
    __atomic_store_n(&e->settings.substituted, in->substituted, __ATOMIC_RELAXED);
    __atomic_fetch_add(&e->settings_count, 1u, __ATOMIC_RELAXED);
    __atomic_fetch_add(&e->settings_seq, 1u, __ATOMIC_ACQ_REL); /* even */
}

/* Copies a consistent snapshot; returns the number of successful tcsetattr
 * calls recorded so far (0: nothing requested yet). */
static inline uint32_t cable_settings_load(const struct cable_state *s, int end, struct cable_settings *out)
{
    const struct cable_end *e = &s->end[end];
    uint32_t count = 0;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        uint32_t before = __atomic_load_n(&e->settings_seq, __ATOMIC_ACQUIRE);
        if (before & 1u) continue;
        out->baud = __atomic_load_n(&e->settings.baud, __ATOMIC_RELAXED);
        out->data_bits = __atomic_load_n(&e->settings.data_bits, __ATOMIC_RELAXED);
        out->parity = __atomic_load_n(&e->settings.parity, __ATOMIC_RELAXED);
        out->stop_bits = __atomic_load_n(&e->settings.stop_bits, __ATOMIC_RELAXED);
        out->rtscts = __atomic_load_n(&e->settings.rtscts, __ATOMIC_RELAXED);
        out->substituted = __atomic_load_n(&e->settings.substituted, __ATOMIC_RELAXED);
        count = __atomic_load_n(&e->settings_count, __ATOMIC_RELAXED);
        if (__atomic_load_n(&e->settings_seq, __ATOMIC_ACQUIRE) == before) return count;
    }
    return count; /* a writer that died mid-update; the copy may be torn */
}

/* ---- ownership --------------------------------------------------------- */

static inline int32_t cable_owner_get(const struct cable_state *s, int end)
{
    return __atomic_load_n(&s->end[end].owner_pid, __ATOMIC_ACQUIRE);
}

/* Replaces the owner if it is still `expected`; returns nonzero on success. */
static inline int cable_owner_swap(struct cable_state *s, int end, int32_t expected, int32_t pid)
{
    return __atomic_compare_exchange_n(&s->end[end].owner_pid, &expected, pid, 0,
                                       __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

/* Nonzero if process `pid` has a descriptor open on the character device
 * `rdev`.  Asking the kernel instead of keeping a count means a holder that
 * closed its descriptor in any way, or died, no longer holds the end. */
static inline int cable_process_has_open(int32_t pid, uint64_t rdev)
{
    char dir[48];
    snprintf(dir, sizeof dir, "/proc/%d/fd", (int)pid);
    DIR *d = opendir(dir);
    if (!d) return 0;
    int found = 0;
    struct dirent *de;
    for (int budget = 1 << 16; !found && budget > 0 && (de = readdir(d)) != NULL; --budget) {
        if (de->d_name[0] == '.') continue;
        char link[320];
        snprintf(link, sizeof link, "%s/%s", dir, de->d_name);
        struct stat st;
        if (stat(link, &st) == 0 && S_ISCHR(st.st_mode) && (uint64_t)st.st_rdev == rdev) found = 1;
    }
    closedir(d);
    return found;
}

/* Nonzero if the end is held open by the process recorded as its owner. */
static inline int cable_end_held(const struct cable_state *s, int end)
{
    int32_t pid = cable_owner_get(s, end);
    return pid > 0 && cable_process_has_open(pid, s->end[end].rdev);
}

#ifdef __cplusplus
}
#endif

#endif /* NULLMODEM_CABLE_STATE_H */
