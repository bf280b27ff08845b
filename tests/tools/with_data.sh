#!/bin/sh
# Runs a check with its data paths resolved when the test runs: every
# argument that starts with @DATA@ gets the data directory in its place
# ($QUARN_DATA_DIR when set, else data/ of the repository).
#
#   with_data.sh COMMAND [ARG | @DATA@[/REL]]...
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
data=${QUARN_DATA_DIR:-$root/data}
n=$#
i=0
while [ $i -lt $n ]; do
  a=$1
  shift
  case $a in
    @DATA@*) a=$data${a#@DATA@} ;;
  esac
  set -- "$@" "$a"
  i=$((i + 1))
done
exec "$@"
