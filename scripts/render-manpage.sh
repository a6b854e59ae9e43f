#!/usr/bin/env bash
# Writes the manual page from its template, filling in the version, the date
# of the newest changelog entry, and every "@TABLE <heading> <n>@" line with
# the n-th table below that heading of the README, so that the keys, the
# environment and the files are written down once.
# Usage: render-manpage.sh TEMPLATE README CHANGELOG VERSION OUT
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 TEMPLATE README CHANGELOG VERSION OUT" >&2; exit 2; }
template=$1 readme=$2 changelog=$3 version=$4 out=$5

# " -- Name <mail>  Wed, 16 Dec 2026 20:00:00 +0000" gives 2026-12-16.
date=$(awk '/^ -- / {
  split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", names, " ")
  for (i = 1; i <= 12; i++) month[names[i]] = i
  n = split($0, f, " ")
  for (i = 1; i + 2 <= n; i++) if (f[i + 1] in month && f[i] ~ /^[0-9]+$/) {
    printf "%s-%02d-%02d\n", f[i + 2], month[f[i + 1]], f[i]; exit
  }
}' "$changelog")
[ -n "$date" ] || { echo "$0: no dated entry in $changelog" >&2; exit 1; }

trap 'rm -f "$out.tmp"' EXIT
LC_ALL=C awk -v readme="$readme" -v version="$version" -v date="$date" '
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }

# Markdown inline text to roff: code and strong text in bold, the few
# non-ASCII characters the tables use as named glyphs.
function inline(s,    out, parts, n, i) {
  gsub(/\\/, "\\e", s)
  gsub(/\*\*/, "", s)
  n = split(s, parts, "`")
  if (n % 2 == 0) fail("unbalanced backquotes in: " s)
  out = ""
  for (i = 1; i <= n; i++) {
    if (i % 2 == 0) { gsub(/-/, "\\-", parts[i]); out = out "\\fB" parts[i] "\\fR" }
    else out = out parts[i]
  }
  gsub(/\xc3\x97/, "\\(mu", out)
  gsub(/\xe2\x86\x92/, "\\(->", out)
  gsub(/\xe2\x80\x93/, "\\(en", out)
  gsub(/\xe2\x80\x94/, "\\(em", out)
  gsub(/\xe2\x80\xa6/, "\\&...", out)
  gsub(/\xc2\xb7/, "\\(pc", out)
  gsub(/\xe2\x86\x91/, "\\(ua", out)
  gsub(/\xe2\x86\x93/, "\\(da", out)
  gsub(/\xe2\x96\xb6/, "\\[u25B6]", out)
  gsub(/\xe2\x97\x8b/, "\\[u25CB]", out)
  gsub(/\xe2\x97\x8f/, "\\[u25CF]", out)
  if (out ~ /[\x80-\xff]/) fail("a character without a roff name in: " s)
  if (out ~ /^[.\x27]/) out = "\\&" out
  return out
}

function cells(line, arr,    n, i) {
  sub(/^[ \t]*\|/, "", line); sub(/\|[ \t]*$/, "", line)
  n = split(line, arr, "|")
  for (i = 1; i <= n; i++) arr[i] = trim(arr[i])
  return n
}

function fail(msg) { print "render-manpage: " msg > "/dev/stderr"; failed = 1; exit 1 }

# The n-th table below the heading, as tagged paragraphs: the first column is
# the tag, the middle columns are named in brackets, the last is the text.
function table(heading, want,    line, inside, count, rows, head, row, n, i, text) {
  inside = 0; count = 0; rows = 0
  while ((getline line < readme) > 0) {
    if (line ~ /^#+ /) {
      if (inside) break
      inside = (trim(substr(line, index(line, " "))) == heading)
      continue
    }
    if (!inside) continue
    if (line !~ /^\|/) { if (rows > 0) { if (count == want) break; rows = 0 } continue }
    if (rows == 0) { count++; n = cells(line, head) }
    else if (count == want && line !~ /^\|[-| :]*$/) {
      if (cells(line, row) != n) fail("a row of " n " columns expected under \"" heading "\": " line)
      print ".TP"
      print inline(row[1])
      text = ""
      for (i = 2; i < n; i++) text = text (text == "" ? "[" : "; ") head[i] ": " row[i]
      if (text != "") text = text "] "
      print inline(text row[n])
    }
    rows++
  }
  close(readme)
  if (count < want || rows == 0) fail("no table " want " under \"" heading "\" in " readme)
}

/^@TABLE .* [0-9]+@$/ {
  wanted = substr($0, 8, length($0) - 8)
  k = match(wanted, / [0-9]+$/)
  table(substr(wanted, 1, k - 1), substr(wanted, k + 1) + 0)
  next
}
{ gsub(/@VERSION@/, version); gsub(/@DATE@/, date); print }
END { if (failed) exit 1 }
' "$template" > "$out.tmp"
mv "$out.tmp" "$out"
