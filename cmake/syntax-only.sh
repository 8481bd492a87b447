#!/bin/sh
# The compiler launcher of a target that is only checked: runs the compile command it is given
# with -fsyntax-only in place of its object, and leaves an empty object where the build expects
# one, so the check runs again only when one of its files changes.
set -eu
object=
for arg do
    shift
    if [ "$object" = "-o" ]; then
        object=$arg
        continue
    fi
    case $arg in
    -o) object=-o ;;
    -c) ;;
    *) set -- "$@" "$arg" ;;
    esac
done
"$@" -fsyntax-only
: >"$object"
