#!/usr/bin/env bash
# Installs the build into a temporary prefix (DESTDIR) and runs the installed opcbrowse from
# another folder: on the shipped demo server, on a user's own server files (also as
# --list-servers shows them), from a relocated copy of the prefix, and without its share folder
# (an installed program never falls back to the source tree).
# Usage: install_test.sh BUILD_DIR SOURCE_DIR HAS_GUI(0|1)
set -euo pipefail
build=$1 source=$2 has_gui=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$tmp/stage" cmake --install "$build" --prefix /usr >/dev/null
prefix="$tmp/stage/usr"
expected=(bin/opcbrowse share/opc-item-browser/servers/Sim.Demo.1.json
          share/opc-item-browser/servers/Sim.Flat.1.json share/doc/opc-item-browser/README.md
          share/doc/opc-item-browser/copyright)
[ -f "$source/docs/opcbrowse.1" ] && expected+=(share/man/man1/opcbrowse.1.gz)
if [ "$has_gui" = 1 ]; then
  expected+=(bin/opcbrowse-gui share/applications/opcbrowse-gui.desktop)
  for size in 16 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x$size/apps/opcbrowse-gui.png")
  done
fi
for f in "${expected[@]}"; do [ -f "$prefix/$f" ] || fail "not installed: $f"; done
if [ "$has_gui" = 1 ]; then
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/opcbrowse-gui.desktop"
  fi
  icon="$prefix/share/icons/hicolor/48x48/apps/opcbrowse-gui.png"
  [ "$(file -b "$icon")" = "PNG image data, 48 x 48, 8-bit/color RGBA, non-interlaced" ] ||
    fail "icon: $(file -b "$icon")"
fi

# The user's own servers: a file of their own and one shadowing a shipped one.
user="$tmp/config/opc-item-browser/servers"
mkdir -p "$user" "$tmp/home" "$tmp/elsewhere"
echo '{"organization": "flat", "leaves": [{"name": "Pump"}]}' >"$user/My.Plant.1.json"
echo '{"organization": "flat", "leaves": [{"name": "Mine"}]}' >"$user/Sim.Flat.1.json"

# Browses the ProgID with the installed program and prints its tree.
browse() {
  local program=$1 progID=$2
  printf 'new\nset OPCServerProgID = "%s"\nset DataStruct = Empty\ncall Browse\ntree\n' "$progID" |
    (cd "$tmp/elsewhere" && env -u OIB_SERVER_DIR HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" \
      "$program" run -)
}
expect_line() {
  local output=$1 line=$2 what=$3
  grep -qxF -- "$line" <<<"$output" || fail "$what: no line '$line' in:"$'\n'"$output"
}

out=$(browse "$prefix/bin/opcbrowse" Sim.Demo.1)
expect_line "$out" 'Browse -> 0&' "shipped demo server"
expect_line "$out" '0 imgOrdnerZu_0 "Sim.Demo.1"' "shipped demo server"
expect_line "$out" '2 imgOrdnerZu_0 "Unit.A"' "shipped demo server"
expect_line "$(browse "$prefix/bin/opcbrowse" My.Plant.1)" '1 imgString_0 "Pump"' "user server"
expect_line "$(browse "$prefix/bin/opcbrowse" Sim.Flat.1)" '1 imgString_0 "Mine"' "shadowing file"

list=$(cd "$tmp/elsewhere" && env -u OIB_SERVER_DIR HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" \
  "$prefix/bin/opcbrowse" --list-servers)
shipped="$prefix/share/opc-item-browser/servers"
for line in "  user: $user" "  installed: $shipped" "  My.Plant.1  (user: $user/My.Plant.1.json)" \
            "  Sim.Demo.1  (installed: $shipped/Sim.Demo.1.json)" \
            "  Sim.Flat.1  (user: $user/Sim.Flat.1.json)"; do
  expect_line "$list" "$line" "--list-servers"
done
! grep -q "source tree" <<<"$list" || fail "an installed program lists the source tree:"$'\n'"$list"

mv "$prefix" "$tmp/moved"
expect_line "$(browse "$tmp/moved/bin/opcbrowse" Sim.Demo.1)" '0 imgOrdnerZu_0 "Sim.Demo.1"' \
  "relocated prefix"
rm -r "$tmp/moved/share/opc-item-browser/servers"
expect_line "$(browse "$tmp/moved/bin/opcbrowse" Sim.Demo.1)" \
  'box "MerovanXBrowser : Connect" "OPC Server does not exists." OK -> OK' "no share folder"
