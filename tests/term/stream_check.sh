#!/bin/sh
# Without a terminal (a scheduled run) the demo must pick the stream console and end on its
# own: the wait for a key gets Esc at once instead of hanging.
demo="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
timeout 10 "$demo" "$dir/codes.txt" < /dev/null > "$dir/out.txt" 2> "$dir/err.txt"
rc=$?
[ $rc -eq 0 ] || { echo "FAILED: exit status $rc (124 = hung)"; exit 1; }
[ "$(cat "$dir/codes.txt")" = "27" ] || { echo "FAILED: codes [$(cat "$dir/codes.txt")]"; exit 1; }
grep -q "termdemo ended" "$dir/err.txt" || { echo "FAILED: no closing line"; exit 1; }
[ ! -s "$dir/out.txt" ] || { echo "FAILED: @ SAY reached stdout"; cat "$dir/out.txt"; exit 1; }
echo "ok: stream console ended on its own"
