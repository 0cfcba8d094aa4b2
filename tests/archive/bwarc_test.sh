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

# One byte in the middle of b.bin's data changed (b.bin is random: a fixed byte written there
# would already be there once in 256 runs): check names b.bin and fails.
byte=$(dd if=arc.1 bs=1 skip=150000 count=1 2>/dev/null | od -An -tu1 | tr -d ' ')
printf "\\$(printf '%03o' $(((byte + 1) % 256)))" | dd of=arc.1 bs=1 seek=150000 conv=notrunc 2>/dev/null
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

# Refusals that keep the archive as it was: appending to a spanned archive, spanning an archive
# onto itself, and a file of 2 GiB (sparse: nothing near 2 GiB is written).
cp disks/files.1 spanned.1
[ "$(run add disks/files.1 a.txt --append)" = 1 ] &&
  grep -q 'Cannot add files to the spanned archive disks/files.1: only a single-file archive' err.txt \
  || fail "append to a spanned archive: $(cat err.txt)"
cmp -s disks/files.1 spanned.1 || fail "the spanned archive changed"
cp good.1 before.1
[ "$(run span good.1 . --name good.1)" = 1 ] && grep -q 'it is the archive good.1 itself' err.txt \
  || fail "span onto itself: $(cat err.txt)"
cmp -s good.1 before.1 || fail "spanning onto itself changed the archive"
truncate -s 2G huge.bin
[ "$(run add good.1 huge.bin --append)" = 1 ] &&
  grep -q 'Cannot add the file huge.bin: it is 2 GiB or larger, .* below 2 GiB (2147483648 bytes)' \
    err.txt || fail "a 2 GiB file: $(cat err.txt)"
cmp -s good.1 before.1 || fail "a refused add changed the archive"
rm -f huge.bin

# Stored names and dates that extract refuses, check refuses too; names are printed with their
# control characters escaped. Each archive holds aaa.txt, its name and date then changed.
patch() { # ARCHIVE OFFSET BYTES (printf escapes)
  printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
printf 'x\n' > aaa.txt
# KIND:OFFSET:BYTES; NaN, infinity and minus infinity for the dates.
for c in 'name:26:aux.txt' 'name:26:COM1.lo' 'date:9:\000\000\000\000\000\000\370\177' \
         'date:9:\000\000\000\000\000\000\360\177' 'date:9:\000\000\000\000\000\000\360\377'; do
  kind=${c%%:*}; rest=${c#*:}; at=${rest%%:*}; bytes=${rest#*:}
  rm -rf odd.1 out-odd && run add odd.1 aaa.txt >/dev/null && patch odd.1 "$at" "$bytes"
  [ "$(run check odd.1)" = 1 ] || fail "check of $c"
  cp err.txt check-err.txt
  [ "$(run extract odd.1 --dir out-odd)" = 1 ] || fail "extract of $c"
  if [ "$kind" = name ]; then
    grep -q 'is the name of a device, not of a file' check-err.txt && grep -q 'is the name of a device' err.txt \
      || fail "messages for $c: $(cat check-err.txt err.txt)"
  else
    grep -q 'its stored date is not one a file can have' check-err.txt &&
      grep -q 'its stored date is not one a file can have' err.txt \
      || fail "messages for $c: $(cat check-err.txt err.txt)"
  fi
  [ -z "$(ls out-odd 2>/dev/null)" ] || fail "extract of $c wrote $(ls out-odd)"
done
rm -f odd.1 && run add odd.1 aaa.txt >/dev/null && patch odd.1 26 'a\nb\033.tx'
[ "$(run list odd.1)" = 0 ] && grep -q 'a\\x0ab\\x1b.tx ' out.txt || fail "list escapes: $(cat out.txt)"
[ "$(wc -l < out.txt)" -eq 2 ] || fail "a name spans lines: $(cat out.txt)"
echo ok
