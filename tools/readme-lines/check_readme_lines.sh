#!/usr/bin/env bash
# Fails when a line of any README.md of the repository is longer than the
# limit (120 characters, counted as characters, not bytes). Prints each long
# line as file:line: length.
#
#     tools/readme-lines/check_readme_lines.sh [repository root] [limit]
#
# Without a root it checks the repository this script lives in. Build
# folders and third-party code are skipped.
set -euo pipefail

root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
limit="${2:-120}"
export LC_ALL=C.UTF-8

cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*README.md' 'README.md')
else
    mapfile -t files < <(find . -name README.md -not -path './build*' -not -path '*/third_party/*' \
        -not -path './.git/*' | sed 's|^\./||' | sort)
fi

status=0
for file in "${files[@]}"; do
    [ -f "$file" ] || continue
    while IFS= read -r hit; do
        line="${hit%%:*}"
        text="${hit#*:}"
        echo "$file:$line: ${#text} characters (limit $limit)"
        status=1
    done < <(grep -nE "^.{$((limit + 1)),}" "$file" || true)
done

if [ "$status" -ne 0 ]; then
    echo "README lines over $limit characters: rewrap them." >&2
fi
exit "$status"
