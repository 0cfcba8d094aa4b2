#!/bin/sh
# The archive tool from outside: exit codes and messages that name the file.
# usage: bwarc_test.sh WORKDIR BWARC [RUNNER]
set -u
work=$1; shift
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
bwarc() { "$@" >out.txt 2>err.txt; }
run() { bwarc ${RUNNER:-} "$TOOL" "$@"; echo $?; }
TOOL=$1; RUNNER=${2:-}

printf 'small text\n' > a.txt
head -c 300000 /dev/urandom > b.bin
[ "$(run add arc.1 a.txt b.bin --id 4)" = 0 ] || fail "add"
[ "$(run check arc.1)" = 0 ] || fail "check of a good archive: $(cat err.txt)"
[ "$(run list arc.1)" = 0 ] && grep -q 'b.bin .* 4 .*300000' out.txt || fail "list: $(cat out.txt)"

# One byte in the middle of b.bin's data: check names b.bin and fails.
printf '\125' | dd of=arc.1 bs=1 seek=150000 conv=notrunc 2>/dev/null
[ "$(run check arc.1)" = 1 ] || fail "check of a corrupt archive"
grep -q 'arc.1: b.bin: error' err.txt || fail "message: $(cat err.txt)"

[ "$(run check missing.1)" = 1 ] && grep -q 'Cannot open the compressed file missing.1' err.txt \
  || fail "missing archive: $(cat err.txt)"
[ "$(run frobnicate arc.1)" = 2 ] || fail "unknown command"
[ "$(run add arc.1)" = 2 ] || fail "add without files"
[ "$(run --help)" = 0 ] && grep -q 'usage: bwarc' out.txt || fail "help"

# Spanning, and extraction from the disks.
[ "$(run add good.1 a.txt b.bin)" = 0 ] || fail "add 2"
[ "$(run span good.1 disks --disk-size 100000)" = 0 ] || fail "span: $(cat err.txt)"
[ -f disks/files.4 ] && [ ! -f disks/files.5 ] || fail "disk files: $(ls disks)"
[ "$(run extract disks/files.1 --dir out)" = 0 ] || fail "extract: $(cat err.txt)"
cmp -s out/b.bin b.bin && cmp -s out/a.txt a.txt || fail "extracted files differ"
echo ok
