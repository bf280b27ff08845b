#!/bin/sh
# Prints the path of a data file that a check reads.
#
#   data_file.sh REL             a file the repository carries: REL in the
#                                data directory ($QUARN_DATA_DIR when set,
#                                else data/ of the repository); exit 1 with
#                                the file named when it is missing
#   data_file.sh --optional REL  a large optional file (synthetic spectra):
#                                REL in the data directory, else in
#                                ../shared/data beside the repository; exit
#                                77 (the checks' "skipped" code) with the file
#                                named when neither has it
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
data=${QUARN_DATA_DIR:-$root/data}
optional=false
if [ "${1:-}" = --optional ]; then
  optional=true
  shift
fi
[ $# -eq 1 ] || { echo "usage: data_file.sh [--optional] REL" >&2; exit 2; }
if [ -f "$data/$1" ]; then
  echo "$data/$1"
  exit 0
fi
if ! $optional; then
  echo "missing data file $data/$1" >&2
  exit 1
fi
if [ -f "$root/../shared/data/$1" ]; then
  echo "$root/../shared/data/$1"
  exit 0
fi
echo "SKIPPED: optional data file $1 not found in $data or $root/../shared/data" >&2
exit 77
