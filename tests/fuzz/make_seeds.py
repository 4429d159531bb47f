#!/usr/bin/env python3
"""Writes the seed inputs of every fuzz target into tests/fuzz/corpus/<target>/seed-*.

The seeds are the example records of the unit tests and the headers, in each target's
input layout (see the comment at the top of each target). Inputs that once found a
fault are kept beside them as regress-* and are never rewritten here.
Run again after changing a layout: python3 tests/fuzz/make_seeds.py
"""
import glob
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CORPUS = os.path.join(HERE, "corpus")


def sjis(text):
    return text.encode("cp932")


def write(target, seeds):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    for old in glob.glob(os.path.join(folder, "seed-*")):
        os.remove(old)
    for name, data in seeds.items():
        with open(os.path.join(folder, "seed-" + name), "wb") as f:
            f.write(data)


def piece(data):
    assert len(data) < 256
    return bytes([len(data)]) + data


STX, ETX = b"\x02", b"\x03"
ND = STX + b"0123 1045" + b"0312345678          " + ETX
ND_SHORT = STX + b"0123 1045" + b"P" + ETX
NDA = b"\r\n03-1234-5678 01/23 10:45/C\r\n"
NDA_P = b"\r\n" + sjis("ﾋﾂｳﾁ") + b" 01/23 10:45/C\r\n"
NDA_O = b"\r\n" + sjis("ﾋｮｳｼﾞｹﾝｶﾞｲ") + b" 01/23 10:45/C\r\n"
FSK = b"CID:0312345678:OK\r\nFSKEND"
FSK_E = b"CID:0312345678:err\r\nFSKEND"
ALEXON = b"RING : 0312345678\r"
ALEXON_EMPTY = b"RING\r"
INS = b"\r\nANALOG:0312345678\r\n"
INS_P = b"\r\nANALOG:P\r\n"
MN128 = b"RING : 0312345678\r\n"

# ---- record_parsers_fuzz: ending + 7 * parser, then the buffer ----------------------
# endings: EtxStx Etx SlashC FskEnd Cr TwoCrLf RingCrLf; parsers: Stx SlashC Fsk
# KeywordRing KeywordRingMark KeywordAnalog
write("record_parsers_fuzz", {
    "nd": bytes([0 + 7 * 0]) + ND + STX,
    "nd-etx": bytes([1 + 7 * 0]) + ND_SHORT,
    "nd-no-stx": bytes([0]) + b"0123 1045 0312345678" + ETX + STX,
    "nda": bytes([2 + 7 * 1]) + NDA,
    "nda-withheld": bytes([2 + 7 * 1]) + NDA_P,
    "nda-out-of-area": bytes([2 + 7 * 1]) + NDA_O,
    "fsk": bytes([3 + 7 * 2]) + FSK,
    "fsk-error": bytes([3 + 7 * 2]) + FSK_E,
    "fsk-two-cid": bytes([3 + 7 * 2]) + b"CID:0312:OK CID:99FSKEND",
    "alexon": bytes([4 + 7 * 4]) + ALEXON,
    "alexon-empty": bytes([4 + 7 * 4]) + ALEXON_EMPTY,
    "ins": bytes([5 + 7 * 5]) + INS,
    "ins-withheld": bytes([5 + 7 * 5]) + INS_P,
    "ins-25-digits": bytes([5 + 7 * 5]) + b"\r\nANALOG:" + b"1234567890" * 2 + b"12345\r\n",
    "mn128": bytes([6 + 7 * 3]) + MN128,
})

# ---- recv_loop_fuzz: type index, CTISet, then events ----------------------------------
# types: 1 9 1010 3 5 10 13 30 50 2; control: bits 0-2 kind (4 error, 5 error+data,
# 6 other, else data), bit 3 slice, bits 4-5 history (1 off, 2 on), bit 6 pause piece,
# bit 7 notify piece


def event(data, kind=0, slice_=False, history=0, errors=None, pause=None, notify=None):
    control = kind | (8 if slice_ else 0) | (history << 4) | (0x40 if pause is not None else 0) | (
        0x80 if notify is not None else 0)
    out = bytes([control])
    if kind == 4:
        out += bytes([errors or 0])
    out += piece(data)
    if pause is not None:
        out += piece(pause)
    if notify is not None:
        out += piece(notify)
    return out


