#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on a Debian machine.
# Idempotent: installs only what is missing. Needs root (or sudo).
set -euo pipefail

PACKAGES=(
  cmake make g++ googletest
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine wine64
  socat xvfb xauth x11-utils fonts-ipafont-gothic fonts-wine imagemagick locales
  # The integrator kit's checks: Free Pascal's compiler and run-time library only
  # (about 63 MB; the "fpc" package would add 460 MB of units, sources and tools),
  # the C# compiler with the Mono runtime (about 25 MB), and clang, lld and LLVM's
  # dlltool for the link.exe-style import library and its link check.
  fp-compiler-3.2.2 mono-mcs clang lld-14 llvm-14
  # The operation guide: HTML to PDF, and the page checks. python3-munkres satisfies
  # fonttools' "scipy | munkres" with 0.1 MB instead of scipy's 230 MB.
  weasyprint python3-munkres poppler-utils
  # The setup program and the check of what it packs.
  nsis 7zip
  # The fuzz targets: libFuzzer's run-time and the sanitizers' libraries for clang 14.
  libclang-rt-14-dev
  # SIPp, the home gateway (registrar and caller) of the IP-line library's tests.
  sip-tester
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A Japanese locale, so that Wine runs with code page 932 like a Japanese Windows, and
# an English one (code page 1252) for the tests of the tool on a non-Japanese Windows:
# without it Wine cannot map Japanese file names such as "操作ガイド.pdf".
missing_locales=()
for loc in ja_JP en_US; do
  locale -a 2>/dev/null | grep -qi "^${loc}\.utf8$" || missing_locales+=("$loc")
done
if [ ${#missing_locales[@]} -gt 0 ]; then
  echo "setup: generating ${missing_locales[*]/%/.UTF-8}"
  for loc in "${missing_locales[@]}"; do
    if [ -f /etc/locale.gen ]; then
      $SUDO sed -i "s/^# *\(${loc}.UTF-8 UTF-8\)/\1/" /etc/locale.gen
      grep -q "^${loc}.UTF-8 UTF-8" /etc/locale.gen || echo "${loc}.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
  done
  $SUDO locale-gen >/dev/null
fi
