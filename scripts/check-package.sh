#!/usr/bin/env bash
# Checks a built orvik Debian package: its control fields and contents, the
# installed program (unpacked into a temporary root, not installed), the
# manual page, the bash completion, and lintian when it is there.
# Usage: check-package.sh PACKAGE.deb VERSION
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 PACKAGE.deb VERSION" >&2; exit 2; }
deb=$1 version=$2
failures=0
fail() { echo "check-package: $*" >&2; failures=$((failures + 1)); }
expect_eq() { [ "$2" == "$3" ] || fail "$1: got '$2', want '$3'"; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# Control fields, shown for the log and then checked.
dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
expect_eq Package "$(field Package)" orvik
expect_eq Version "$(field Version)" "$version"
expect_eq Architecture "$(field Architecture)" "$(dpkg --print-architecture)"
[[ $(field Maintainer) == *\<*@*\>* ]] || fail "Maintainer has no address: '$(field Maintainer)'"
[ "$(field Description | wc -l)" -ge 2 ] || fail "Description has no long text"
depends=$(field Depends)
for lib in libc6 libstdc++6 libsqlite3-0 libsimdjson libfmt libutf8proc libtinfo6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: '$depends'"
done
[[ $(field Recommends) == *openssh-client* ]] || fail "Recommends lacks openssh-client"

# Contents: the program and its documents, nothing of the demo or the tests.
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for path in ./usr/bin/orvik ./usr/share/man/man1/orvik.1.gz \
  ./usr/share/bash-completion/completions/orvik ./usr/share/doc/orvik/copyright \
  ./usr/share/doc/orvik/changelog.gz ./usr/share/doc/orvik/README.md; do
  grep -qxF "$path" <<<"$contents" || fail "missing from the package: $path"
done
if grep -E 'demo|example|_tests|bench' <<<"$contents"; then
  fail "the package holds files that are not meant to be installed (above)"
fi

# The unpacked program.
dpkg -x "$deb" "$root"

# The licence: a machine-readable copyright file naming Apache-2.0 for every
# file, with the licence's stand-alone paragraph.
copyright="$root/usr/share/doc/orvik/copyright"
head -1 "$copyright" | grep -qF 'copyright-format/1.0/' || fail "copyright is not machine-readable"
grep -qx 'Files: \*' "$copyright" || fail "copyright has no Files: * paragraph"
expect_eq "copyright licences" "$(sed -n 's/^License: //p' "$copyright" | sort -u)" Apache-2.0
expect_eq "orvik --version" "$("$root/usr/bin/orvik" --version)" "orvik v$version"
expect_eq "orvik --version --json" "$("$root/usr/bin/orvik" --version --json)" \
  "{\"name\":\"orvik\",\"version\":\"v$version\"}"

# The manual page renders without a warning, and names every section.
man_page="$root/usr/share/man/man1/orvik.1.gz"
warnings=$(zcat "$man_page" | groff -ww -z -man 2>&1) || fail "groff failed"
[ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
rendered=$(MANWIDTH=80 man -l "$man_page" 2>&1)
for section in NAME SYNOPSIS DESCRIPTION COMMANDS 'KEYS AND MOUSE' ENVIRONMENT FILES \
  'EXIT STATUS' EXAMPLES; do
  grep -qx "$section" <<<"$rendered" || fail "the manual page has no section $section"
done
for word in ORVIK_HOME KESSET_HOME NO_COLOR COLORTERM COLORFGBG shift+tab pgdown job_id \
  remote_shadows; do
  grep -qF -- "$word" <<<"$rendered" || fail "the manual page does not mention $word"
done

# The bash completion offers the command line's words, and none after monitor.
completions=$(bash -c '
  source "$1"
  complete_words() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _orvik; echo "[${COMPREPLY[*]}]"; }
  complete_words orvik ""
  complete_words orvik --v
  complete_words orvik --version ""
  complete_words orvik monitor ""' _ "$root/usr/share/bash-completion/completions/orvik")
expect_eq "bash completion" "$completions" $'[monitor --version]\n[--version]\n[--json]\n[]'

# lintian, when installed: errors fail the check, warnings are only shown.
if command -v lintian >/dev/null; then
  lintian_status=0
  lintian_out=$(lintian --fail-on error "$deb" 2>&1) || lintian_status=$?
  grep -v '^running with root privileges' <<<"$lintian_out" || true
  [ "$lintian_status" -eq 0 ] || fail "lintian reports errors (above)"
else
  echo "check-package: lintian is not installed; skipped" >&2
fi

if [ "$failures" -gt 0 ]; then
  echo "check-package: $failures failures in $deb" >&2
  exit 1
fi
echo "check-package: $deb ok"
