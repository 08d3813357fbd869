# Sourced by the sanitizer and fuzzer legs: how the sanitizers run around
# PARI, whose own code is not instrumented.
#
# handle_segv=0, handle_sigbus=0, handle_sigfpe=0, allow_user_segv_handler=1:
#   these signals are PARI's while an instance is open (its handlers turn
#   them into PARI errors) and have their default action otherwise, as in
#   a process without a sanitizer, and the tests check just that.
# detect_stack_use_after_return=0: PARI's traps and the host's raise leave
#   frames by a long jump; fake frames kept for those would be reported as
#   uses after return.
# detect_leaks=1: with tests/lsan.supp, which names memory that PARI itself
#   loses, never the library's.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:allow_user_segv_handler=1:detect_stack_use_after_return=0:detect_leaks=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
