#!/usr/bin/env bash
# Builds the program and starts it on the demo company, always from the same
# demo state: a fresh copy of demo/ whose OLD.pas holds a copied invoice table.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/build.sh" "$root/build"
work=${TMPDIR:-/tmp}/ksef-demo
rm -rf "$work"
mkdir -p "$work"
cp -r "$root/demo/." "$work/"
mkdir -p "$work/26"
cd "$work"
exec "$root/build/KSeF" ORV "$work/26/KSeF" 2611 3330007771 "Firma Demo Sp. z o.o."
