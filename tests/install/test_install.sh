#!/bin/bash
# Installs the build into a fresh prefix and checks that the installed program finds its
# libraries and its delivered data there, and that it starts: it must get as far as
# creating its catalogue in an application folder of its own. No display is needed.
# Arguments: the build folder.
set -u
build=$1
work=$(mktemp -d)
pid=
cleanup() {
    # Killed outright: a polite end could stop at a question the start-up left open.
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix="$work/prefix with space"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
exe="$prefix/bin/Vondrel"
[ -x "$exe" ] || fail "no program at $exe"

# Our libraries live in a folder of their own, lib/vondrel, and nowhere else under the prefix.
libdir="$prefix/lib/vondrel"
for lib in vondrel_platform vondrel_core vondrel_catalog vondrel_widgets vnbuilder vnpages vnlookup; do
    [ -f "$libdir/lib$lib.so" ] || fail "lib$lib.so is not installed in lib/vondrel"
done
stray=$(find "$prefix" -name '*.so*' ! -path "$libdir/*")
[ -z "$stray" ] || fail "libraries outside lib/vondrel: $stray"
# The program finds them through its RUNPATH, and they find each other beside themselves.
runpath() { readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p'; }
[ "$(runpath "$exe")" = '$ORIGIN/../lib/vondrel' ] || fail "the program's RUNPATH is '$(runpath "$exe")'"
for file in "$libdir"/*.so; do
    [ "$(runpath "$file")" = '$ORIGIN' ] || fail "the RUNPATH of $file is '$(runpath "$file")'"
done

# Every library is found, for the program and for each installed library, and ours come
# from the installed lib folder (not from the build tree).
for file in "$exe" "$libdir"/*.so; do
    ldd "$file" >"$work/ldd.txt" 2>&1 || { cat "$work/ldd.txt"; fail "ldd $file"; }
    if grep -q "not found" "$work/ldd.txt"; then cat "$work/ldd.txt"; fail "a library of $file is missing"; fi
    if grep -E "lib(vondrel_[a-z]+|vnbuilder|vnpages|vnlookup)\.so => " "$work/ldd.txt" | grep -vF "=> $prefix/"; then
        fail "$file takes a library from outside $prefix"
    fi
done
for f in share/vondrel/lang/languagelist.dat share/vondrel/lang/en/menus.en share/vondrel/templates/report.h \
         share/vondrel/help/index.html share/vondrel/amazon.dat share/icons/hicolor/scalable/apps/vondrel.svg \
         share/applications/vondrel.desktop; do
    [ -f "$prefix/$f" ] || fail "missing $f"
done
grep -qx "Exec=\"$exe\"" "$prefix/share/applications/vondrel.desktop" || fail "the menu entry does not start $exe"
grep -qx "Icon=vondrel" "$prefix/share/applications/vondrel.desktop" || fail "the menu entry has no icon"
# Removing the files the manifest lists removes the menu entry too.
grep -qxF "$prefix/share/applications/vondrel.desktop" "$build/install_manifest.txt" ||
    fail "install_manifest.txt does not list the menu entry"

# Start it with an application folder and settings of its own; the run log and a new
# catalogue show that start-up ran. Stopped once it got there.
home="$work/home"
mkdir -p "$home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
env -u VONDREL_SHARE VONDREL_HOME="$home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen "$exe" >"$work/run.log" 2>&1 &
pid=$!
for _ in $(seq 1 600); do
    if grep -q "Program Startup" "$home/Log.dat" 2>/dev/null && [ -s "$home/Vondrel.mdb" ] &&
       grep -q "Creating Database" "$home/Log.dat" 2>/dev/null; then
        break
    fi
    kill -0 "$pid" 2>/dev/null || { cat "$work/run.log"; fail "the program ended during start-up"; }
    sleep 0.1
done
[ -s "$home/Vondrel.mdb" ] || { cat "$work/run.log"; fail "no catalogue after 60 s"; }
kill -0 "$pid" 2>/dev/null || { cat "$work/run.log"; fail "the program ended during start-up"; }
echo "installed program starts from $prefix"
