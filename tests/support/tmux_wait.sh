# The tmux server and the waits of the tmux checks, sourced by them; each wait polls for an
# event, with a bound for a loaded machine.

# Starts a tmux server of its own on socket $1$$, with a fresh folder $dir for the check's
# files; T is its tmux command. On exit the server goes, a program the check started that
# did not end by itself (its pid left in $dir/NAME.pid, the fault a hang-up case checks) is
# ended, and the folder is removed.
tmux_server() {
  sock="$1$$"
  dir=$(mktemp -d)
  trap tmux_cleanup EXIT
  echo 'set -g default-terminal screen-256color' > "$dir/tmux.conf"
  T -f "$dir/tmux.conf" start-server \; set -g exit-empty off
}
T() { tmux -L "$sock" "$@"; }
tmux_cleanup() {
  T kill-server >/dev/null 2>&1
  for f in "$dir"/*.pid; do [ -s "$f" ] && kill -9 "$(cat "$f")" 2>/dev/null; done
  rm -rf "$dir"
}

# Polls session $1 (up to 10 s) until its pane shows the extended regex $2.
waitfor() {
  i=0
  until T capture-pane -t "$1" -p 2>/dev/null | grep -Eq "$2"; do
    i=$((i + 1)); [ $i -gt 100 ] && return 1
    sleep 0.1
  done
}

# Waits (up to $2 tenths of a second, 10 s when not given) for file $1 to have content: a
# program's status, a mark it leaves.
waitfile() {
  i=0
  until [ -s "$1" ]; do
    i=$((i + 1)); [ $i -gt "${2:-100}" ] && return 1
    sleep 0.1
  done
}