write("recv_loop_fuzz", {
    "nd-one": bytes([0, 1]) + event(ND + STX),
    "nd-split": bytes([0, 1]) + event(ND[:7]) + event(ND[7:], slice_=True) + event(STX),
    "nd-repeat": bytes([0, 1]) + event(ND + STX, pause=ND + STX),
    "nd-backlog": bytes([0, 1]) + event(ND + STX, notify=ND_SHORT + STX),
    "nd9": bytes([1, 1]) + event(ND_SHORT),
    "nd-history": bytes([0, 1]) + event(ND, history=2) + event(ND_SHORT, history=1) + event(ND + STX),
    "nda": bytes([3, 1]) + event(NDA + NDA_P),
    "fsk": bytes([4, 1]) + event(FSK[:10]) + event(FSK[10:]),
    "alexon": bytes([5, 1]) + event(b"\r" + ALEXON + ALEXON_EMPTY),
    "ins": bytes([6, 0]) + event(INS, notify=INS_P),
    "aterm": bytes([7, 1]) + event(INS_P[:4], kind=6) + event(INS_P[4:]),
    "mn128": bytes([8, 1]) + event(MN128, pause=MN128),
    "error": bytes([0, 1]) + event(ND[:9]) + event(b"", kind=4, errors=0x18) + event(ND + STX, kind=5),
    "overflow": bytes([3, 1]) + event(b"9" * 200) + event(b"8" * 200) + event(NDA),
})

# ---- nd_history_fuzz: today, count, then per query a flag and a reply -----------------
today = bytes([2026 - 1990, 0, 0, 14])  # 15 January 2026


def reply(data, handed=True):
    return bytes([1 if handed else 0]) + piece(data)


write("nd_history_fuzz", {
    "three-then-blank": today + bytes([5]) + reply(STX + b"1224 2310" + b"0312345678          " + ETX)
    + reply(STX + b"0105 0800" + b"P" + b" " * 19 + ETX) + reply(ND) + reply(STX + b"0101 0000" + b" " * 20 + ETX),
    "no-reply": today + bytes([5]) + reply(ND) + reply(ND, handed=False),
    "no-stx": today + bytes([5]) + reply(b"0123 1045 0312345678" + ETX),
    "long-number": today + bytes([60]) + reply(STX + b"0228 2359" + b"0" * 20 + ETX),
})

# ---- usb_records_fuzz: the record's bytes -----------------------------------------------


def usb_record(kind, digits=b"", date=b"\x26\x01\x23\x00\x10\x45\x30"):
    body = bytes([kind, len(digits) * 2 if digits else 0]) + digits
    body = body.ljust(30, b"\x00") + date
    return body.ljust(39, b"\x00")


def ta_record(kind, number=b"", flag=1):
    body = bytes([0, flag, kind, 0]) + number
    body = body.ljust(56, b"\x00") + b"\x26\x20\x03\x14\x00\x09\x26\x53"
    return body.ljust(66, b"\x00")


write("usb_records_fuzz", {
    "usb-number": usb_record(0xFF, b"\x03\x12\x34\x56\x78"),
    "usb-odd": bytes([0xFF, 3, 0x12, 0x3F]).ljust(39, b"\x00"),
    "usb-withheld": usb_record(0x01),
    "usb-end": usb_record(0x4E),
    "usb-unavailable": bytes([0x02, 0x41, 0x00]).ljust(39, b"\x00"),
    "usb-unavailable-blank": bytes([0x02, 0x20, 0x05, 0x00, 0x41]).ljust(39, b"\x00"),
    "status-new": b"\x01" + usb_record(0x01)[:42] + b"\x01" + usb_record(0xFF, b"\x03\x12\x34\x56\x78")[:42],
    "ta-number": ta_record(0xFF, b"0312345678"),
    "ta-public": ta_record(0x03),
    "itmux-notification": b"\x01" + ta_record(0xFF, b"0312345678"),
    "itmux-not-a-call": b"\x01" + ta_record(0xFF, b"0312345678", flag=0),
})

# ---- usb_history_fuzz: ITMUX count, USB count, failures, buffer ------------------------
ta_buffer = ta_record(0x01) + ta_record(0xFF, flag=0) + ta_record(0xFF, b"0312") + ta_record(0x4E) + ta_record(0x03)
usb_page = usb_record(0xFF, b"\x12") + usb_record(0x07) + usb_record(0x01) + usb_record(0x4E) + usb_record(0xFF, b"\x34")
write("usb_history_fuzz", {
    "ta-walk": bytes([25, 50, 0, 0, 0, 0]) + ta_buffer,
    "ta-latest-two": bytes([1, 20, 0, 0, 0, 0]) + ta_buffer * 3,
    "usb-page": bytes([25, 50, 0, 0, 0, 0]) + usb_page,
    "usb-retry": bytes([25, 30, 0x01, 0, 0, 0]) + usb_record(0xFF, b"\x03\x12") * 25,
    "usb-fails-twice": bytes([25, 30, 0x0C, 0, 0, 0]) + usb_record(0xFF, b"\x03\x12") * 25,
})

# ---- dial_fuzz: method (+0x80 small port), port, failures, number ----------------------


def dial(method, port, number, failures=0):
    return bytes([method]) + struct.pack("<i", port) + bytes([failures]) + number


write("dial_fuzz", {
    "alexon": dial(1, 2, b"03-1234-5678"),
    "atbang": dial(2, 1, b"0312345678"),
    "atbang-fails": dial(2, 1, b"0312345678", failures=0x02),
    "mn128": dial(3, 3, b"(03) 1234 5678"),
    "usb": dial(4, 2, b"123"),
    "itmux": dial(5, 3, b"0312345678"),
    "full-width": dial(1, 1, sjis("０３−１２３４")),
    "long": dial(2, -2147483648, b"1234567890" * 3),
    "bad-port": dial(4 | 0x80, 4, b"0312345678"),
})

