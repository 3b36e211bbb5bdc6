#!/usr/bin/env bash
# Brings the translation sources up to date with the forms and tr() texts of every window
# layer, then fills the German texts from translations/de/*.txt.  Run by hand after a form or
# a tr() text changed (and after a merge that touched the .ts files); fails when a text has no
# German yet.
set -euo pipefail
cd "$(dirname "$0")/.."
LUPDATE=$(command -v lupdate || echo /usr/lib/qt5/bin/lupdate)
"$LUPDATE" -silent -locations none -no-obsolete common app device import services \
  -ts translations/quillbox_en.ts translations/quillbox_de.ts
python3 tools/fill_ts_de.py translations/quillbox_de.ts
