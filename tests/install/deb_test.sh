#!/usr/bin/env bash
# cpack -G DEB: the package holds the eight programs under /usr/bin and declares the shared
# libraries they need (libedit for the dot prompt's line editing). Skipped (77) where the
# Debian packaging tools are missing.
set -euo pipefail
build=$1
command -v dpkg-deb > /dev/null && command -v dpkg-shlibdeps > /dev/null || exit 77
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvo_deb_XXXXXX")
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" > cpack.log 2>&1) || {
  cat "$work/cpack.log"
  exit 1
}
deb=$(ls "$work"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libncursesw libfmt libstdc++ libedit; do
  case "$depends" in
    *"$lib"*) ;;
    *) echo "missing dependency on $lib"; exit 1 ;;
  esac
done
contents=$(dpkg-deb -c "$deb")
for p in tolvo trova__x plancon xbeval dbfdump mksuite regdemo prodpanel; do
  echo "$contents" | grep -q "\./usr/bin/$p\$" || { echo "not packaged: /usr/bin/$p"; exit 1; }
done
echo "package $(basename "$deb") made"
