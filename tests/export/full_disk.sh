#!/bin/bash
# The export on a real full disk, as a maintenance tool (needs root for the tmpfs mount, so not
# part of ctest). A pharmacy folder holding an earlier run's outputs is copied onto a small
# tmpfs, a filler file leaves FREE kilobytes, and the export runs; then:
#   - it ends with status 1, "disk full" naming a file, and no "Listo!" (or, when the space
#     was enough, 0 with "Listo!" and the new set);
#   - the outputs are the earlier run's, whole (or the new set after a "Listo!");
#   - each run bag passes `bag_check --table` or is absent;
#   - once the filler is gone, a second run completes.
# Usage: full_disk.sh BUILD_DIR PRISTINE_FOLDER MOUNT_POINT [FREE_KB...]
# PRISTINE_FOLDER: `mksuite --size small --kestrum` with one run done (fault_sweep.sh makes
# one as WORK/pristine). MOUNT_POINT: a tmpfs of about 40 MB, emptied for each level.
set -u
BUILD=$(cd "${1:?build dir}" && pwd)
PRISTINE=$(cd "${2:?pristine folder}" && pwd)
MNT=${3:?mount point}
shift 3
LEVELS=("$@")
[ ${#LEVELS[@]} -gt 0 ] || LEVELS=(0 4 8 16 32 64 96 128 192 256 384 512 768 1024 1536 2048 4096)
export PATH="$BUILD/tools/plancon:$PATH"
TOLVO=$BUILD/pel2tro2/tolvo
outputs() {
  (cd "$1" && for f in trova_*.txt *_tr05_*.txt kstrcmp.txt rep_compras_zun.xls ajuste_z.txt; do
    [ -f "$f" ] && echo "$f $(md5sum <"$f" | cut -d' ' -f1)"
  done) | sort
}
old=$(outputs "$PRISTINE")
failures=0
for kb in "${LEVELS[@]}"; do
  rm -rf "${MNT:?}"/*
  cp -a "$PRISTINE" "$MNT/f"
  avail=$(df -k --output=avail "$MNT" | tail -1)
  fill=$((avail - kb))
  [ $fill -gt 0 ] && { dd if=/dev/zero of="$MNT/filler" bs=1k count=$fill status=none 2>/dev/null || true; }
  out=$(cd "$MNT/f" && PLG_ROOT=$MNT/f/PLG timeout -s KILL 120 "$TOLVO" "" 20251201 20261215 </dev/null 2>&1)
  st=$?
  problems=()
  if grep -q 'Listo!' <<<"$out"; then
    [ $st = 0 ] || problems+=("Listo! with status $st")
  else
    [ $st = 1 ] || problems+=("status $st")
    grep -qi 'disk full' <<<"$out" || grep -q 'Planilla NO creada' <<<"$out" || problems+=("no disk full")
    # The converter's own full disk is a converter failure: the rest of the set is put in
    # place without the spreadsheet ("Planilla NO creada").
    if ! grep -q 'Planilla NO creada' <<<"$out"; then
      [ "$(outputs "$MNT/f")" = "$old" ] || problems+=("outputs not the earlier set")
    elif [ -e "$MNT/f/rep_compras_zun.xls" ]; then
      problems+=("a spreadsheet of another period beside the book")
    fi
  fi
  for bag in trova_1:trova_1 trova_1w:trova_1 trova_6:trova_6 trova_7:trova_7 log_zeta:log_zeta; do
    table=${bag#*:}
    bag=${bag%%:*}
    [ -f "$MNT/f/$bag.cdx" ] || continue
    "$BUILD/tests/cdx/bag_check" --table "$MNT/f/$table.dbf" "$MNT/f/$bag.cdx" >/dev/null 2>&1 ||
      problems+=("$bag.cdx does not match $table.dbf")
  done
  rm -f "$MNT/filler"
  out2=$(cd "$MNT/f" && PLG_ROOT=$MNT/f/PLG timeout -s KILL 120 "$TOLVO" "" 20251201 20261215 </dev/null 2>&1)
  st2=$?
  { [ $st2 = 0 ] && grep -q 'Listo!' <<<"$out2"; } || problems+=("the run after freeing the disk ended $st2")
  line="free=${kb}KB status=$st: $(grep -i -m1 'disk full\|Listo!\|error' <<<"$out")"
  if [ ${#problems[@]} -gt 0 ]; then
    failures=$((failures + 1))
    (IFS=';'; echo "FAIL $line | ${problems[*]}")
  else
    echo "ok $line"
  fi
done
rm -rf "${MNT:?}"/*
[ $failures = 0 ]
