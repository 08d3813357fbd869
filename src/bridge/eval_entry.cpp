/*
 * eval_Pari: one Maple string in, its GP value rendered by PARI out.
 *
 * Whatever the outcome, the call holds nothing by the time it raises a
 * Maple error: a real host's raise does not return, so anything still
 * allocated then would be lost.
 */
#include <cstdlib>
#include <cstring>

#include <pari/pari.h>

#include "bridge.h"

static MapleObject raise_error(MapleKernel kernel, const char *text)
{
  MapleRaiseError(kernel, text);
  return NULL;
}

/* Maple's own count of the characters, embedded NULs included. */
static int32_t maple_length(MapleKernel kernel, MapleObject text)
{
  MapleObject length_procedure = EvalMapleStatement(kernel, TEXT_LENGTH_STATEMENT);
  return MapleToInteger32(kernel, EvalMapleProc(kernel, length_procedure, 1, text));
}

/* A GP text ends at its first NUL: PARI reads no further, so what
   follows an embedded NUL is copied with the rest and never read, and the
   copy takes one pass over the characters instead of a search and a copy. */
static char *copy_gp_text(MapleKernel kernel, MapleObject text, int32_t length)
{
  size_t capacity = length > 0 ? (size_t)length : 0;
  char *gp_text = (char *)malloc(capacity + 1);
  if (!gp_text) return NULL;
  memcpy(gp_text, MapleToString(kernel, text), capacity);
  gp_text[capacity] = '\0';
  return gp_text;
}

extern "C" MapleObject KORVATH_STDCALL eval_Pari(MapleKernel kernel, MapleObject arguments)
{
  if (MapleNumArgs(kernel, arguments) != 1) return raise_error(kernel, TEXT_EXPECT_STRING);
  MapleObject text = argument_member(arguments, 1);
  if (!IsMapleString(kernel, text)) return raise_error(kernel, TEXT_EXPECT_STRING);

  int32_t length = maple_length(kernel, text);
  if (length >= string_bound) return raise_error(kernel, TEXT_INPUT_TOO_LONG);

  /* Copied before the open, so that a failed allocation leaves the
     instance as it was. */
  char *gp_text = copy_gp_text(kernel, text, length);
  if (!gp_text) return raise_error(kernel, TEXT_NO_MEMORY_FOR_INPUT);

  if (pari_started != 1) open_step();
  char *rendered = NULL;
  char error_text[ERROR_TEXT_SIZE];
  long result_code = eval_into_buffer(gp_text, &rendered, error_text);
  free(gp_text);

  if (result_code >= string_bound) return raise_error(kernel, TEXT_OUTPUT_TOO_LONG);
  if (result_code <= 0) {
    close_step();
    MaplePrintf(kernel, TEXT_CLOSED_AFTER_FAILURE);
    return raise_error(kernel, result_code < 0 ? error_text : TEXT_EMPTY_OUTCOME);
  }
  MapleObject result = ToMapleString(kernel, rendered);
  pari_free(rendered);
  return result;
}
