#!/usr/bin/env bash
# cmake --install into a temporary prefix, then a tiny pharmacy made by the installed
# generator and exported by the installed tolvo, which finds the installed converter plancon
# on the PATH as a pharmacy's scheduler would.
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvo_install_XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
for p in tolvo trova__x plancon xbeval dbfdump mksuite regdemo prodpanel; do
  if [ ! -x "$work/prefix/bin/$p" ]; then
    echo "not installed: bin/$p"
    cat "$work/install.log"
    exit 1
  fi
done

export PATH="$work/prefix/bin:/usr/bin:/bin"
unset COMSPEC
mksuite "$work/farmacia" --size tiny --seed 3 --kestrum > /dev/null
start=$(date -d "-6 day" +%Y%m%d)
end=$(date -d "-1 day" +%Y%m%d)
cd "$work/farmacia"
if ! tolvo "" "$start" "$end" < /dev/null > out.txt 2>&1; then
  echo "the installed tolvo failed:"
  cat out.txt
  exit 1
fi
grep -q "Planilla Creada: rep_compras_zun.xls" out.txt || { cat out.txt; exit 1; }
head -c 5 rep_compras_zun.xls | grep -q '<?xml' || { echo "no spreadsheet"; exit 1; }
[ -s trova_1.txt ] || { echo "trova_1.txt empty"; exit 1; }
[ -s "rendi_ca_tr05_$start.txt" ] || { echo "no Kestrum sales header file"; exit 1; }
dbfdump . trova_3 > /dev/null
echo "installed programs ran"
