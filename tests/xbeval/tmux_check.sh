#!/bin/sh
# The dot prompt at a real terminal (tmux): the prompt on the last row, a value printed
# above it, a message box drawn on the terminal while it waits, Enter answering it and the
# prompt coming back below what the box left, line history with the Up key, Ctrl+D ending.
# Exit 77 (skipped) when tmux is not installed, 1 under CI.
xbeval=$(realpath "$1" 2>/dev/null)
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed"; [ -n "${CI:-}" ] && exit 1; exit 77; }
[ -x "$xbeval" ] || { echo "no program $xbeval"; exit 1; }

sock="xbeval$$"
dir=$(mktemp -d)
T() { tmux -L "$sock" "$@"; }
cleanup() { T kill-server >/dev/null 2>&1; rm -rf "$dir"; }
trap cleanup EXIT

echo 'set -g default-terminal screen-256color' > "$dir/tmux.conf"
T -f "$dir/tmux.conf" new-session -d -s p -x 80 -y 25 \
  "cd '$dir' && env LANG=C.UTF-8 HOME='$dir' '$xbeval'; echo \"ended \$?\"; sleep 30"

fail=0
# Polls the pane (up to 10 s, for a loaded machine) until the extended regex shows.
# The rest depends on each step: the first that does not show ends the test.
waitfor() {
  i=0
  until T capture-pane -t p -p 2>/dev/null | grep -Eq "$1"; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then
      echo "FAILED: $2 (waited for /$1/)"
      T capture-pane -t p -p
      exit 1
    fi
    sleep 0.1
  done
  echo "ok: $2"
}
row() { T capture-pane -t p -p | sed -n "$1p"; }
check() {  # description, actual, expected
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1 [$2] wanted [$3]"; fail=1; fi
}

waitfor '^\. ?$' "prompt shown"
check "prompt on the last row" "$(row 25 | sed 's/ *$//')" "."
T send-keys -t p -l '2*21'
T send-keys -t p Enter
waitfor '^N +42$' "value printed"
check "value above the prompt" "$(row 24 | tr -s ' ')" "N 42"
check "the line itself above it" "$(row 23)" ". 2*21"
check "prompt back on the last row" "$(row 25 | sed 's/ *$//')" "."

T send-keys -t p -l 'CARTEL_1G("¿Seguro? Sí", "S")'
T send-keys -t p Enter
waitfor '│ +¿Seguro\? Sí S +│' "box drawn on the terminal"
T capture-pane -t p -p -e > "$dir/box.txt"
grep -q '┌─' "$dir/box.txt" && echo "ok: box frame" || { echo "FAILED: box frame"; fail=1; }
grep -Eq '(\[93m|\[1;33m|\[33;1m).*\[41m|\[41m.*(\[93m|\[1;33m)' "$dir/box.txt" && echo "ok: box in GR+/R" || { echo "FAILED: box colours"; fail=1; }
T capture-pane -t p -p | grep -Eq '^\. ?$' && { echo "FAILED: prompt shown while the box waits"; fail=1; }
T send-keys -t p Enter
waitfor '^L +\.T\.$' "box answered with Enter"
check "prompt back on the last row after the box" "$(row 25 | sed 's/ *$//')" "."
check "the earlier lines scrolled up" "$(row 22 | tr -s ' ')" "N 42"
check "the box's line above its value" "$(row 23)" '. CARTEL_1G("¿Seguro? Sí", "S")'

T send-keys -t p Up
waitfor '^\. CARTEL_1G' "history recalls the last line"
T send-keys -t p C-u

# A scanner's code arrives in one burst; its group separator (29) runs PUT_ARROBA, whose "@"
# replaces the program's own type-ahead but not the rest of the code the terminal delivered.
for l in 'SET KEY 29 TO PUT_ARROBA' 'x := SPACE(24)' '@ 5,5 GET x' 'READ'; do
  T send-keys -t p -l "$l"
  T send-keys -t p Enter
done
waitfor '^\. READ' "form read"
T send-keys -t p -l "$(printf '0107791234567\0355\03517AB')"
T send-keys -t p Enter
T send-keys -t p -l 'x'
T send-keys -t p Enter
waitfor '^C +0107791234567@5@17AB' "scanned code typed whole, separators as @"
T send-keys -t p C-d
waitfor '^ended 0' "Ctrl+D ends the session"
grep -q 'CARTEL_1G' "$dir/.xbeval_history" && echo "ok: history file" || { echo "FAILED: history file"; fail=1; }
[ $fail -eq 0 ] || T capture-pane -t p -p
exit $fail
