#!/bin/bash
# Faults one system call at a time over a whole export run, as a maintenance tool (not part of
# ctest: a full sweep takes minutes). For each system call the export makes, and a spread of N
# over the run, a copy of a pharmacy folder that holds the outputs of an earlier run is given
# to `tolvo` under strace, which fails its Nth such call with an errno (or kills it there with
# SIGKILL), and the end state is checked:
#   - no hang (timeout), no abort (status 134/139);
#   - status 0 only with "Listo!" and the new set of outputs in place; any other status
#     without "Listo!" (save status 1 for console lines that could not be written, which
#     says so) and the outputs of the run before, or the new set (a converter failure
#     publishes the new set without the spreadsheet: "Planilla NO creada");
#   - each run bag passes `bag_check --table` against its table, or is absent;
#   - after a SIGKILL row the next undisturbed run finishes or cleans and ends with "Listo!".
# Usage: fault_sweep.sh BUILD_DIR WORK_DIR [SYSCALL...]   (JOBS=3 tries run side by side)
# Prints one line per try that breaks a rule, and a summary. Exit status 1 when any did.
set -u
BUILD=$(cd "${1:?build dir}" && pwd)
WORK=${2:?work dir}
shift 2
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
JOBS=${JOBS:-3}
OLD_PERIOD=("" 20251201 20261130)
NEW_PERIOD=("" 20251201 20261215)
export PATH="$BUILD/tools/plancon:$PATH"
TOLVO=$BUILD/pel2tro2/tolvo
BAG_CHECK=$BUILD/tests/cdx/bag_check

# The outputs a reader picks up, as NAME MD5 lines (temporaries and backups left out).
outputs() {
  (cd "$1" && for f in trova_*.txt *_tr05_*.txt kstrcmp.txt rep_compras_zun.xls ajuste_z.txt; do
    [ -f "$f" ] && echo "$f $(md5sum <"$f" | cut -d' ' -f1)"
  done) | sort
}

# The run bags: each must match its table or be absent. Prints what is wrong.
bags() {
  local d=$1 bag table
  for bag in trova_1:trova_1 trova_1w:trova_1 trova_6:trova_6 trova_7:trova_7 log_zeta:log_zeta; do
    table=${bag#*:}
    bag=${bag%%:*}
    [ -f "$d/$bag.cdx" ] || continue
    "$BAG_CHECK" --table "$d/$table.dbf" "$d/$bag.cdx" >/dev/null 2>&1 || echo "bag $bag.cdx does not match"
  done
}

run() {  # run DIR [strace args...]: the export in DIR, output in DIR.out, status printed
  local d=$1
  shift
  { (cd "$d" && PLG_ROOT=$d/PLG timeout -s KILL 120 "$@" "$TOLVO" "${NEW_PERIOD[@]}" </dev/null >"$d.out" 2>&1); } 2>/dev/null
  echo $?
}

prepare() {
  rm -rf "$WORK/pristine" "$WORK/newref"
  "$BUILD/tools/mksuite/mksuite" "$WORK/pristine" --size small --kestrum >/dev/null || exit 2
  (cd "$WORK/pristine" && PLG_ROOT=$WORK/pristine/PLG "$TOLVO" "${OLD_PERIOD[@]}" </dev/null >/dev/null 2>&1) ||
    { echo "the first run failed"; exit 2; }
  outputs "$WORK/pristine" >"$WORK/old.set"
  cp -a "$WORK/pristine" "$WORK/newref"
  [ "$(run "$WORK/newref")" = 0 ] || { echo "the reference run failed"; exit 2; }
  outputs "$WORK/newref" >"$WORK/new.set"
  grep -v '^rep_compras_zun.xls ' "$WORK/new.set" >"$WORK/new-noxls.set"
  grep -v '^ajuste_z.txt ' "$WORK/new.set" >"$WORK/new-noz.set"
  cmp -s "$WORK/old.set" "$WORK/new.set" && { echo "old and new sets are alike"; exit 2; }
  rm -rf "$WORK/count" && cp -a "$WORK/pristine" "$WORK/count"
  run "$WORK/count" strace -f -c -o "$WORK/count.txt" >/dev/null
}

# One try: SYSCALL FAULT N. Prints a line when a rule is broken.
try() {
  local sc=$1 fault=$2 n=$3 d st out problems=() set
  d=$WORK/try.$sc.$fault.$n
  rm -rf "$d" && cp -a "$WORK/pristine" "$d"
  if [ "$sc" = memory ]; then  # no room for more memory: the address space limited to N KB
    st=$(ulimit -v "$n"; run "$d")
  else
    st=$(run "$d" strace -f -o /dev/null -e trace="$sc" -e inject="$sc:$fault:when=$n")
  fi
  out=$(cat "$d.out")
  set=$(outputs "$d")
  case $st in
    124 | 137) [ "$fault" = signal=SIGKILL ] || problems+=("hang or killed ($st)") ;;
    134 | 139) problems+=("abort ($st)") ;;
  esac
  if grep -q 'Listo!' <<<"$out"; then
    # Killed after saying so (a later line of the output): the set was already whole. A
    # console line that could not be written is status 1, said on the error output.
    [ "$st" = 0 ] || [ "$fault" = signal=SIGKILL ] ||
      { [ "$st" = 1 ] && grep -q 'la salida de la consola no se pudo escribir' <<<"$out"; } ||
      problems+=("Listo! with status $st")
    [ "$set" = "$(cat "$WORK/new.set")" ] || problems+=("Listo! without the new set")
  elif [ "$st" = 0 ]; then  # a "Listo!" that could not be written is status 1
    problems+=("status 0 without Listo!")
  fi
  if [ "$fault" != signal=SIGKILL ]; then
    if [ "$set" != "$(cat "$WORK/old.set")" ] && [ "$set" != "$(cat "$WORK/new.set")" ]; then
      if ! { grep -q 'Planilla NO creada' <<<"$out" && [ "$set" = "$(cat "$WORK/new-noxls.set")" ]; }; then
        problems+=("outputs neither the old set nor the new one")
      fi
    fi
    [ -e "$d/outputs.xbset" ] && problems+=("journal left")
  fi
  while read -r p; do [ -n "$p" ] && problems+=("$p"); done < <(bags "$d")
  if [ "$fault" = signal=SIGKILL ]; then
    st=$(run "$d")
    out=$(cat "$d.out")
    [ "$st" = 0 ] && grep -q 'Listo!' <<<"$out" || problems+=("the run after the kill ended $st: $(tail -1 <<<"$out")")
    [ -e "$d/outputs.xbset" ] && problems+=("journal left after the next run")
    [ "$(outputs "$d" | grep -v '^ajuste_z.txt ')" = "$(cat "$WORK/new-noz.set")" ] ||
      problems+=("the run after the kill left other outputs")
    while read -r p; do [ -n "$p" ] && problems+=("after the next run: $p"); done < <(bags "$d")
  fi
  if [ ${#problems[@]} -gt 0 ]; then
    local IFS=';'
    echo "FAIL $sc $fault when=$n status=$st: ${problems[*]} | $(grep -v '^$' "$d.out" | tail -2 | tr '\n' ' ')"
  else
    echo "ok $sc $fault when=$n status=$st"
    rm -rf "$d" "$d.out"
  fi
}

errnoFor() {
  case $1 in
    write | pwrite64 | fsync | fdatasync | ftruncate | copy_file_range) echo ENOSPC ;;
    openat) echo EACCES ;;
    fcntl | flock) echo ENOLCK ;;
    mmap | brk) echo ENOMEM ;;
    clone | clone3 | vfork) echo EAGAIN ;;
    execve) echo ENOENT ;;
    *) echo EIO ;;
  esac
}

