/*
 * The one place where GP text reaches PARI.
 *
 * Parsing, evaluation, the raw print and the rendering all run inside
 * PARI's catch-all trap, so that no PARI error escapes into the host.
 * Each evaluation gives PARI's stack back as it found it: values that GP
 * code assigns to variables live in PARI's heap, not on its stack, so a
 * long session neither fills the stack nor loses its variables.
 */
#include <csetjmp>
#include <cstring>

#include <pari/pari.h>

#include "bridge.h"

/*
 * GP code may replace PARI's stack (allocatemem, default(parisize, ...),
 * default(parisizemax, ...)).  PARI then drops every trap and calls its
 * top-level recovery, which in a library ends the process.  During an
 * evaluation the recovery lands here instead, as the gp calculator's own
 * does: the new stack stays, and the rest of that text is not evaluated.
 */
static std::jmp_buf *stack_replaced_landing = NULL;

static void recover_into_evaluation(long error_number)
{
  (void)error_number;
  std::longjmp(*stack_replaced_landing, 1);
}

/* A GP string renders as its characters; GENtostr would quote it. */
static char *render(GEN value)
{
  if (typ(value) == t_STR) return pari_strdup(GSTR(value));
  return GENtostr(value);
}

static long write_error_text(GEN error, char error_text[ERROR_TEXT_SIZE])
{
  const char *generic = generic_error_text(error);
  size_t generic_length = strlen(generic);
  memcpy(error_text, TEXT_ERROR_HEADER, ERROR_HEADER_LENGTH);
  memcpy(error_text + ERROR_HEADER_LENGTH, generic, generic_length + 1);
  return -(long)(ERROR_HEADER_LENGTH + generic_length);
}

/* Evaluates gp_text, or stands for the nil value when it is NULL. */
static long trapped_render(const char *gp_text, char **rendered,
                           char error_text[ERROR_TEXT_SIZE])
{
  pari_sp stack_mark = avma;
  char *volatile text = NULL;
  volatile long error_code = 0;

  pari_CATCH(CATCH_ALL)
  {
    error_code = write_error_text(pari_err_last(), error_text);
  }
  pari_TRY
  {
    GEN value = gp_text ? gp_read_str(gp_text) : gnil;
    brute(value, 'e', -1);
    text = render(value);
  }
  pari_ENDCATCH;

  /* Also before the caller closes the instance after an error: a full
     stack would make PARI's own close overflow it once more, outside
     any trap. */
  set_avma(stack_mark);

  if (error_code) return error_code;
  long length = (long)strlen(text);
  if (length > 0 && length < string_bound) {
    *rendered = text;
  } else {
    pari_free(text);
  }
  return length;
}

long eval_into_buffer(const char *gp_text, char **rendered, char error_text[ERROR_TEXT_SIZE])
{
  if (gp_text[0] == '\0') return 0;

  std::jmp_buf landing;
  void (*pari_recover)(long) = cb_pari_err_recover;
  const char *volatile source = gp_text;
  if (setjmp(landing)) source = NULL;
  stack_replaced_landing = &landing;
  cb_pari_err_recover = recover_into_evaluation;

  long result = trapped_render(source, rendered, error_text);

  cb_pari_err_recover = pari_recover;
  stack_replaced_landing = NULL;
  return result;
}
