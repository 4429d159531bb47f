/*
 * cablectl - creates and shows the state file of the virtual null-modem cable.
 *
 *   cablectl init STATE HOST_PTY DEVICE_PTY   register the two ptys of a new cable
 *   cablectl show STATE                       one line per end: lines, settings, holder
 *
 * cable.sh runs `init` once socat has created the pty pair; the file is
 * written under a temporary name and renamed, so a reader never maps a
 * half-written state.
 */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>

#include "cable_state.h"

static int usage(void)
{
    fprintf(stderr, "usage: cablectl init STATE HOST_PTY DEVICE_PTY\n"
                    "       cablectl show STATE\n");
    return 2;
}

/* Resolves the name with realpath so a symlink to a pty is stored as the real device path. It
   refuses anything that is not a character device. It records st_rdev, which cable_state_find_rdev
   and cable_process_has_open later compare against open descriptors. Prints its own message and
   returns -1 on any failure. */
static int register_end(struct cable_end *e, const char *pty)
{
    char resolved[4096];
    if (!realpath(pty, resolved)) {
        fprintf(stderr, "cablectl: %s: %s\n", pty, strerror(errno));
        return -1;
    }
    struct stat st;
    if (stat(resolved, &st) != 0 || !S_ISCHR(st.st_mode)) {
        fprintf(stderr, "cablectl: %s is not a character device\n", resolved);
        return -1;
    }
    /* The path field must also hold the terminating NUL, so a 63-character path fits and a
       64-character one is refused. */
    if (strlen(resolved) >= sizeof e->path) {
        fprintf(stderr, "cablectl: path too long: %s\n", resolved);
        return -1;
    }
    strcpy(e->path, resolved);
    e->rdev = (uint64_t)st.st_rdev;
    return 0;
}

static int cmd_init(const char *path, const char *host, const char *device)
{
    /* Built on the stack and zeroed so that lines, owner_pid, counters and both settings_seq words
       start at 0. An even seq means stable, and a zero settings_count makes show print sets=0. */
    struct cable_state s;
    memset(&s, 0, sizeof s);
    s.magic = CABLE_STATE_MAGIC;
    s.version = CABLE_STATE_VERSION;
    s.size = CABLE_STATE_SIZE;
    if (register_end(&s.end[CABLE_END_HOST], host) != 0) return 1;
    if (register_end(&s.end[CABLE_END_DEVICE], device) != 0) return 1;
    /* cable_state_find_rdev returns the first end with a matching rdev, so two equal rdevs would
       make the device end impossible to find. */
    if (s.end[0].rdev == s.end[1].rdev) {
        fprintf(stderr, "cablectl: both ends are the same pty\n");
        return 1;
    }

    char tmp[4200];
    /* The temporary name sits next to the target and carries the pid, so rename stays within one
       directory and two concurrent inits never share a temporary file. */
    snprintf(tmp, sizeof tmp, "%s.tmp.%d", path, (int)getpid());
    int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        fprintf(stderr, "cablectl: %s: %s\n", tmp, strerror(errno));
        return 1;
    }
    ssize_t n = write(fd, &s, sizeof s);
    /* The steps short-circuit in order, so errno in the message comes from the step that failed.
       The temporary file is removed so a failed init leaves no stray file. */
    if (n != (ssize_t)sizeof s || fsync(fd) != 0 || close(fd) != 0 || rename(tmp, path) != 0) {
        fprintf(stderr, "cablectl: writing %s: %s\n", path, strerror(errno));
        unlink(tmp);
        return 1;
    }
    return 0;
}

static int cmd_show(const char *path)
{
    struct cable_state *s = cable_state_map(path);
    if (!s) {
        fprintf(stderr, "cablectl: %s: not a cable state file (%s)\n", path, strerror(errno));
        return 1;
    }
    static const char *names[CABLE_END_COUNT] = {"host", "device"};
    for (int end = 0; end < CABLE_END_COUNT; ++end) {
        /* Own DTR/RTS come straight from this end's lines; DSR, DCD and CTS are the peer's outputs
           cross-wired by cable_modem_bits. */
        uint32_t in = cable_modem_bits(s, end);
        struct cable_settings st;
        uint32_t count = cable_settings_load(s, end, &st);
        printf("%s path=%s open=%d owner=%d opens=%u dtr=%d rts=%d dsr=%d cts=%d dcd=%d",
               names[end], s->end[end].path, cable_end_held(s, end), (int)cable_owner_get(s, end),
               s->end[end].open_count, !!(in & CABLE_LINE_DTR), !!(in & CABLE_LINE_RTS),
               !!(in & CABLE_TIOCM_DSR), !!(in & CABLE_TIOCM_CTS), !!(in & CABLE_TIOCM_CAR));
        /* A zero count means no tcsetattr was ever recorded for this end, so the zeroed settings
           fields would mean nothing and are left out. */
        if (count)
            printf(" baud=%u data=%u parity=%c stop=%u rtscts=%u substituted=%u sets=%u\n", st.baud,
                   st.data_bits, (char)st.parity, st.stop_bits, st.rtscts, st.substituted, count);
        else
            printf(" sets=0\n");
    }
    cable_state_unmap(s);
    return 0;
}

int main(int argc, char **argv)
{
    /* Only the exact argument counts are accepted; anything else prints usage and exits with 2. */
    if (argc == 5 && strcmp(argv[1], "init") == 0) return cmd_init(argv[2], argv[3], argv[4]);
    if (argc == 3 && strcmp(argv[1], "show") == 0) return cmd_show(argv[2]);
    return usage();
}
