#!/usr/bin/env bash
# Builds the Debian package from the build folder and inspects it: its fields, its dependencies as
# dpkg-shlibdeps computed them from the binaries, and its file list. It does not install it.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$tmp/cpack.log")"
debs=("$tmp"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single package in: $(ls "$tmp")"
deb=${debs[0]}
[ "$(basename "$deb")" = "opc-item-browser_$(dpkg-deb -f "$deb" Version)_$(dpkg --print-architecture).deb" ] ||
  fail "file name $(basename "$deb")"

[ "$(dpkg-deb -f "$deb" Package)" = opc-item-browser ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[ "$maintainer" = "OPC Item Browser Project <maintainers@opc-item-browser.invalid>" ] ||
  fail "Maintainer: $maintainer"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 'libstdc\+\+6' libgcc-s1 'libicu[0-9]+' 'libpng16-16' 'libncursesw6'; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/opcbrowse ./usr/share/opc-item-browser/servers/Sim.Demo.1.json \
         ./usr/share/opc-item-browser/servers/Sim.Flat.1.json \
         ./usr/share/doc/opc-item-browser/README.md ./usr/share/doc/opc-item-browser/copyright; do
  grep -qxF "$f" <<<"$files" || fail "not packaged: $f"$'\n'"$files"
done
outside=$(grep -vE '^\./$|^\./usr/' <<<"$files" || true)
[ -z "$outside" ] || fail "packaged outside /usr: $outside"
dpkg-deb -x "$deb" "$tmp/root"
file -b "$tmp/root/usr/bin/opcbrowse" | grep -q ', stripped' || fail "opcbrowse is not stripped"

# The licence, in Debian's machine-readable copyright format: its header, one paragraph for all
# files and the licence's own paragraph.
copyright="$tmp/root/usr/share/doc/opc-item-browser/copyright"
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "copyright format: $(head -n 1 "$copyright")"
grep -qxF "Upstream-Contact: $maintainer" "$copyright" || fail "copyright lacks the contact"
grep -qxF "Files: *" "$copyright" || fail "copyright lacks Files: *"
[ "$(grep -cxF "License: Apache-2.0" "$copyright")" -eq 2 ] || fail "copyright licence: $(cat "$copyright")"
