#!/bin/sh
# The export at a real terminal, through tmux:
# - the date form refuses a reversed period on its message line and stays; Esc then leaves
#   with every interface table and text copy as it was;
# - Ctrl+C during a run (here while the spreadsheet converter works) ends it as SIGINT does:
#   status 130, the reason on the error output, the text copies of the run before in place;
# - a terminal that goes away (the window closed) under a menu that ignores hang-ups ends the
#   program waiting in the form with status 129, instead of leaving it reading end of file.
# Exit 77 (skipped) when tmux is not installed, 1 under CI.
tolvo="$1"
mksuite="$2"
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed"; [ -n "${CI:-}" ] && exit 1; exit 77; }

. "$(dirname "$0")/../support/tmux_wait.sh"
tmux_server xbexp

data="$dir/farmacia"
mkdir -p "$data" "$dir/bin"
(cd "$data" && "$mksuite" . --size tiny --seed 5 --kestrum >/dev/null) || { echo "FAILED: mksuite"; exit 1; }
# The spreadsheet converter: makes nothing; with PLANCON_HOLD set it says it started (the
# file) and then works for a long while.
cat > "$dir/bin/plancon" <<'EOF'
#!/bin/sh
[ -n "$PLANCON_HOLD" ] || exit 0
echo started > "$PLANCON_HOLD"
exec sleep 30
EOF
chmod +x "$dir/bin/plancon"
PATH="$dir/bin:$PATH"
export PATH  # the panes get it from start() too: the tmux server keeps the environment it began with

today=$(date +%Y%m%d)
(cd "$data" && "$tolvo" "" "$today" "$today" </dev/null >/dev/null 2>"$dir/first.err") ||
  { echo "FAILED: the first run"; cat "$dir/first.err"; exit 1; }
# Names, sizes, times of the last write and contents of the interface tables and their copies.
state() { (cd "$data" && stat -c '%n %s %y' trova_[0-7].dbf trova_[0-7].txt && cat trova_[0-7].txt | cksum); }
state > "$dir/before.txt"

# Starts tolvo with arguments $2... in session $1 of 80x25, after the shell line in $PRE;
# its pid goes to $dir/$1.pid, its exit status to $dir/$1.status. The pane's shell catches
# SIGINT (the program gets the default, which it handles) so that it lives to write the status.
start() {
  sess="$1"; shift
  T new-session -d -s "$sess" -x 80 -y 25 \
    "trap : INT; PATH='$PATH'; export PATH; ${PRE:-:}; cd '$data' && sh -c 'echo \$\$ > \"$dir/$sess.pid\"; exec env LANG=C.UTF-8 \"$tolvo\" $* 2> \"$dir/$sess.err\"'; echo \$? > '$dir/$sess.status'; sleep 30"
}

fail=0
ok() { echo "ok: $1"; }
bad() { echo "FAILED: $1"; fail=1; }

# The date form with the end before the start.
start form
waitfor form 'Fecha Inicial' || bad "the date form did not show"
T send-keys -t form -l '31122099'
T send-keys -t form Enter Enter Enter
waitfor form 'La fecha final es anterior a la inicial' && ok "a reversed period is refused on the message line" ||
  { bad "no message for a reversed period"; T capture-pane -t form -p; }
T capture-pane -t form -p | grep -q 'Procesar Solamente Compras' && ok "the form stays" || bad "the form went away"
T send-keys -t form Escape
if waitfile "$dir/form.status" 100; then
  [ "$(cat "$dir/form.status")" = 0 ] && ok "Esc leaves" || bad "Esc left with status $(cat "$dir/form.status")"
else bad "the program did not end on Esc"; fi
state | cmp -s - "$dir/before.txt" && ok "the form touched nothing" || bad "files changed by the form"

# Ctrl+C while the run waits for the converter.
PRE="PLANCON_HOLD='$dir/plancon.started'; export PLANCON_HOLD" start run '""' "$today" "$today"
if waitfile "$dir/plancon.started" 300; then
  T send-keys -t run C-c
  if waitfile "$dir/run.status" 150; then
    [ "$(cat "$dir/run.status")" = 130 ] && ok "Ctrl+C ends the run with 130" ||
      bad "Ctrl+C: status $(cat "$dir/run.status")"
    grep -q "detenido por SIGINT" "$dir/run.err" && ok "Ctrl+C says why" || { bad "Ctrl+C: no reason"; cat "$dir/run.err"; }
    tail -1 "$dir/before.txt" > "$dir/sum.txt"
    (cd "$data" && cat trova_[0-7].txt | cksum) | cmp -s - "$dir/sum.txt" &&
      ok "the text copies of the run before stay" || bad "the text copies changed"
  else bad "Ctrl+C did not stop the run"; fi
else bad "the run did not reach the converter"; T capture-pane -t run -p; fi

# The window closed under a menu that ignores hang-ups, while the form waits for a key.
state > "$dir/before.txt"
PRE="trap '' HUP" start gone
waitfor gone 'Fecha Inicial' || bad "the date form did not show (hang-up)"
T kill-session -t gone
if waitfile "$dir/gone.status" 100; then
  [ "$(cat "$dir/gone.status")" = 129 ] && ok "a terminal gone ends the program with 129" ||
    bad "terminal gone: status $(cat "$dir/gone.status")"
else bad "the program went on after its terminal went away"; fi
state | cmp -s - "$dir/before.txt" && ok "a terminal gone touched nothing" || bad "files changed after the hang-up"
exit $fail
