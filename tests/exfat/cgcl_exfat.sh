#!/usr/bin/env bash
# cgcl on a real exFAT file system, an image on a loop device mounted through
# FUSE. It has no unnamed files (O_TMPFILE), no hard links and no
# RENAME_NOREPLACE, its names ignore case, and a file replaced while open
# lingers as .fuse_hidden*. Exits 77 (skipped) where it cannot be set up.
#
#   cgcl_exfat.sh CGCL
set -euo pipefail
export LC_ALL=C
PATH=$PATH:/usr/sbin:/sbin

name=cgcl_exfat
skip() {
    echo "$name: skipped: $*" >&2
    if [ -n "${work:-}" ]; then
        e2e_stop
        [ "$keep_work" -ne 0 ] || rm -rf "$work"
        trap - EXIT
    fi
    exit 77
}

[ "$(id -u)" -eq 0 ] || skip "not root (a loop device and a mount need it)"
[ -c /dev/fuse ] || skip "no /dev/fuse"
for tool in losetup mkfs.exfat mount.exfat-fuse python3; do
    command -v "$tool" >/dev/null || skip "no $tool"
done

# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"
e2e_begin "$name" cgcl-exfat CGCL "$@"
cgcl=${e2e_args[0]}
stick=$work/stick
loop=
mounted=0
bg_pid=

e2e_stop() {
    reap -KILL "$bg_pid"
    if [ "$mounted" -eq 1 ]; then
        if umount "$stick" 2>/dev/null || fusermount3 -u "$stick" 2>/dev/null ||
            umount -l "$stick"; then
            mounted=0
        else
            # Removing the scratch folder would reach into the stick.
            keep_work=1
            echo "$name: could not unmount $stick" >&2
        fi
    fi
    [ -z "$loop" ] || losetup -d "$loop" || echo "$name: could not detach $loop" >&2
}
e2e_diagnose() { :; }

truncate -s 32M "$work/stick.img"
mkfs.exfat "$work/stick.img" >"$work/mkfs.log" 2>&1 || skip "mkfs.exfat failed: $(tail -n 2 "$work/mkfs.log")"
loop=$(losetup --find --show "$work/stick.img" 2>"$work/losetup.log") ||
    skip "losetup could not attach the image (no free loop device?): $(cat "$work/losetup.log")"
mkdir "$stick"
mount.exfat-fuse "$loop" "$stick" >"$work/mount.log" 2>&1 || skip "mount.exfat-fuse failed: $(cat "$work/mount.log")"
mounted=1
mountpoint -q "$stick" || skip "mount.exfat-fuse mounted nothing on $stick"
cd "$work"

# --- checking -------------------------------------------------------------------

checks=0
failures=0
last_failed=
err=$work/stderr.txt
st=0

# check CASE WHAT COMMAND...: counts a failure, naming the case and the last
# run's stderr, when COMMAND fails.
check() {
    local case=$1 what=$2
    shift 2
    checks=$((checks + 1))
    "$@" && return 0
    failures=$((failures + 1))
    keep_work=1
    echo "$name: FAIL [$case]: $what" >&2
    if [ "$case" != "$last_failed" ] && [ -s "$err" ]; then
        sed -n '1,5s/^/    stderr: /p' "$err" >&2
    fi
    last_failed=$case
}

# Runs cgcl with ARGS, setting st and err.
run() {
    st=0
    "$cgcl" "$@" 2>"$err" || st=$?
}

# Lines of stderr holding TEXT.
said() { grep -cF -- "$1" "$err" || true; }
never_said() { ! grep -qiwE 'link|Operation not permitted|Invalid argument' "$err"; }

# The names below FOLDER, hidden ones included, on one line.
listing() { find "$1" -mindepth 1 -printf '%P\n' 2>/dev/null | sort | tr '\n' ' ' | sed 's/ $//'; }

# Every file on the stick with its digest, hidden ones included.
snapshot() { (cd "$stick" && find . -type f -exec sha256sum {} + | sort -k 2); }

# Our temporaries, and those FUSE keeps for a file replaced while open.
strays() { find "$stick" \( -name '.*cgcl-*' -o -name '.fuse_hidden*' \) -printf '%P\n'; }
stick_clean() {
    local found
    found=$(strays)
    check "$1" "no temporary or .fuse_hidden file on the stick: $(head -n 3 <<<"$found" | tr '\n' ' ')" test -z "$found"
}

