#!/usr/bin/env bash
# Checks from the file itself that a tool linked with -static-pie keeps its
# protections, which hardening-check misjudges in a static PIE: no program
# interpreter and no shared library needed, a position-independent
# executable (ELF type DYN, loaded at a new address each time), read-only
# relocations (GNU_RELRO) bound at start (BIND_NOW); where the file still has
# its symbols, the stack protector's __stack_chk_fail and the fortified
# reads' __fread_chk linked in, and on 64-bit ARM main signing its return
# address (paciasp). A stripped file is checked for the rest only, and says
# so.
# Usage: tools/check-static.sh TOOL...
set -euo pipefail
for tool in readelf nm; do
  command -v "$tool" >/dev/null || { echo "$0 needs $tool (Debian: binutils)" >&2; exit 1; }
done
[ $# -gt 0 ] || { echo "usage: $0 TOOL..." >&2; exit 2; }

status=0
for file in "$@"; do
  failed=()
  header=$(readelf -hW "$file")
  segments=$(readelf -lW "$file")
  dynamic=$(readelf -dW "$file")
  grep -q '^ *Type: *DYN ' <<<"$header" || failed+=("not position-independent (ELF type is not DYN)")
  ! grep -q '^ *INTERP ' <<<"$segments" || failed+=("has a program interpreter (INTERP): not static")
  ! grep -q '(NEEDED)' <<<"$dynamic" || failed+=("needs shared libraries: not static")
  grep -q '^ *GNU_RELRO ' <<<"$segments" || failed+=("no read-only relocations (GNU_RELRO)")
  grep -Eq '\(FLAGS\) +BIND_NOW|\(FLAGS_1\) +Flags:.* NOW' <<<"$dynamic" ||
    failed+=("relocations not bound at start (BIND_NOW)")
  machine=$(sed -n 's/^ *Machine: *//p' <<<"$header")
  symbols=$(nm "$file" 2>/dev/null || true)
  if [ -z "$symbols" ]; then
    checked="stripped: its canary and fortified reads are checked in the unstripped build"
  else
    checked="__stack_chk_fail, __fread_chk"
    grep -q ' T __stack_chk_fail$' <<<"$symbols" || failed+=("no stack protector (__stack_chk_fail)")
    grep -q ' T __fread_chk$' <<<"$symbols" || failed+=("no fortified reads (__fread_chk)")
    if [ "$machine" = AArch64 ]; then
      command -v aarch64-linux-gnu-objdump >/dev/null ||
        { echo "$0 needs aarch64-linux-gnu-objdump (Debian: binutils-aarch64-linux-gnu)" >&2; exit 1; }
      checked+=", main's paciasp"
      main=$(aarch64-linux-gnu-objdump -d --no-show-raw-insn --disassemble=main "$file")
      grep -q paciasp <<<"$main" ||
        failed+=("main does not sign its return address (no -mbranch-protection)")
    fi
  fi
  if [ ${#failed[@]} -gt 0 ]; then
    for failure in "${failed[@]}"; do
      echo "$file: $failure" >&2
    done
    status=1
  else
    echo "$file: static PIE for $machine, no INTERP, GNU_RELRO, BIND_NOW; $checked"
  fi
done
exit "$status"
