#!/usr/bin/env bash
# The manual page renders without a single warning: manual.sh PAGE
set -u
page=$1
warnings=$(groff -ww -man -z "$page" 2>&1)
status=$?
if [ $status -ne 0 ] || [ -n "$warnings" ]; then
  echo "groff status $status:"
  echo "$warnings"
  exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION KEYS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO"; do
  grep -q "^\.SH \"\?$section\"\?$" "$page" || { echo "missing section $section"; exit 1; }
done
grep -q '@KELVOR_VERSION@' "$page" && { echo "version not filled in"; exit 1; }
exit 0
