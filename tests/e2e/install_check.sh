#!/usr/bin/env bash
# An installed program (cmake --install into a scratch prefix) finds its
# library in PREFIX/share/quarn/lib without QUARNLIB: the start-up macro
# runs (no "Initialization macro not found."), the help and the residue
# library are there.
#
# usage: install_check.sh BUILD_DIR
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > "$prefix/install.log" 2>&1 || { cat "$prefix/install.log"; exit 1; }
cd "$prefix" || exit 1
out=$(printf 'help init\nprint "library: $libdir"\nquit\n' | env -u QUARNLIB -u QUARNINIT "$prefix/bin/quarn" 2>&1)
status=$?
echo "$out"
failed=0
if [ "$status" != 0 ]; then echo "FAILED: exit status $status"; failed=1; fi
case "$out" in *"not found"*|*ERROR*) echo "FAILED: the installed program did not find its library"; failed=1 ;; esac
case "$out" in *"library: $prefix/share/quarn/lib"*) ;; *) echo "FAILED: libdir is not $prefix/share/quarn/lib"; failed=1 ;; esac
exit $failed