if [ "${SWEEP_ONE:-}" != "" ]; then  # a worker: one try
  # shellcheck disable=SC2086
  try $SWEEP_ONE
  exit 0
fi

prepare
SYSCALLS=("$@")
[ ${#SYSCALLS[@]} -gt 0 ] || SYSCALLS=(openat read pread64 write pwrite64 fsync fdatasync close rename
  link unlink ftruncate fcntl flock fstat newfstatat getdents64 mmap clone3 vfork execve
  copy_file_range wait4)
# brk is left out: the kernel's brk never fails with an errno (it answers the old break), so
# an injected ENOMEM is taken by the C library for a new break and memory is corrupted.
# Memory that runs out is tried instead with the address space limited (ulimit -v): the
# "memory" rows, N in KB.
tries=$WORK/tries.txt
: >"$tries"
for sc in "${SYSCALLS[@]}"; do
  c=$(awk -v s="$sc" '$NF == s {print ($4 ~ /^[0-9]+$/) ? $4 : $5}' "$WORK/count.txt" | head -1)
  [ -n "$c" ] && [ "$c" -gt 0 ] 2>/dev/null || continue
  # N spread over the run: the first calls, then every tenth of the count, and the last.
  ns=$( (seq 1 $((c < 3 ? c : 3)); for k in 1 2 3 4 5 6 7 8 9; do echo $((c * k / 10)); done; echo "$c") |
    awk '$1 > 0' | sort -nu)
  for n in $ns; do
    echo "$sc error=$(errnoFor "$sc") $n" >>"$tries"
    echo "$sc signal=SIGKILL $n" >>"$tries"
  done
done
[ $# -eq 0 ] && for kb in $(seq 9000 250 14000); do echo "memory limit $kb" >>"$tries"; done
echo "sweep: $(wc -l <"$tries") tries over ${#SYSCALLS[@]} system calls" >&2
export WORK BUILD
xargs -P "$JOBS" -I{} env SWEEP_ONE={} "$0" "$BUILD" "$WORK" <"$tries" | tee "$WORK/results.txt" | grep '^FAIL'
fails=$(grep -c '^FAIL' "$WORK/results.txt")
echo "sweep: $(wc -l <"$WORK/results.txt") tries, $fails breaking a rule (results in $WORK/results.txt)"
[ "$fails" = 0 ]
