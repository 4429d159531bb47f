/*
 * cable_layout.h - the layout of the cable's state file (see cable_state.h),
 * with nothing but fixed-width types, so that a Windows program can map the
 * same file (through Wine's Z: drive) and read the same fields.
 */
#ifndef NULLMODEM_CABLE_LAYOUT_H
#define NULLMODEM_CABLE_LAYOUT_H

#include <stdint.h>

#define CABLE_STATE_MAGIC 0x4C424143u /* "CABL" */
#define CABLE_STATE_VERSION 2u

enum cable_end_index { CABLE_END_HOST = 0, CABLE_END_DEVICE = 1, CABLE_END_COUNT = 2 };

/* Outputs an end drives; the same bit values as TIOCM_DTR and TIOCM_RTS. */
#define CABLE_LINE_DTR 0x002u
#define CABLE_LINE_RTS 0x004u

/* Line settings an end asked for with tcsetattr, as numbers rather than
 * termios bits, so the other side needs no termios knowledge. */
struct cable_settings {
    uint32_t baud;       /* bits per second, 0 if unknown */
    uint32_t data_bits;  /* 5 to 8 */
    uint32_t parity;     /* 'N', 'E', 'O', 'M' (mark) or 'S' (space) */
    uint32_t stop_bits;  /* 1 or 2 */
    uint32_t rtscts;     /* 1 if RTS/CTS hardware flow control was asked */
    uint32_t substituted;/* 1 if the pty got CS8/no parity instead */
};

struct cable_end {
    char path[64];           /* /dev/pts/N */
    uint64_t rdev;           /* st_rdev of the pty, identifies an open fd */
    uint32_t lines;          /* CABLE_LINE_* this end drives */
    int32_t owner_pid;       /* process that holds the end open, 0 if none */
    uint32_t open_count;     /* successful exclusive opens so far */
    uint32_t settings_seq;   /* even: stable; odd: being written */
    uint32_t settings_count; /* successful tcsetattr calls so far */
    uint32_t reserved;
    struct cable_settings settings;
};

struct cable_state {
    uint32_t magic;
    uint32_t version;
    uint32_t size;
    uint32_t reserved;
    struct cable_end end[CABLE_END_COUNT];
    /* Line errors of the host end (see cable_errors_raise below). */
    uint32_t error_flags;    /* CE_* bits the host's next ClearCommError reports */
    uint32_t error_events;   /* communication error events so far */
    uint32_t break_events;   /* breaks received so far */
    uint32_t reserved2;
};

#define CABLE_STATE_SIZE ((uint32_t)sizeof(struct cable_state))

/* Communication error flags as Windows' ClearCommError reports them. */
#define CABLE_CE_RXOVER   0x0001u
#define CABLE_CE_OVERRUN  0x0002u
#define CABLE_CE_RXPARITY 0x0004u
#define CABLE_CE_FRAME    0x0008u
#define CABLE_CE_BREAK    0x0010u
#define CABLE_CE_TXFULL   0x0100u
#define CABLE_CE_PTO      0x0200u
#define CABLE_CE_IOE      0x0400u
#define CABLE_CE_DNS      0x0800u
#define CABLE_CE_MODE     0x8000u

/* Takes the host end's pending error flags, leaving none: what one
 * ClearCommError reads and clears. */
static inline uint32_t cable_errors_take(struct cable_state *s)
{
    return __atomic_exchange_n(&s->error_flags, 0u, __ATOMIC_ACQ_REL);
}

#endif /* NULLMODEM_CABLE_LAYOUT_H */
