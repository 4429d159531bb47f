#!/usr/bin/env bash
# Checks the built guide's contact page (the last page) against the build's support
# contact: the address and the product page below it, or, for a build without one,
# the words the version dialog shows instead.
# Usage: check_guide_contact.sh GUIDE.pdf [CONTACT]
set -u
pdf=$1 contact=${2:-}
command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null || { echo "no poppler-utils: skipped"; exit 77; }
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
text=$(pdftotext -f "$pages" -l "$pages" "$pdf" - | tr -d ' \n')
case "$text" in *お問い合わせ先*) ;; *) echo "FAIL: page $pages is not the contact page"; exit 1 ;; esac
none='サポート窓口は設定されていません'
fail=0
if [ -z "$contact" ]; then
  case "$text" in *"$none"*) echo "ok: no contact configured, and the guide says so" ;;
    *) echo "FAIL: the guide does not say \"$none\""; fail=1 ;; esac
  case "$text" in *http*) echo "FAIL: the guide shows an address without a configured contact"; fail=1 ;; esac
else
  for want in "$contact" "${contact}products/ferola19/"; do
    case "$text" in *"$want"*) echo "ok: $want" ;; *) echo "FAIL: the guide does not show $want"; fail=1 ;; esac
  done
  case "$text" in *"$none"*) echo "FAIL: the guide says no contact is configured"; fail=1 ;; esac
fi
exit $fail