# The files below FOLDER that are empty, or PNGs without the signature or
# without IEND as their last chunk.
not_whole() {
    python3 - "$1" <<'EOF'
import os, sys
for top, _, files in os.walk(sys.argv[1]):
    for f in files:
        path = os.path.join(top, f)
        data = open(path, "rb").read()
        if not data or f.endswith(".png") and not (
                data.startswith(b"\x89PNG\r\n\x1a\n")
                and data.endswith(b"\0\0\0\0IEND\xaeB`\x82")):
            print(path)
EOF
}
whole() {
    local found
    found=$(not_whole "$2")
    check "$1" "only whole files: $(head -n 3 <<<"$found" | tr '\n' ' ')" test -z "$found"
}

# make_pairs FOLDER SEED NAME...: NAME.cg and NAME.cl for each NAME, the
# pixels (and so the PNGs) of each told apart by its seed, SEED onwards.
make_pairs() {
    mkdir -p "$1"
    python3 - "$@" <<'EOF'
import os, sys
folder, seed = sys.argv[1], int(sys.argv[2])
colours = b"".join((i * 37 & 0x7FFF).to_bytes(2, "big") for i in range(256))
for k, base in enumerate(sys.argv[3:]):
    s = seed + k
    pixels = bytearray(b"".join(bytes([(s + y) & 0xFF]) * 176 for y in range(80)))
    pixels[:4] = s.to_bytes(4, "big")
    with open(os.path.join(folder, base + ".cg"), "wb") as f:
        f.write(pixels)
    with open(os.path.join(folder, base + ".cl"), "wb") as f:
        f.write(s.to_bytes(2, "big") + colours[2:])
EOF
}

same() { cmp -s "$1" "$2"; }

# --- the inputs, and what cgcl makes of them on a normal folder --------------------

make_pairs dir 10 p1 p2 p3
make_pairs upper 20 P2
make_pairs src 30 x y
make_pairs ci 40 A a
run export -o png src/ || fail "cgcl export on a normal folder: $(cat "$err")"
run export -o ref/dir dir/ || fail "cgcl export on a normal folder: $(cat "$err")"
run export -o ref/A ci/A.cg || fail "cgcl export on a normal folder: $(cat "$err")"
run import -o ref/x png/x.png || fail "cgcl import on a normal folder: $(cat "$err")"
run import -o ref/y png/y.png || fail "cgcl import on a normal folder: $(cat "$err")"
mkdir "$stick/imp"

# --- 1, 2: fresh files without --force ----------------------------------------------

run export -o "$stick/out" dir/
check "1 export" "exit 0, was $st" test "$st" -eq 0
check "1 export" "out/ holds p1.png p2.png p3.png: $(listing "$stick/out")" \
    test "$(listing "$stick/out")" = "p1.png p2.png p3.png"
whole "1 export" "$stick/out"
for png in p1 p2 p3; do
    check "1 export" "$png.png is what a normal folder gets" same "$stick/out/$png.png" "ref/dir/$png.png"
done
stick_clean "1 export"

run import -o "$stick/imp/pic" png/x.png
check "2 import" "exit 0, was $st" test "$st" -eq 0
check "2 import" "imp/ holds pic.cg pic.cl: $(listing "$stick/imp")" \
    test "$(listing "$stick/imp")" = "pic.cg pic.cl"
for ext in cg cl; do
    check "2 import" "pic.$ext is what a normal folder gets" same "$stick/imp/pic.$ext" "ref/x.$ext"
done
stick_clean "2 import"

# --- 3: nothing is replaced without --force, whatever the case of the name -----------

# refused CASE COUNT ARGS...: cgcl ARGS fails, saying COUNT times that a file
# exists, and the stick is as it was.
refused() {
    local case=$1 count=$2 before
    shift 2
    before=$(snapshot)
    run "$@"
    check "$case" "exit 1, was $st" test "$st" -eq 1
    check "$case" "'it exists (use --force to replace it)' $count times" \
        test "$(said "it exists (use --force to replace it)")" -eq "$count"
    check "$case" "no word of links, EPERM or EINVAL" never_said
    check "$case" "the stick is unchanged" test "$(snapshot)" = "$before"
}
# What 1 and 2 should have left, so that this case stands on its own.
mkdir -p "$stick/out"
for f in out/p1.png:dir/p1.png out/p2.png:dir/p2.png out/p3.png:dir/p3.png imp/pic.cg:x.cg imp/pic.cl:x.cl; do
    [ -e "$stick/${f%%:*}" ] || cp "ref/${f#*:}" "$stick/${f%%:*}"
