#!/usr/bin/env bash
# The manual page renders without a single warning from groff (all warnings
# on) or mandoc, carries the project's version in its .TH line and has the
# sections a reader looks for, in order. Where groff or mandoc is missing,
# the other checks still run and the test then ends with status 77, which
# CTest reports as a skip, naming the missing tool; a failed check fails it
# all the same.
#   manpage_test.sh PAGE VERSION
set -euo pipefail
page=$1 version=$2
failed=0
missing=()

if ! command -v groff >/dev/null; then
    missing+=("groff (Debian: groff-base)")
else
    warnings=$(groff -man -ww -z "$page" 2>&1) || true
    if [ -n "$warnings" ]; then
        printf 'groff -man -ww:\n%s\n' "$warnings"
        failed=1
    fi
fi
if ! command -v mandoc >/dev/null; then
    missing+=("mandoc (Debian: mandoc)")
elif ! warnings=$(mandoc -T lint -W warning "$page" 2>&1) || [ -n "$warnings" ]; then
    printf 'mandoc -T lint:\n%s\n' "$warnings"
    failed=1
fi

th=$(grep '^\.TH ' "$page")
if [[ $th != *"\"pickone $version\""* ]]; then
    echo "the .TH line does not name pickone $version: $th"
    failed=1
fi

expected='NAME
SYNOPSIS
DESCRIPTION
KEYS
EXIT STATUS
ENVIRONMENT
EXAMPLES
NOTES
SEE ALSO'
actual=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page")
if [ "$actual" != "$expected" ]; then
    echo "sections (-expected +actual):"
    diff -u <(echo "$expected") <(echo "$actual") || true
    failed=1
fi
if [ $failed -eq 0 ] && [ ${#missing[@]} -gt 0 ]; then
    printf 'skipped, not found on PATH: %s\n' "${missing[@]}"
    exit 77
fi
exit $failed
