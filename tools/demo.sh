#!/usr/bin/env bash
# Demo run: builds everything, makes a demo pharmacy with mksuite (a month of sales,
# purchases and claims, with the Kestrum template) and runs a full export over it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

need=()
for p in build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
         libncurses-dev libfmt-dev libedit-dev p7zip-full; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${need[@]}"
fi

build="${DEMO_BUILD:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"

dir="$root/demo/farmacia"
rm -rf "$dir"
"$build/tools/mksuite/mksuite" "$dir" --size small --seed 1 --kestrum

# The export runs in the pharmacy's directory, as the suite's programs do; the Kestrum
# converter plancon is found on the PATH.
start=$(date -d "-30 day" +%Y%m%d)
end=$(date -d "-1 day" +%Y%m%d)
export PATH="$root/$build/tools/plancon:$PATH"
(cd "$dir" && "$root/$build/pel2tro2/tolvo" "" "$start" "$end" </dev/null)

echo
echo "Demo pharmacy and export outputs in: $dir"
echo "  interface tables : trova_0.dbf .. trova_7.dbf"
echo "  text copies      : trova_0.txt .. trova_7.txt"
echo "  Z report         : ajuste_z.txt"
ls "$dir"/rep_compras_zun.xls "$dir"/kstrcmp.txt "$dir"/rendi_*.txt "$dir"/valre_*.txt "$dir"/tarje_*.txt "$dir"/ctact_*.txt 2>/dev/null \
  | sed 's|^.*/|  Kestrum          : |' || true
