#!/usr/bin/env bash
# The manual page renders without a single warning, names the version of
# the build it is in and its licence: manual.sh BUILD_DIR/kelvor.1
set -u
page=$1
warnings=$(groff -ww -man -z "$page" 2>&1)
status=$?
if [ $status -ne 0 ] || [ -n "$warnings" ]; then
  echo "groff status $status:"
  echo "$warnings"
  exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION KEYS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES COPYRIGHT "SEE ALSO"; do
  grep -q "^\.SH \"\?$section\"\?$" "$page" || { echo "missing section $section"; exit 1; }
done
# The header names the version the build was configured with, as
# --version's first line does.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$(dirname "$page")/CMakeCache.txt")
header=$(grep '^\.TH ' "$page")
[ -n "$version" ] || { echo "no project version in the build folder's CMakeCache.txt"; exit 1; }
case "$header" in
  *" \"KELVOR $version\" "*) ;;
  *) echo "the header does not name KELVOR $version: $header"; exit 1 ;;
esac
grep -q '@[A-Z_]*@' "$page" && { echo "a placeholder not filled in: $(grep -o '@[A-Z_]*@' "$page" | head -1)"; exit 1; }
grep -q 'MIT License' "$page" || { echo "no licence"; exit 1; }
exit 0
