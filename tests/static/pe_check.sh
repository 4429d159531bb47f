#!/usr/bin/env bash
# Static check of a 32-bit deliverable: i386 machine, Windows XP subsystem version,
# exactly the expected export names (none when the list is empty), and imports from
# system DLLs only (no mingw runtime DLLs).
# Usage: pe_check.sh OBJDUMP FILE [EXPORT...]
# objdump translates its headings in other locales; they are matched in English.
export LC_ALL=C
set -u
objdump=$1 file=$2
shift 2
fail=0
say_fail() { echo "FAIL: $*"; fail=1; }

dump=$("$objdump" -p "$file") || { echo "FAIL: objdump could not read $file"; exit 1; }

grep -q 'file format pei-i386' <<<"$dump" || say_fail "not an i386 PE file"
grep -qP '^MajorSubsystemVersion\s+5$' <<<"$dump" || say_fail "major subsystem version is not 5"
grep -qP '^MinorSubsystemVersion\s+1$' <<<"$dump" || say_fail "minor subsystem version is not 1"

# Export names from the name pointer table ("[   0] Name").
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/^[ \t]*\[/{print $NF;next} t{t=0}' <<<"$dump" | sort)
expected=$(printf '%s\n' "$@" | sed '/^$/d' | sort)
if [ "$exports" != "$expected" ]; then
  say_fail "exports differ"
  diff <(echo "$expected") <(echo "$exports") | sed 's/^/  /'
fi

allowed='^(KERNEL32|USER32|GDI32|ADVAPI32|SHELL32|COMCTL32|COMDLG32|OLE32|OLEAUT32|SHLWAPI|VERSION|WINMM|WS2_32|msvcrt)\.dll$'
while read -r dll; do
  [ -z "$dll" ] && continue
  grep -qiP "$allowed" <<<"$dll" || say_fail "imports non-system DLL $dll"
done < <(awk '/DLL Name:/{print $3}' <<<"$dump")

# Functions that Windows XP lacks and that toolchains or careless code pull in; any of
# them in the import table stops the program from loading there.
post_xp='^(GetTickCount64|InitializeSRWLock|AcquireSRWLock(Exclusive|Shared)|ReleaseSRWLock(Exclusive|Shared)|TryAcquireSRWLock.*|InitializeConditionVariable|SleepConditionVariable(CS|SRW)|WakeConditionVariable|WakeAllConditionVariable|InitOnce.*|CreateEventEx[AW]|CreateMutexEx[AW]|CreateSemaphoreEx[AW]|GetFileInformationByHandleEx|SetFileInformationByHandle|CompareStringEx|LCMapStringEx|GetLocaleInfoEx|GetUserDefaultLocaleName|FlsAlloc|FlsFree|FlsGetValue|FlsSetValue|GetFinalPathNameByHandle[AW]|CreateSymbolicLink[AW]|QueryFullProcessImageName[AW]|GetErrorMode|CancelIoEx|CancelSynchronousIo|GetQueuedCompletionStatusEx|SetThreadErrorMode|GetThreadErrorMode|GetCurrentProcessorNumber|RegGetValue[AW]|RegDeleteTree[AW]|TaskDialog.*|SHGetKnownFolderPath|ChangeWindowMessageFilter|SetProcessDPIAware|GetSystemTimePreciseAsFileTime|CreateFile2|GetOverlappedResultEx)$'
imports=$(sed -n '/DLL Name:/,/^$/p' <<<"$dump" | awk 'NF>=3 && $1 ~ /^[0-9a-f]+$/ {print $3}')
while read -r fn; do
  [ -z "$fn" ] && continue
  grep -qE "$post_xp" <<<"$fn" && say_fail "imports $fn, which Windows XP does not have"
done <<<"$imports"

if [ $fail -eq 0 ]; then echo "PE check passed: $file"; fi
exit $fail