# ---- sjis_ini_fuzz: section, key and value lengths and texts, then the file -------------


def ini_seed(section, key, value, file):
    return bytes([len(section), len(key), len(value)]) + section + key + value + file


fixtures = sorted(glob.glob(os.path.join(ROOT, "sjis_ini", "tests", "fixtures", "*")))
seeds = {}
for path in fixtures:
    with open(path, "rb") as f:
        seeds[os.path.basename(path)] = ini_seed(b"COMMON", b"UseType", b" 1 ", f.read())
seeds["new-section"] = ini_seed(sjis("設定"), sjis("表示"), sjis("ソ能"), b"[COMMON]\r\nUseType=0\r\n")
seeds["hex"] = ini_seed(b"common", b"usetype", b"$1F", b"[COMMON]\nUseType = 0x10\n")
write("sjis_ini_fuzz", seeds)

# ---- ip_detail_fuzz: page, five values, then the file ----------------------------------


def detail(page, host, from_, telno, user, password, file=b""):
    return bytes([page]) + b"".join(piece(v) for v in (host, from_, telno, user, password)) + file


ip_files = sorted(glob.glob(os.path.join(ROOT, "lintest", "tests", "fixtures", "ip_*.ini")))
seeds = {
    "page1": detail(0, b"192.168.1.1", b"101", b"03-1234-5678", b"", b""),
    "page2": detail(1, b" 10.0.0.1 ", b"", b"", b"201", b"secret"),
    "page3-wide-password": detail(2, b"172.16.0.254", b"", b"", b"201", sjis("秘密")),
    "bad-address": detail(0, b"256.1.01.1", sjis("内線"), b"03(1234)", b"", b""),
    "katakana": detail(2, b"0.0.0.0", b"", b"", sjis("ｶﾀｶﾅ"), sjis("ﾊﾟｽ")),
}
for i, path in enumerate(ip_files):
    with open(path, "rb") as f:
        seeds[os.path.basename(path)] = detail(i % 6, b"192.168.1.2", b"102", b"0312345678", b"202", b"pw", f.read())
write("ip_detail_fuzz", seeds)

# ---- version_info_fuzz: the numbers in order, then the service-pack text ---------------


def version(ms, ls, library, count, flags, available, total, value, sep, platform, major, minor, build,
            suite, product, sp=""):
    return (struct.pack("<IIIiBQQdHBBBIHB", ms, ls, library, count, flags, available, total, value, sep,
                        platform, major, minor, build, suite, product) + sp.encode("utf-16-le"))


write("version_info_fuzz", {
    "win10-pro": version(0x00020000, 0x00000009, 0x02000009, 48, 3, 4 << 30, 16 << 30, 1234567.0, ord(","),
                         2, 10, 0, 19045, 0x100, 48),
    "xp-sp3": version(0x00020001, 0x00030000, 0x01000003, 9, 0, 512 << 20, 1 << 30, 999.5, ord("."),
                      2, 5, 1, 2600, 0x200, 0, "Service Pack 3  "),
    "win98-se": version(0x00010000, 0, 0x01000002, 5, 2, 64 << 20, 128 << 20, 0.49, ord(","),
                        1, 4, 10, (4 << 24) | (10 << 16) | 2222, 0, 0, " A "),
    "vista-server": version(0x00020000, 0x00010000, 0x01000004, 10, 0x40, 0, 0, -1234.5, ord(","),
                            2, 6, 0, 6002, 0, 1, "Service Pack 2"),
})

# ---- usb_loops_fuzz: loop and load, then the driver's answers --------------------------
old_block = b"\x01" + usb_record(0x01)[:42]
new_block = b"\x01" + usb_record(0xFF, b"\x03\x12\x34\x56\x78")[:42]
notification = b"\x01" + ta_record(0xFF, b"0312345678")
write("usb_loops_fuzz", {
    "poll-one-call": b"\x00" + b"\x01" + old_block + b"\x01" + new_block + b"\x01" + new_block,
    "poll-busy": b"\x00" + b"\x01" + old_block + b"\x00\x02\x02" + b"\x01" + new_block,
    "poll-fails-twice": b"\x00" + b"\x01" + old_block + b"\x00\x00" + b"\x01" + new_block,
    "poll-first-fails": b"\x00" + b"\x00\x01" + old_block + b"\x01" + new_block,
    "poll-not-loaded": b"\x02",
    "itmux-calls": b"\x01\x03" + b"\x00" + notification + b"\x04" + b"\x01" + ta_record(0x03),
    "itmux-refused": b"\x01\x03" + b"\x00" + notification + b"\x01",
    "itmux-no-device": b"\x01\x02",
    "itmux-missing-entry": b"\x05",
})