done
refused "3 export again" 3 export -o "$stick/out" dir/
refused "3 export, P2 over p2.png" 1 export -o "$stick/out" upper/
refused "3 import again" 1 import -o "$stick/imp/pic" png/y.png
refused "3 import, PIC over pic" 1 import -o "$stick/imp/PIC" png/y.png
stick_clean "3"

# --- 4: --force replaces ---------------------------------------------------------------

make_pairs dir 50 p1 p2 p3
run export -o ref/dir2 dir/ || fail "cgcl export on a normal folder: $(cat "$err")"
run export --force -o "$stick/out" dir/
check "4 export --force" "exit 0, was $st" test "$st" -eq 0
check "4 export --force" "out/ holds p1.png p2.png p3.png: $(listing "$stick/out")" \
    test "$(listing "$stick/out")" = "p1.png p2.png p3.png"
for png in p1 p2 p3; do
    check "4 export --force" "$png.png is the new one" same "$stick/out/$png.png" "ref/dir2/$png.png"
done
run import --force -o "$stick/imp/pic" png/y.png
check "4 import --force" "exit 0, was $st" test "$st" -eq 0
check "4 import --force" "imp/ holds pic.cg pic.cl: $(listing "$stick/imp")" \
    test "$(listing "$stick/imp")" = "pic.cg pic.cl"
for ext in cg cl; do
    check "4 import --force" "pic.$ext is the new one" same "$stick/imp/pic.$ext" "ref/y.$ext"
done
stick_clean "4"

# --- 5: A and a meet in one name; the first in byte order keeps it -------------------------

for force in "" --force; do
    for jobs in 1 8; do
        case="5 A and a, -j $jobs${force:+ $force}"
        out=$stick/ci-$jobs$force
        run export ${force:+"$force"} -j "$jobs" -o "$out" ci/
        check "$case" "exit 1, was $st" test "$st" -eq 1
        check "$case" "ci/a.cg is refused, naming ci/A.cg" grep -q '^cgcl: ci/a\.cg.*ci/A\.cg' "$err"
        check "$case" "ci/A.cg is not refused" test "$(grep -c '^cgcl: ci/A\.cg' "$err")" -eq 0
        check "$case" "the folder holds A.png alone: $(listing "$out")" test "$(listing "$out")" = A.png
        check "$case" "A.png is A's picture" same "$out/A.png" ref/A/A.png
        stick_clean "$case"
    done
done

# --- 8: with -r, folders D/ and d/ meet in one folder; the first in byte order keeps it --------

make_pairs cif/D 90 a
make_pairs cif/d 95 a
run export -o ref/cif cif/D/a.cg || fail "cgcl export on a normal folder: $(cat "$err")"
for force in "" --force; do
    for jobs in 1 8; do
        case="8 D/ and d/, -j $jobs${force:+ $force}"
        out=$stick/cif-$jobs$force
        run export ${force:+"$force"} -j "$jobs" -r -o "$out" cif/
        check "$case" "exit 1, was $st" test "$st" -eq 1
        check "$case" "cif/d/a.cg is refused as the same file, naming cif/D/a.cg" \
            grep -q '^cgcl: cif/d/a\.cg: .* is the same file as .*, written from cif/D/a\.cg ' "$err"
        check "$case" "nothing else is said: $(head -n 3 "$err" | tr '\n' ' ')" test "$(wc -l <"$err")" -eq 1
        check "$case" "the folder holds D/a.png alone: $(listing "$out")" test "$(listing "$out")" = "D D/a.png"
        check "$case" "D/a.png is D's picture" same "$out/D/a.png" ref/cif/a.png
        stick_clean "$case"
    done
done

# --- 7: long names: exFAT counts UTF-16 units, up to 255 -----------------------------------

