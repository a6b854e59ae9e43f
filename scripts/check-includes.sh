#!/usr/bin/env bash
# The include check. The module graph below is the one statement of which
# code may use which; this script fails when
#  - an #include in src/, tests/, bench/, fuzz/ or tools/ crosses it the
#    wrong way,
#  - a directory of src/ (or of tools/) is missing from it, or it names one
#    that is gone,
#  - it has a cycle,
#  - a library's DEPS in its CMakeLists.txt name a module it may not use,
#  - docs/architecture.md no longer shows it as it is written here.
# Usage: check-includes.sh [ROOT]   (ROOT: the repository; default: this one)
set -euo pipefail

root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"

# "a: b c" lets the code of a include the headers of b and c and, through
# them, of everything b and c may include; every module may include its own.
# The modules are the libraries of src/ (src/monitor/* one each), then the
# test, benchmark and tool code. A test directory of a module, e.g.
# tests/monitor/model, may include what its module may, the module itself,
# fixtures and support; a "tests/<module>:" line adds to that.
graph=$(
  cat <<'GRAPH'
base:
json:                  base
config:                base
settings:              config
state:                 base
tui:                   base
monitor/records:       base json
monitor/series:        monitor/records
monitor/sources:       monitor/series state json config
monitor/model:         monitor/series config tui
monitor/view:          monitor/model
cli:                   config settings monitor/sources monitor/view
support:               base
fixtures:              monitor/records config
e2e:                   support fixtures
bench:                 monitor/view monitor/sources fixtures
fuzz:                  monitor/view monitor/sources
demo:                  base json
tui-example:           tui
tests/monitor/model:   monitor/sources
tests/monitor/sources: monitor/model
GRAPH
)

failures=0
fail() {
  echo "check-includes: $*" >&2
  failures=$((failures + 1))
}

