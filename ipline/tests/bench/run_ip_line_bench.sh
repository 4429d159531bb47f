#!/usr/bin/env bash
# Figures of the IP-line library (docs/PERFORMANCE.md): the real Telport3ip.dll in a
# host window under Wine, SIPp as the gateway on 127.0.0.1.
#   - INVITE sent by SIPp -> WM_CALLERNUMBER in the host window (median, p95), from
#     SIPp's message trace and the host's wall clock (the same Linux clock);
#   - open -> registered, close with the unregistration answered and unanswered;
#   - CPU of an idle registered line over 60 s.
# Usage: ipline/tests/bench/run_ip_line_bench.sh [CALLS] [CYCLES] [IDLE_SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=$root/build/win64
calls=${1:-200} cycles=${2:-20} idle=${3:-60}
port=25070
work=$build/ipline-bench
scen=$root/ipline/tests/sipp

cmake --build "$build" --target ip_line_bench -j2 >/dev/null
# shellcheck source=/dev/null
source "$root/scripts/wine-env.sh"
export TP_HEADLESS=1
tp_wine_up "$build" >/dev/null
sipp_pid=
trap '[ -n "$sipp_pid" ] && kill "$sipp_pid" 2>/dev/null; tp_wine_down' EXIT

rm -rf "$work" && mkdir -p "$work"
cp "$build/ipline-bin/Telport3ip.dll" "$work/"
printf '[SIP]\r\nPort=%d\r\n' "$port" > "$work/Telport3ip"
export IPLINE_BENCH_DLL=$work
wait_sipp() { wait "$sipp_pid" 2>/dev/null || true; }
bench() { "$WINE64" "$build/bin/ip_line_bench.exe" "$@"; }
sipp_run() { # scenario, calls, extra args...
  local s=$1 m=$2; shift 2
  (cd "$work" && exec sipp -sf "$s" -i 127.0.0.1 -p $port -m "$m" -timeout 300s -nostdin \
     -set user 201 -set password s3cr3t-pw "$@" >"$work/sipp-$(basename "$s" .xml).log" 2>&1) &
  sipp_pid=$!
  for _ in $(seq 1 100); do ss -uln | grep -q "127.0.0.1:$port " && return 0; sleep 0.05; done
  echo "SIPp did not start" >&2; return 1
}

echo "== Telport3ip.dll, $(date -u +%Y-%m-%d), $(nproc) cores, Wine $("$WINE64" --version)"

# Open -> registered, close with the gateway answering.
sipp_run "$scen/registrar_cycles.xml" "$cycles" -set expires 3600
bench register "$cycles"
wait_sipp

# Close while the gateway leaves the unregistration unanswered.
sipp_run "$scen/registrar_expires.xml" "$cycles" -set expires 3600
bench silent-close "$cycles"
kill $sipp_pid 2>/dev/null || true; wait_sipp

# INVITE -> WM_CALLERNUMBER: rounds of 50 INVITEs, each cancelled (SIPp takes no
# scenario much longer), the line opened once per round.
rounds=$(( (calls + 49) / 50 ))
python3 - "$scen/calls.xml" "$work/bench_calls.xml" 50 <<'PY'
import sys, re
src, dst, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
s = open(src).read()
head = s[:s.index('  <!-- Tanaka')]
tail = s[s.index('  <!-- The close withdraws'):]
one = s[s.index('  <!-- Tanaka'):s.index('  <!-- P-Asserted')] if '  <!-- P-Asserted' in s else None
if one is None:
    i = s.index('  <!-- Tanaka'); j = s.index('  <!--', i + 10); one = s[i:j]
body = ''
for k in range(n):
    c = one.replace('z9hG4bK-c1', 'z9hG4bK-bench%d' % k).replace('tag=fc1', 'tag=fb%d' % k)
    c = c.replace('0312345678', '03[call_number]%04d' % k).replace('CSeq: 11 ', 'CSeq: %d ' % (k + 11))
    # SIPp refuses scenario files of about 256 KiB: no indentation, no comments.
    c = re.sub(r'<!--.*?-->', '', c, flags=re.S)
    body += '\n'.join(l.strip() for l in c.splitlines() if l.strip()) + '\n<pause milliseconds="20" />\n'
open(dst, 'w').write(head + body + tail)
PY
sipp_run "$work/bench_calls.xml" "$rounds" -set expires 3600 -trace_msg -message_file "$work/msg.log"
bench calls 50 "$rounds" > "$work/arrivals.txt"
wait_sipp
python3 - "$work/msg.log" "$work/arrivals.txt" <<'PY'
import sys, re, datetime
sent = {}
text = open(sys.argv[1], errors='replace').read()
for m in re.finditer(r'-{10,} (\d{4}-\d\d-\d\d)\s+(\d\d:\d\d:\d\d\.\d+)\s*\n\s*UDP message sent[^\n]*\n\s*\nINVITE [^\n]*\n(?:[^\n]+\n)*?From: [^\n]*<sip:(\d+)@', text):
    t = datetime.datetime.strptime(m.group(1) + ' ' + m.group(2), '%Y-%m-%d %H:%M:%S.%f')
    sent.setdefault(m.group(3), t.timestamp() * 1e6)
lat = []
for line in open(sys.argv[2]):
    p = line.split()
    if len(p) == 3 and p[0] == 'CALL' and p[1] in sent:
        lat.append((int(p[2]) - sent[p[1]]) / 1000.0)
lat.sort()
if not lat:
    print('INVITE -> WM_CALLERNUMBER            no samples'); sys.exit(1)
print('%-34s n=%d  median %.2f ms  p95 %.2f ms  max %.2f ms' % ('INVITE -> WM_CALLERNUMBER', len(lat),
      lat[len(lat) // 2], lat[min(len(lat) - 1, len(lat) * 95 // 100)], lat[-1]))
PY

# CPU of an idle registered line.
sipp_run "$scen/registrar_cycles.xml" 1 -set expires 3600
bench idle "$idle"
wait_sipp
