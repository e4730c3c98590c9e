#!/usr/bin/env bash
# Installs the Debian packages that building and testing KELVOR need, only
# when one is missing. Works as root, or as a user with sudo.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libvterm-dev arj
          clang libclang-rt-dev groff-base dpkg-dev strace libncurses-dev locales
          tmux screen xterm xvfb xdotool x11-apps fonts-dejavu-core
          g++-mingw-w64-x86-64-posix googletest wine wine64 autoconf)
# The Windows build: MinGW-w64's compiler of the posix thread model,
# GoogleTest's sources to build for it, and wine to run what it makes
# (wine64 has the 64-bit loader, wine the wine command). autoconf and
# Debian's arj source build the real archiver as arj.exe for the tests
# (tests/windows-arj/build.sh).

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

# The source of arj comes from a deb-src line for Debian's archive, of this
# machine's release, added where none is.
. /etc/os-release
if [ "${ID:-}" = debian ] && [ -n "${VERSION_CODENAME:-}" ] &&
   ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$VERSION_CODENAME" | "${sudo[@]}" tee /etc/apt/sources.list.d/kelvor-deb-src.sources >/dev/null
  "${sudo[@]}" apt-get update
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
