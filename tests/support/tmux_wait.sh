# Waits of the tmux checks, sourced by them; each polls for an event, with a bound for a
# loaded machine. The sourcing script defines T, its tmux command.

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
