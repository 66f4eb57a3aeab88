#!/bin/sh
# The equivalence-table browse stopped from outside, as an operator's session ends: SIGTERM
# (a shutdown, a kill), SIGHUP (the ssh window closed), SIGINT and the Ctrl+C key, each while
# a cell is being typed into. The program must end with 128 + the signal and leave
# trova__x.cdx sound by the bag checker. Then a window smaller than 80x25: the browse says
# so, starts when the window grows, and Esc on the warning leaves with a non-zero status.
# Last, the window closed under a menu that ignores hang-ups: 129, the bag sound.
# Exit 77 (skipped) when tmux is not installed, 1 under CI.
trova="$1"
mksuite="$2"
check="$3"
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed"; [ -n "${CI:-}" ] && exit 1; exit 77; }

. "$(dirname "$0")/../support/tmux_wait.sh"
tmux_server xbsig

data="$dir/farmacia"
mkdir -p "$data"
(cd "$data" && "$mksuite" . --size tiny --seed 3 >/dev/null) || { echo "FAILED: mksuite"; exit 1; }
(cd "$data" && "$trova" </dev/null >/dev/null 2>&1) || { echo "FAILED: trova__x fill"; exit 1; }

# Starts the browse in session $1 of $2 columns and $3 rows, after the shell line in $PRE;
# its pid goes to $dir/$1.pid, its exit status to $dir/$1.status. The pane's shell catches
# SIGINT (the browse gets the default, which it handles) so that it lives to write the status.
browse() {
  T new-session -d -s "$1" -x "$2" -y "$3" \
    "trap : INT; ${PRE:-:}; cd '$data' && sh -c 'echo \$\$ > \"$dir/$1.pid\"; exec env LANG=C.UTF-8 \"$trova\" x 2> \"$dir/$1.err\"'; echo \$? > '$dir/$1.status'; sleep 30"
}

fail=0
for sig in TERM HUP INT key; do
  case $sig in TERM) num=15 ;; HUP) num=1 ;; INT) num=2 ;; *) num=2 ;; esac
  sess="s$sig"
  browse "$sess" 80 25
  waitfor "$sess" 'Record [0-9]+/[0-9]+' || { echo "FAILED: $sig: the browse did not start"; fail=1; continue; }
  # Mid-edit: typing into the Kestrum code of a row.
  T send-keys -t "$sess" Down Right Right Right Right
  sleep 0.2
  T send-keys -t "$sess" -l 'KS.'
  sleep 0.3
  if [ "$sig" = key ]; then T send-keys -t "$sess" C-c; want=130
  else kill -"$sig" "$(cat "$dir/$sess.pid")"; want=$((128 + num)); fi
  if ! waitfile "$dir/$sess.status"; then echo "FAILED: $sig: the program did not end"; fail=1; continue; fi
  got=$(cat "$dir/$sess.status")
  [ "$got" = "$want" ] && echo "ok: $sig ends with $want" || { echo "FAILED: $sig: status $got, want $want"; fail=1; }
  grep -q "detenido por" "$dir/$sess.err" && echo "ok: $sig says why" || { echo "FAILED: $sig: no message"; cat "$dir/$sess.err"; fail=1; }
  if out=$("$check" "$data/trova__x.cdx"); then echo "ok: $sig leaves the bag sound"
  else echo "FAILED: $sig: bag: $out"; fail=1; fi
done

# A window too small: the warning, then the browse once the window has grown.
browse small 60 20
waitfor small 'demasiado chica' && echo "ok: small window warned" || { echo "FAILED: no size warning"; T capture-pane -t small -p; fail=1; }
waitfor small '80 columnas por 25 filas' && echo "ok: the size needed is given" || { echo "FAILED: size needed"; fail=1; }
T resize-window -t small -x 80 -y 25
waitfor small 'Record [0-9]+/[0-9]+' && echo "ok: the browse starts once the window grows" || { echo "FAILED: no browse after resize"; T capture-pane -t small -p; fail=1; }
T send-keys -t small Escape
waitfile "$dir/small.status" && [ "$(cat "$dir/small.status")" = 0 ] && echo "ok: Esc then saves and ends" || { echo "FAILED: status after resize"; fail=1; }

browse tiny 60 20
waitfor tiny 'demasiado chica' || { echo "FAILED: no size warning (2)"; fail=1; }
T send-keys -t tiny Escape
waitfile "$dir/tiny.status" && [ "$(cat "$dir/tiny.status")" != 0 ] && echo "ok: Esc on the warning leaves with a failing status" || { echo "FAILED: Esc on the warning"; fail=1; }
"$check" "$data/trova__x.cdx" > /dev/null || { echo "FAILED: bag after leaving a small window"; fail=1; }
# The window closed under a menu that ignores hang-ups: the browse's terminal reads end of
# file, which is a hang-up: it ends with 129 and leaves the bag sound, instead of spinning.
PRE="trap '' HUP" browse gone 80 25
waitfor gone 'Record [0-9]+/[0-9]+' || { echo "FAILED: the browse did not start (hang-up)"; fail=1; }
T kill-session -t gone
if waitfile "$dir/gone.status"; then
  [ "$(cat "$dir/gone.status")" = 129 ] && echo "ok: a terminal gone ends the browse with 129" ||
    { echo "FAILED: terminal gone: status $(cat "$dir/gone.status")"; fail=1; }
else echo "FAILED: the browse went on after its terminal went away"; fail=1; fi
"$check" "$data/trova__x.cdx" > /dev/null || { echo "FAILED: bag after the terminal went away"; fail=1; }
exit $fail
