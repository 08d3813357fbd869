/*
 * bridge.h: what the parts of the bridge share.
 *
 * The library's whole state is two words: whether the one PARI instance
 * is open, and the bound on string lengths.  Everything else lives in
 * PARI or within one call.
 */
#ifndef KORVATH_BRIDGE_H
#define KORVATH_BRIDGE_H

#include <stddef.h>
#include <stdint.h>

#include "korvath.h"

/* ---- state (state.cpp) ---- */

extern int pari_started;     /* 1 exactly while a PARI instance is open */
extern int32_t string_bound; /* strings of this many characters or more are refused */

static const int32_t STRING_BOUND_AT_LOAD = 100000;
static const int32_t STRING_BOUND_MIN = 10000;

static const size_t PARI_STACK_BYTES = 16000000;
static const unsigned long PARI_PRIME_LIMIT = 100000;
static const long PARI_WORKING_DIGITS = 28;

/* ---- instance control (instance.cpp) ---- */

void open_step(void);
void close_step(void);

/* ---- host guards (host_guards.cpp) ---- */

void guard_new_instance(void);      /* right after pari_init */
void unguard_closed_instance(void); /* right after pari_close */
void end_of_evaluation(void);       /* gives back what an evaluation borrowed */

/* ---- trapped evaluation (trapped_eval.cpp) ---- */

/* Room for the error header and the longest generic error text. */
enum { ERROR_TEXT_SIZE = 96 };

/*
 * Evaluates one GP text in the open instance, with every PARI error
 * trapped, and leaves PARI's stack as it found it.  Returns
 *   L > 0, L < string_bound: *rendered holds the L characters, allocated
 *                            with malloc; the caller frees it
 *   L >= string_bound:       too long to pass back; nothing is kept
 *   0:                       the text or its rendering was empty
 *   -(25 + m):               PARI raised an error; error_text holds the
 *                            header and the generic text of m characters
 * *rendered is set only in the first case.
 */
long eval_into_buffer(const char *gp_text, char **rendered, char error_text[ERROR_TEXT_SIZE]);

/* ---- generic error texts (error_texts.cpp) ---- */

/* The generic text for a trapped PARI error: no detail of the instance. */
const char *generic_error_text(long *pari_error); /* a PARI error object */

/* ---- fixed texts ---- */

#define TEXT_STARTED "PARI 2.3.0 initialized."
#define TEXT_STOPPED "PARI 2.3.0 closed."
#define TEXT_RESTARTED "PARI 2.3.0 restarted and initialized."
#define TEXT_CLOSED_AFTER_FAILURE "error processing: PARI 2.3.0 closed!"

#define TEXT_LENGTH_STATEMENT "length:"
#define TEXT_EXPECT_STRING "expecting 1 argument: a string"
#define TEXT_EXPECT_BOUND \
  "expecting 1 argument: a positive integer (= max for the string length between Pari and Maple)"
#define TEXT_INPUT_TOO_LONG "korvath.dll: not enough space in PARI DLL for input string"
#define TEXT_OUTPUT_TOO_LONG "korvath.dll: not enough space in PARI DLL for output string"
#define TEXT_EMPTY_OUTCOME "korvath.dll: some shit happend"
#define TEXT_NO_MEMORY_FOR_INPUT "korvath.dll: not enough memory for the input string"

#define TEXT_ERROR_HEADER " [PARI error message]:\n  "
static const size_t ERROR_HEADER_LENGTH = sizeof(TEXT_ERROR_HEADER) - 1;

/* Member i of an argument sequence: element 0 belongs to the host. */
static inline MapleObject argument_member(MapleObject arguments, int i)
{
  return ((MapleObject *)arguments)[i];
}

#endif
