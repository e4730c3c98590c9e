#!/usr/bin/env bash
# Installs what is missing, builds KELVOR, makes a sample directory and
# starts KELVOR there on all of its files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
root=$(pwd)
sample=$root/sample
rm -rf "$sample"
mkdir -p "$sample/SUBDIR"
cd "$sample"
for n in 1 2 3; do printf 'int main(void) { return %d; }\n' "$n" > "PROG$n.C"; done
printf '#define ANSWER 42\n' > PROG.H
printf 'Notes for the sample directory.\n' > README.TXT
printf 'Line one\r\nLine two\r\n' > DOSFILE.TXT
head -c 2500 /dev/urandom > DATA.BIN
head -c 100 /dev/zero > EMPTY100.DAT
: > ZERO.DAT
printf 'echo hello\n' > RUN.BAT
printf '[kelvor]\ncolour=blue\n' > KELVOR.INI
printf 'x' > SUBDIR/INNER.TXT
arj a -y SAMPLE PROG1.C PROG2.C README.TXT >/dev/null
exec "$root/build/kelvor" *
