#!/usr/bin/env bash
# Starts opcbrowse-gui on the demo server under a real X server, as a user would, waits for its
# window, quits it with Ctrl+Q and checks that it wrote the change sets and exited cleanly.
# Usage: xvfb_smoke.sh PATH-TO-opcbrowse-gui   (run from the source folder)
set -euo pipefail
exe="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# The window's remembered size and place go to the test's folder, not the user's.
export XDG_CONFIG_HOME="$out/config"
cat >"$out/session.sh" <<SCRIPT
set -euo pipefail
"$exe" Sim.Demo.1 --items data/hosts/demo-items.csv --out "$out/changes.csv" &
pid=\$!
window=\$(timeout 20 xdotool search --sync --onlyvisible --name '^opcbrowse-gui - Sim.Demo.1\$' | head -n 1)
xdotool windowfocus --sync "\$window"
xdotool key ctrl+q
timeout 20 tail --pid=\$pid -f /dev/null
wait \$pid
SCRIPT
xvfb-run -a -s "-screen 0 1024x768x24" bash "$out/session.sh"
head -n 1 "$out/changes.csv" | grep -qx 'Set,ItemID,Name,DataType,AccessRights,FieldSize,AccessPath'
grep -q '^DataSelected,Plant Name,' "$out/changes.csv"
echo "opcbrowse-gui ran under X and wrote its change sets"
