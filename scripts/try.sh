#!/usr/bin/env bash
# Installs what the program needs when it is missing, builds the program
# alone, makes a sample directory and starts KELVOR there on all of its
# files. Usage: try.sh [--new-sample]
#   An existing sample/ is kept as the last run left it; --new-sample (or
#   KELVOR_NEW_SAMPLE=1) makes it new, and what was in it is gone.
set -euo pipefail
new=${KELVOR_NEW_SAMPLE:-0}
case "${1:-}" in
  --new-sample) new=1 ;;
  "") ;;
  -h | --help) sed -n '2,6s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) sed -n '2,6s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --program
bash scripts/build.sh build -DBUILD_TESTING=OFF
root=$(pwd)
sample=$root/sample
if [ -e "$sample" ] && [ "$new" != 1 ]; then
  echo "Keeping sample/ as the last run left it (--new-sample makes it new)."
else
  if [ -e "$sample" ]; then
    echo "Making sample/ new: what was in it is gone."
    rm -rf "$sample"
  fi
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
fi
cd "$sample"
exec "$root/build/kelvor" *
