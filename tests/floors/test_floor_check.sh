#!/bin/bash
# The floor check on a small tree with planted includes: it must fail and name exactly the
# includes that go up or across a floor (file and line), and none of the allowed ones.
# Arguments: the floor check script.
set -u
check=$1
here=$(cd "$(dirname "$0")" && pwd)
out=$(bash "$check" "$here/fixture")
rc=$?
[ $rc -eq 1 ] || { echo "FAIL: the check ended with $rc, not 1"; echo "$out"; exit 1; }
if ! diff <(sort "$here/expected.txt") <(sort <<<"$out"); then
    echo "FAIL: the check did not name exactly the planted includes (< expected, > found)"
    exit 1
fi
echo "the planted includes are named"
