#!/usr/bin/env bash
# Configuring with the tests on but GoogleTest or libvterm missing fails,
# naming what is missing and its Debian package; with -DBUILD_TESTING=OFF
# the program builds and runs without either. That build is the
# self-contained one (-DKELVOR_STATIC=ON): with g++ on Linux a static PIE.
# without-test-libraries.sh SOURCE_DIR GENERATOR C_COMPILER CXX_COMPILER
set -u
source=$1 generator=$2 cc=$3 cxx=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/no-pc-files"
hide_both=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON)
configure() { # DIR [cmake options]: configures quietly, output to DIR.log
  local dir=$1
  shift
  cmake -S "$source" -B "$scratch/$dir" -G "$generator" -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_CXX_COMPILER="$cxx" "$@" >"$scratch/$dir.log" 2>&1
}
expect_refusal() { # DIR WORD...: configuring failed and its output names each WORD
  local dir=$1 log
  shift
  log=$(tr -s ' \n' ' ' <"$scratch/$dir.log")
  for word in "$@" "-DBUILD_TESTING=OFF"; do
    case "$log" in *"$word"*) ;; *) echo "$dir: no mention of $word:"; cat "$scratch/$dir.log"; exit 1 ;; esac
  done
}

configure both "${hide_both[@]}" && { echo "configured with the tests on and no GoogleTest nor pkg-config"; exit 1; }
expect_refusal both GoogleTest libgtest-dev pkg-config libvterm-dev

PKG_CONFIG_LIBDIR=$scratch/no-pc-files configure vterm && { echo "configured with the tests on and no libvterm"; exit 1; }
expect_refusal vterm libvterm libvterm-dev
grep -q libgtest-dev "$scratch/vterm.log" && { echo "vterm: GoogleTest named though it is there"; exit 1; }

configure program "${hide_both[@]}" -DBUILD_TESTING=OFF -DKELVOR_STATIC=ON || { echo "-DBUILD_TESTING=OFF failed:"; cat "$scratch/program.log"; exit 1; }
cmake --build "$scratch/program" >"$scratch/build.log" 2>&1 || { echo "the program alone did not build:"; tail -n 30 "$scratch/build.log"; exit 1; }
[ -e "$scratch/program/tests" ] && { echo "tests configured with -DBUILD_TESTING=OFF"; exit 1; }
"$scratch/program/kelvor" --version | grep -q '^KELVOR' || { echo "the program alone does not run"; exit 1; }
if [ "$(uname -s)" = Linux ] && grep -qs 'CMAKE_CXX_COMPILER_ID "GNU"' "$scratch"/program/CMakeFiles/*/CMakeCXXCompiler.cmake; then
  program=$scratch/program/kelvor
  readelf -hW "$program" | grep -Eq 'Type: +DYN ' || { echo "KELVOR_STATIC: not position-independent"; exit 1; }
  readelf -lW "$program" | grep -q ' INTERP ' && { echo "KELVOR_STATIC: a program interpreter"; exit 1; }
  readelf -dW "$program" | grep -q '(NEEDED)' && { echo "KELVOR_STATIC: needs shared libraries"; exit 1; }
  readelf -dW "$program" | grep -Eq '\(FLAGS_1\) +Flags:.* PIE' || { echo "KELVOR_STATIC: not flagged PIE"; exit 1; }
fi
exit 0
