#!/usr/bin/env bash
# Checks a built binary for the distribution's hardening: a position-
# independent executable, full RELRO (read-only relocations, bound now),
# the stack protector and fortified libc calls.
#   check_hardening.sh <binary>
set -euo pipefail
binary=$1
fail() { echo "FAIL: $binary: $*" >&2; exit 1; }

readelf -h "$binary" | grep -q 'Type:.*DYN' || fail "not a position-independent executable"
readelf -l "$binary" | grep -q 'GNU_RELRO' || fail "no RELRO segment"
readelf -d "$binary" | grep -Eq 'BIND_NOW|FLAGS.*\bNOW\b' || fail "relocations not bound at start (partial RELRO)"
symbols=$(readelf --dyn-syms -W "$binary")
grep -q '__stack_chk_fail' <<<"$symbols" || fail "no stack protector"
grep -Eq '__[a-z_]+_chk\b' <<<"$(grep -v __stack_chk_fail <<<"$symbols")" || fail "no fortified libc call"
echo "hardened: PIE, full RELRO, stack protector, FORTIFY_SOURCE"