declare -A edges=() # module -> its direct edges
declare -A extra=() # module -> what its tests may include beyond it
order=()
while read -r name deps; do
  [ -n "$name" ] || continue
  name=${name%:}
  if [[ $name == tests/* ]]; then
    extra[${name#tests/}]=$deps
  else
    edges[$name]=$deps
    order+=("$name")
  fi
done <<<"$graph"

# closure[m]: every module m may include, itself among them.
declare -A closure=() state=()
close() {
  local m=$1 d all
  case ${state[$m]:-} in
    done) return ;;
    open)
      fail "the graph has a cycle through $m"
      return
      ;;
  esac
  state[$m]=open
  all=" $m "
  for d in ${edges[$m]}; do
    if [ -z "${edges[$d]+set}" ]; then
      fail "the graph names $d (a dependency of $m), which is not a module"
      continue
    fi
    close "$d"
    all+="${closure[$d]:-} "
  done
  closure[$m]=$all
  state[$m]=done
}
for m in "${order[@]}"; do close "$m"; done
for m in "${!extra[@]}"; do
  [ -n "${edges[$m]+set}" ] || fail "the graph has test lines for $m, which is not a module"
done

# The module a header path such as "monitor/model/model.h" belongs to, in
# REPLY. (The helpers answer in variables: a subshell per include line is
# slow on a busy machine.)
module_of_path() {
  local p=$1
  if [[ $p == monitor/* ]]; then
    p=${p#monitor/}
    REPLY="monitor/${p%%/*}"
  else
    REPLY=${p%%/*}
  fi
}

# Every library directory and tool is in the graph, and nothing else is.
for d in $(find src -name '*.cpp' -o -name '*.h' | sed 's|^src/||; s|/[^/]*$||' | sort -u); do
  module_of_path "$d/"
  [ -n "${edges[$REPLY]+set}" ] || fail "src/$REPLY is not in the module graph of $0"
done
for m in "${order[@]}"; do
  case $m in
    support | fixtures | e2e) [ -d "tests/$m" ] || fail "the graph names $m, but tests/$m is gone" ;;
    bench | fuzz) [ -d "$m" ] || fail "the graph names $m, but $m/ is gone" ;;
    demo) [ -d tools/demo-service ] || fail "the graph names demo, but tools/demo-service is gone" ;;
    tui-example) [ -d tools/tui-example ] || fail "the graph names tui-example, but tools/tui-example is gone" ;;
    *) [ -d "src/$m" ] || fail "the graph names $m, but src/$m is gone" ;;
  esac
done

# The module whose code a file is, in owner, and in role whether as its
# code or as its tests (or "unknown").
owner_of_file() {
  local f=$1 rest
  role=code
  case $f in
    src/*)
      module_of_path "${f#src/}"
      owner=$REPLY
      ;;
    tests/fixtures/* | tests/support/* | tests/e2e/*)
      rest=${f#tests/}
      owner=${rest%%/*}
      ;;
    tests/*)
      role=tests
      module_of_path "${f#tests/}"
      owner=$REPLY
      ;;
    bench/*) owner=bench ;;
    fuzz/*) owner=fuzz ;;
    tools/demo-service/*) owner=demo ;;
    tools/tui-example/*) owner=tui-example ;;
    tools/*)
      rest=${f#tools/}
      role=unknown owner="tools/${rest%%/*}"
      ;;
    *) role=unknown owner=$f ;;
  esac
}

# What the code of a file may include, in REPLY: the modules, each between
# spaces.
declare -A allowed_for=()
allowed_of() {
  local role=$1 m=$2 key="$1 $2" out d
  if [ -z "${allowed_for[$key]+set}" ]; then
    if [ -z "${edges[$m]+set}" ]; then
      out=""
    elif [ "$role" = tests ]; then
      out="${closure[$m]} support fixtures "
      for d in ${extra[$m]:-}; do out+="${closure[$d]} "; done
    else
      out=${closure[$m]}
    fi
    allowed_for[$key]=$out
  fi
  REPLY=${allowed_for[$key]}
}

# Project headers in angle brackets count as well.
project_header() {
  [ -e "src/$1" ] || [ -e "tests/$1" ]
}

declare -A reported=()
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
  quote=${BASH_REMATCH[1]}
  path=${BASH_REMATCH[2]}
  if [ "$quote" = "<" ]; then
    project_header "$path" || continue
  fi
  owner_of_file "$file"
  if [ "$role" = unknown ]; then
    if [ -z "${reported[$owner]+set}" ]; then
      fail "$owner is not in the module graph of $0"
      reported[$owner]=1
    fi
    continue
  fi
  if [[ $path != */* ]]; then
    # A header beside the file, as in the tools, benchmarks and tests.
    [ -e "${file%/*}/$path" ] ||
      fail "$file:$line: \"$path\" is not beside it; include headers by their path below src/"
    continue
  fi
  module_of_path "$path"
  target=$REPLY
  if [ -z "${edges[$target]+set}" ]; then
    fail "$file:$line: includes \"$path\" of $target, which is not in the module graph"
    continue
  fi
  allowed_of "$role" "$owner"
  if [[ $REPLY != *" $target "* ]]; then
    what=$owner
    [ "$role" = tests ] && what="the tests of $owner"
    fail "$file:$line: includes \"$path\", but $what may not include $target"
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' src tests bench fuzz tools \
  --include='*.h' --include='*.cpp' --include='*.in' || true)

# Each library's DEPS stay within what it may include.
while read -r file call; do
  [[ $call =~ ^orvik_module\(([a-z_]+)(.*)\)$ ]] || continue
  module=$(dirname "${file#src/}")
  lib=${BASH_REMATCH[1]}
  [ "$lib" = "${module//\//_}" ] || fail "$file: the library of src/$module is called orvik_${module//\//_}"
  for dep in ${BASH_REMATCH[2]}; do
    [[ $dep == orvik_* ]] || continue
    dep=${dep#orvik_}
    target=${dep/monitor_/monitor\/}
    if [ -z "${edges[$target]+set}" ]; then
      fail "$file: orvik_$dep is not a library of the module graph"
    elif [[ ${closure[$module]:-} != *" $target "* ]]; then
      fail "$file: orvik_$lib links orvik_$dep, but $module may not include $target"
    fi
  done
done < <(find src -name CMakeLists.txt -exec awk -v f={} \
  'BEGIN { RS = "orvik_module[(]" } NR > 1 { sub(/[)].*/, ""); gsub(/[ \t\n]+/, " "); print f, "orvik_module(" $0 ")" }' {} \;)

# docs/architecture.md shows the graph verbatim between its two markers.
doc=docs/architecture.md
if [ -f "$doc" ]; then
  shown=$(sed -n '/<!-- module graph: begin -->/,/<!-- module graph: end -->/p' "$doc" | sed '1,2d;$d' | sed '$d')
  [ "$shown" = "$graph" ] || fail "$doc does not show the module graph of $0 as it is; copy it over"
else
  fail "$doc is missing"
fi

if [ "$failures" -gt 0 ]; then
  echo "check-includes: $failures problem(s)" >&2
  exit 1
fi
echo "check-includes: every include follows the module graph"
