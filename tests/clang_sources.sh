#!/usr/bin/env bash
# test_clang_sources (tests/CMakeLists.txt): the compiler, then per target
# "--", its options and its files. Each file is compiled syntax only, all at
# once.
set -uo pipefail
compiler="$1"
shift
if [[ ! -x "$compiler" ]]; then
  echo "clang_sources.sh: clang++ is not installed (scripts/install-deps installs it)" >&2
  exit 2
fi

pids=()
options=()
files=()
start() {
  local file
  for file in "${files[@]}"; do
    "$compiler" -fsyntax-only "${options[@]}" "$file" &
    pids+=($!)
  done
  options=()
  files=()
}
for arg in "$@"; do
  if [[ "$arg" == -- ]]; then
    start
  elif [[ "$arg" == -* ]]; then
    options+=("$arg")
  else
    files+=("$arg")
  fi
done
start

status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit "$status"
