#!/usr/bin/env bash
# Builds the program and starts its own demo, as the menu entries do: the demo
# company is made afresh in $TMPDIR/ksef-demo (its OLD.pas holds a copied
# invoice table), and the demo keeps its settings, registers and download
# folder there, touching nothing outside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/build.sh" "$root/build"
exec "$root/build/KSeF" --demo
