#!/bin/sh
# Drives tools/termdemo on a real terminal inside tmux: checks the frame, the CP850 glyphs
# shown as Unicode, the colours, and the codes read for F1, arrows, Alt+C, Ctrl+Up,
# Ctrl+F1, a typed n-tilde, mouse reports and Esc.
# Given trova__x and mksuite as well, it then browses a generated pharmacy's equivalence
# table with `trova__x x`: the frame and the heading separator are box cells, shown through
# code page 437 (the engine's box code page), while text typed into a cell keeps its code
# page 850 letters.
# Exit 77 (skipped) when tmux is not installed.
demo="$1"
trova="${2:-}"
mksuite="${3:-}"
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed: skipped"; exit 77; }
[ -x "$demo" ] || { echo "no demo program $demo"; exit 1; }

sock="xbterm$$"
sess="demo"
dir=$(mktemp -d)
codes="$dir/codes.txt"
T() { tmux -L "$sock" "$@"; }
cleanup() { T kill-server >/dev/null 2>&1; rm -rf "$dir"; }
trap cleanup EXIT

echo 'set -g default-terminal screen-256color' > "$dir/tmux.conf"
T -f "$dir/tmux.conf" new-session -d -s "$sess" -x 80 -y 25 \
  "env LANG=C.UTF-8 '$demo' '$codes'; sleep 30"

# Wait for the demo to draw its box.
i=0
until T capture-pane -t "$sess" -p | grep -q "Keys until Esc"; do
  i=$((i + 1)); [ $i -gt 50 ] && { echo "demo did not start"; T capture-pane -t "$sess" -p; exit 1; }
  sleep 0.1
done

# Polls the pane (up to 10 s, for a loaded machine) until REGEX shows.
waitfor() {
  i=0
  until T capture-pane -t "$sess" -p | grep -Eq "$1"; do
    i=$((i + 1)); [ $i -gt 100 ] && return 1
    sleep 0.1
  done
}

for k in F1 Up Down Left Right M-c C-Up C-F1; do T send-keys -t "$sess" "$k"; sleep 0.1; done
T send-keys -t "$sess" -l 'ñ'
waitfor 'last: 164 '
T capture-pane -t "$sess" -p -e > "$dir/pane.txt"
T capture-pane -t "$sess" -p > "$dir/text.txt"

fail=0
check() {  # description, file, extended regex
  if grep -Eq "$3" "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fail=1; fi
}
check "double frame top"            "$dir/text.txt" '^  ╔═+╗'
check "double frame bottom"         "$dir/text.txt" '^  ╚═+╝'
check "single frame inside"         "$dir/text.txt" '║ ┌─+┐'
check "CP850 letters as Unicode"    "$dir/text.txt" 'Año de la señal: ñandú, árbol, café'
check "frame in bright yellow"      "$dir/pane.txt" '(\[93m|\[1;33m|\[33;1m)╔'
check "blue background"             "$dir/pane.txt" '\[44m'
check "text in W+/R"                "$dir/pane.txt" '\[41mAño'
check "key codes F1 arrows Alt+C"   "$dir/text.txt" 'Keys until Esc: 28 5 24 19 4 302 397 -20 164 '
check "last key is CP850 n-tilde"   "$dir/text.txt" 'last: 164 '

# xterm mouse reports (X10 encoding, as the terminal sends them): right button down and up,
# wheel forward and backward, all at column 10, row 5.
for m in '"+&' '#+&' '`+&' 'a+&'; do T send-keys -t "$sess" -l "$(printf '\033[M')$m"; sleep 0.1; done
waitfor 'last: WheelBackward'
T capture-pane -t "$sess" -p > "$dir/text.txt"
check "mouse events"                "$dir/text.txt" '164 1004 1005 1014 1015 '
check "mouse position"              "$dir/text.txt" 'last: WheelBackward at 5,10'

T send-keys -t "$sess" Escape
i=0
until [ -s "$codes" ]; do
  i=$((i + 1)); [ $i -gt 50 ] && { echo "FAILED: demo did not end on Esc"; exit 1; }
  sleep 0.1
done
got=$(tr '\n' ' ' < "$codes")
sleep 0.3
T capture-pane -t "$sess" -p > "$dir/after.txt"
check "screen left standing at exit" "$dir/after.txt" '^  ╚═+╝'
check "last key Esc still shown"     "$dir/after.txt" 'last: Esc'
check "stderr text below the cursor" "$dir/after.txt" '^termdemo ended'
[ "$(sed -n 14p "$dir/after.txt")" = "termdemo ended" ] && echo "ok: on row 13" || { echo "FAILED: stderr row"; fail=1; }

if [ "$got" = "28 5 24 19 4 302 397 -20 164 1004 1005 1014 1015 27 " ]; then echo "ok: codes file"; else echo "FAILED: codes file [$got]"; fail=1; fi
[ $fail -eq 0 ] || { echo "--- pane"; cat "$dir/text.txt"; head -3 "$dir/pane.txt" | cat -v; }

if [ -n "$trova" ] && [ -n "$mksuite" ]; then
  data="$dir/farmacia"
  mkdir -p "$data"
  (cd "$data" && "$mksuite" . >/dev/null) || { echo "FAILED: mksuite"; exit 1; }
  (cd "$data" && "$trova" </dev/null >/dev/null 2>&1) || { echo "FAILED: trova__x fill"; exit 1; }
  T new-session -d -s browse -x 80 -y 25 "cd '$data' && env LANG=C.UTF-8 '$trova' x; sleep 30"
  sess=browse
  waitfor 'Record [0-9]+/[0-9]+' || { echo "FAILED: the browse did not start"; fail=1; }
  # Into DESC_TIPO of the first row: letters that are box pieces in code page 437.
  for k in Right Right Right; do T send-keys -t browse "$k"; sleep 0.1; done
  T send-keys -t browse -l 'ñ á é'
  T send-keys -t browse Enter
  waitfor 'ñ á é' || true
  T capture-pane -t browse -p > "$dir/browse.txt"
  check "browse top corners"          "$dir/browse.txt" '^╒═+╕$'
  check "heading separator joints"    "$dir/browse.txt" '^╞═.*═╡$'
  check "browse bottom corners"       "$dir/browse.txt" '^╘═+╛$'
  check "text keeps its letters"      "$dir/browse.txt" '│.* ñ á é'
  # What the frame bytes are as code page 850 letters.
  if grep -Eq 'ı|ã|©|È|Á|¥' "$dir/browse.txt"; then echo "FAILED: frame drawn as letters"; fail=1
  else echo "ok: no frame drawn as letters"; fi
  [ $fail -eq 0 ] || { echo "--- browse"; cat "$dir/browse.txt"; }
  T send-keys -t browse Escape
fi
exit $fail
