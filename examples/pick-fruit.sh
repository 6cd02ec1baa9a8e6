#!/bin/sh
# Asks for a fruit with pickone and uses the answer in the script.
# Uses the pickone on PATH, or the one built in this clone.
PATH="$PATH:$(dirname "$0")/../build"

if fruit=$(pickone "Which fruit?" apple banana cherry); then
    echo "You picked: $fruit"
else
    status=$?
    echo "No fruit picked (pickone ended with status $status)" >&2
    exit "$status"
fi
