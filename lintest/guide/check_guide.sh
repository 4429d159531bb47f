#!/usr/bin/env bash
# Checks the built operation guide: the page count, that the pages the tool's help
# contexts open hold their sections' headings, and that every font is embedded.
# Usage: check_guide.sh GUIDE.pdf
set -u
pdf=$1
command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null && command -v pdffonts >/dev/null \
  || { echo "no poppler-utils: skipped"; exit 77; }
[ -s "$pdf" ] || { echo "FAIL: no guide at $pdf"; exit 1; }
fail=0

pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
if [ "$pages" != 23 ]; then echo "FAIL: $pages pages, expected 23 (a section ran over its page?)"; fail=1; fi

# Blanks (ASCII and ideographic) removed: text extraction renders them its own way.
squeeze() { sed 's/[[:space:]　]//g'; }
# page heading: the first line of the page's text, after the running header, must be
# the section heading
expect_page() {
  local page=$1 heading=$2 text
  text=$(pdftotext -layout -f "$page" -l "$page" "$pdf" - | squeeze | grep -v '^$' | grep -v '操作ガイド$' | head -1)
  if [ "$text" != "$(echo "$heading" | squeeze)" ]; then
    echo "FAIL: page $page begins with \"$text\", expected \"$heading\""; fail=1
  else
    echo "ok: page $page \"$heading\""
  fi
}
expect_page 1 'トリカモ ナンバーディスプレイ連携'
expect_page 17 '設定の保存場所'
expect_page 18 '１.　対応機器の指定'
expect_page 19 '詳細設定'
expect_page 20 '２.　電話番号の取得確認'
expect_page 21 'ポートの診断'

# The password warning sits on the settings page.
if ! pdftotext -f 17 -l 17 "$pdf" - | tr -d '\n' | grep -q '入力したとおりの文字のまま'; then
  echo "FAIL: page 17 does not say that the password is stored as typed"; fail=1
fi

# Every font embedded (column "emb" is the third from the right of pdffonts' table).
not_embedded=$(pdffonts "$pdf" | awk 'NR > 2 && $(NF-4) != "yes" {print $1}')
if [ -n "$not_embedded" ]; then echo "FAIL: fonts not embedded: $not_embedded"; fail=1; fi
pdffonts "$pdf" | awk 'NR > 2 {print $1}' | grep -qi ipa || { echo "FAIL: no IPA font in the guide"; fail=1; }

[ $fail -eq 0 ] && echo "guide ok: $pages pages"
exit $fail
