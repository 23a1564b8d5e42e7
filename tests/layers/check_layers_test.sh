#!/usr/bin/env bash
# The layer checker on a small tree of its own: each include against the map
# is reported as file:line and fails the check; the includes the map allows
# (its own folder, a listed layer, one below that, a local header, a library's
# header) pass.
set -euo pipefail
checker=("$@")  # the command that runs the checker
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{docs,low,mid,high,windows}
cat >"$tree/docs/layers.md" <<'MAP'
| Folder | May include | Qt |
|---|---|---|
| `low` | | no |
| `mid` | `low` | no |
| `high` | `mid` | no |
| `windows` | `high` | yes |
MAP
touch "$tree/low/Low.h" "$tree/mid/Mid.h" "$tree/high/High.h" "$tree/windows/Window.h" "$tree/mid/Own.h"
printf '#include "low/Low.h"\n#include "Own.h"\n#include <vector>\n#include "gtest/gtest.h"\n' >"$tree/mid/Mid.cpp"
printf '#include "low/Low.h"\n#include "windows/Window.h"\n#include <QWidget>\n' >"$tree/high/High.cpp"
printf '#include "high/High.h"\n#include "low/Low.h"\n#include <QWidget>\n' >"$tree/windows/Window.cpp"
printf '#include "low/Low.h"\n' >"$tree/Loose.cpp"

status=0
output=$("${checker[@]}" "$tree") || status=$?
echo "$output"
expected="Loose.cpp:1: no row of docs/layers.md holds this file
high/High.cpp:2: high may not include windows/Window.h
high/High.cpp:3: high may not include Qt's <QWidget>
3 fault(s) against the layer map (docs/layers.md)"
[ "$status" = 1 ] || { echo "the checker answered $status, not 1"; exit 1; }
[ "$output" = "$expected" ] || { printf 'expected:\n%s\n' "$expected"; exit 1; }

# A map that names a layer without a row is itself at fault.
printf '| `low` | `nowhere` | no |\n' >"$tree/docs/layers.md"
if "${checker[@]}" "$tree" >/dev/null 2>&1; then echo "a map naming an unknown layer passed"; exit 1; fi
# The project's own map keeps Qt out of the headless services.
rm -rf "${tree:?}"/*
mkdir -p "$tree"/{docs,platform/services}
cp "$(dirname "$0")/../../docs/layers.md" "$tree/docs/layers.md"
printf '#include "platform/services/Shell.h"\n#include <QSettings>\n' >"$tree/platform/services/Shell.cpp"
touch "$tree/platform/services/Shell.h"
status=0
output=$("${checker[@]}" "$tree") || status=$?
expected="platform/services/Shell.cpp:2: platform/services may not include Qt's <QSettings>
1 fault(s) against the layer map (docs/layers.md)"
[ "$status" = 1 ] && [ "$output" = "$expected" ] || { printf 'got:\n%s\nexpected:\n%s\n' "$output" "$expected"; exit 1; }
echo "ok"
