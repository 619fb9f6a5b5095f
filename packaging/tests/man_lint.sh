#!/usr/bin/env bash
# Lints every manual page given, as built for installation: mandoc's full check (style messages
# included) and groff with all warnings. Any message fails the test, naming the page.
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "no manual pages to check" >&2
    exit 1
fi

failed=0
for page in "$@"; do
    messages=$( { mandoc -Tlint -W style "$page" 2>&1 || true; groff -man -ww -z "$page" 2>&1 || true; } )
    if [ -n "$messages" ]; then
        echo "$page:"
        echo "$messages"
        failed=1
    fi
    # An unreplaced placeholder would show in the installed page's footer.
    if grep -n '@[A-Z_]*@' "$page"; then
        echo "$page: a placeholder was left unreplaced"
        failed=1
    fi
done
exit $failed