# COUNT characters of three bytes each (HIRAGANA LETTER A), or of one.
japanese() { printf '\xe3\x81\x82%.0s' $(seq "$1"); }
ascii() { printf "$1%.0s" $(seq "$2"); }
a240=$(ascii a 240)
a251=$(ascii a 251) # with .png, the longest name there is
j90=$(japanese 90)  # 270 bytes, more than ext4 takes; 94 units here
x252=$(ascii x 252)
make_pairs long-src 60 a b c
make_pairs long-src 70 d e f
run export -o ref/long long-src/ || fail "cgcl export on a normal folder: $(cat "$err")"
make_pairs "$stick/long" 60 "$a240" "$a251" "$j90"
for force in "" --force; do
    case="7 export of 240 and 251 units${force:+ $force}"
    refs=(a b c)
    if [ -n "$force" ]; then
        make_pairs "$stick/long" 70 "$a240" "$a251" "$j90"
        refs=(d e f)
    fi
    run export ${force:+"$force"} "$stick/long/$a240.cg" "$stick/long/$a251.cg" "$stick/long/$j90.cg"
    check "$case" "exit 0, was $st" test "$st" -eq 0
    check "$case" "the 240-unit PNG is its pair's" same "$stick/long/$a240.png" "ref/long/${refs[0]}.png"
    check "$case" "the 255-unit PNG is its pair's" same "$stick/long/$a251.png" "ref/long/${refs[1]}.png"
    check "$case" "the 270-byte PNG is its pair's" same "$stick/long/$j90.png" "ref/long/${refs[2]}.png"
    stick_clean "$case"
done
run import -o "$stick/imp/$a240" png/x.png
check "7 import of 240 units" "exit 0, was $st" test "$st" -eq 0
run import -o "$stick/imp/$j90" png/x.png
check "7 import of 270 bytes" "exit 0, was $st" test "$st" -eq 0
run import --force -o "$stick/long/$a251" png/y.png
check "7 import --force of 254 units" "exit 0, was $st" test "$st" -eq 0
for ext in cg cl; do
    check "7 import" "the 240-unit .$ext is what a normal folder gets" same "$stick/imp/$a240.$ext" "ref/x.$ext"
    check "7 import" "the 270-byte .$ext is what a normal folder gets" same "$stick/imp/$j90.$ext" "ref/x.$ext"
    check "7 import --force" "the 254-unit .$ext is the new one" same "$stick/long/$a251.$ext" "ref/y.$ext"
done
stick_clean "7 import"
# Past 255 units a name fails, and the message names it.
make_pairs "$stick/long" 80 "$x252"
for force in "" --force; do
    case="7 256 units${force:+ $force}"
    before=$(snapshot)
    run export ${force:+"$force"} "$stick/long/$x252.cg"
    check "$case" "export: exit 1, was $st" test "$st" -eq 1
    check "$case" "export names the PNG" test "$(said "cgcl: $stick/long/$x252.png: ")" -eq 1
    run import ${force:+"$force"} -o "$stick/long/${x252}x" png/x.png
    check "$case" "import: exit 1, was $st" test "$st" -eq 1
    check "$case" "import names the colour file" test "$(said "cgcl: $stick/long/${x252}x.cl: ")" -eq 1
    check "$case" "the stick is unchanged" test "$(snapshot)" = "$before"
    stick_clean "$case"
done

# --- 6: a stopped export leaves only whole PNGs --------------------------------------------

# shellcheck disable=SC2046 # the names are words
make_pairs many 1000 $(seq -f 'p%04g' 0 2999)
# Each signal twice: without --force and with it, the two ways a file is put
# in place.
for signal in INT TERM HUP; do
    for force in "" --force; do
        case="6 SIG$signal${force:+ $force}"
        out=$stick/sig-$signal$force
        # Background jobs of a script ignore SIGINT unless told otherwise.
        env --default-signal=INT,TERM,HUP "$cgcl" export ${force:+"$force"} -j 8 -o "$out" many/ 2>"$err" &
        bg_pid=$!
        for ((t = 0; t < 2000; t++)); do
            [ "$(find "$out" -maxdepth 1 -name '[!.]*.png' 2>/dev/null | wc -l)" -lt 3 ] || break
            alive "$bg_pid" || break
            sleep 0.01
        done
        running=0
        ! alive "$bg_pid" || running=1
        st=0
        [ "$running" -eq 0 ] || kill -s "$signal" "$bg_pid" || true
        wait "$bg_pid" || st=$?
        bg_pid=
        check "$case" "cgcl was still running once 3 PNGs were there (it ended with $st)" test "$running" -eq 1
        check "$case" "exit $((128 + $(kill -l "$signal"))), was $st" test "$st" -eq $((128 + $(kill -l "$signal")))
        whole "$case" "$out"
        stick_clean "$case"
        rm -rf "$out"
    done
done

if [ "$failures" -eq 0 ]; then
    log "all $checks checks passed"
else
    echo "$name: $failures of $checks checks failed" >&2
    exit 1
fi
