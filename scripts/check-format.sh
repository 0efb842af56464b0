#!/usr/bin/env bash
# Checks that the C and C++ sources follow .clang-format, or formats them.
#   check-format.sh          list the files clang-format would change, with
#                            the first lines of each change; exit 1 if any
#   check-format.sh --fix    format them in place (make format)
# The files are those git tracks (*.c, *.h, *.cpp, *.inc), or every such file
# under the source folders outside a git checkout. clang-format's output
# differs between its major versions: the tree follows the version of the
# Debian release it is built on (CLANG_FORMAT names another binary).
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: check-format.sh [--fix]" >&2; exit 2 ;;
esac

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
  echo "check-format: $clang_format not found (apt-get install clang-format)" >&2
  exit 2
fi

files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do files+=("$f"); done < <(git ls-files -z -- '*.c' '*.h' '*.cpp' '*.inc')
else
  while IFS= read -r -d '' f; do files+=("$f"); done < <(
    find include src launcher plugins tools tests bench fuzz docs -type f \
      \( -name '*.c' -o -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -print0 | sort -z)
fi

if [ "$fix" -eq 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$clang_format" -i --style=file
  echo "check-format: formatted ${#files[@]} files with $("$clang_format" --version)"
  exit 0
fi

# One pass over every file first; the slower per-file diff below runs only
# when something is off, to show what.
if printf '%s\0' "${files[@]}" | xargs -0 -n 64 -P 2 "$clang_format" --style=file --dry-run -Werror 2>/dev/null; then
  echo "check-format: ${#files[@]} files follow .clang-format"
  exit 0
fi

bad=0
changed_lines=0
for f in "${files[@]}"; do
  if ! diff=$("$clang_format" --style=file "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" -); then
    bad=$((bad + 1))
    n=$(tail -n +3 <<<"$diff" | grep -c '^[-+]' || true)
    changed_lines=$((changed_lines + n))
    if [ "$bad" -le 20 ]; then
      head -n 40 <<<"$diff"
      [ "$(wc -l <<<"$diff")" -le 40 ] || echo "... ($n changed lines in $f)"
    else
      echo "$f: $n changed lines"
    fi
  fi
done
if [ "$bad" -ne 0 ]; then
  echo "check-format: $bad of ${#files[@]} files differ from clang-format's output ($changed_lines lines):" \
    "run make format (or scripts/check-format.sh --fix)" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
