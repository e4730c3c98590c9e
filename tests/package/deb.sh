#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a scratch
# root and runs the installed program: deb.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/kelvor_*_*.deb)
case "$(basename "$deb")" in
  kelvor_*_"$(dpkg --print-architecture)".deb) ;;
  *) echo "unexpected package name $deb"; exit 1 ;;
esac
# A dynamically linked program depends on the C library; a static one on nothing.
if ldd "$build/kelvor" >/dev/null 2>&1; then
  dpkg-deb -f "$deb" Depends | grep -q libc6 || { echo "no dependency on libc6"; exit 1; }
fi
[ "$(dpkg-deb -f "$deb" Recommends)" = arj ] || { echo "does not recommend arj"; exit 1; }
dpkg -x "$deb" "$scratch/root"
[ -f "$scratch/root/usr/share/man/man1/kelvor.1" ] || { echo "no manual page"; exit 1; }
"$scratch/root/usr/bin/kelvor" --help >"$scratch/usage" || { echo "--help failed"; exit 1; }
"$build/kelvor" --help | cmp - "$scratch/usage" || { echo "installed usage text differs"; exit 1; }
head -2 "$scratch/usage" | grep -qx 'KELVOR [0-9.]* menu/directory for ARJ.EXE' || { echo "bad first line"; exit 1; }
[ "$("$scratch/root/usr/bin/kelvor" --version)" = "$("$build/kelvor" --version)" ] || exit 1
echo "package $(basename "$deb"), $(stat -c %s "$deb") bytes"
