/*
 * The one place where GP text reaches PARI.
 *
 * Parsing, evaluation, the raw print and the rendering all run inside
 * PARI's catch-all trap, so that no PARI error escapes into the host.
 * Each evaluation gives PARI's stack back as it found it: values that GP
 * code assigns to variables live in PARI's heap, not on its stack, so a
 * long session neither fills the stack nor loses its variables.
 */
#include <cctype>
#include <csetjmp>
#include <cstring>

#include <pari/pari.h>
#include <pari/paripriv.h>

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

/*
 * GP's input() at the end of standard input asks PARI to quit, as gp then
 * does; a library PARI ignores the request, and input() asks again for
 * ever.  During an evaluation the request is an error instead.
 */
static void quit_as_error(long status)
{
  (void)status;
  pari_err(e_FILE, "input", "standard input");
}

/*
 * PARI 2.15 reads a binary or hexadecimal literal without digits ("0x",
 * "0b") into an integer one word too short, and writes that word over
 * the last object on PARI's stack; what follows reaches PARI's heap and
 * ends the process at the next close.  Such a text is a syntax error
 * here, before PARI reads it.  Texts that GP code builds and hands to
 * eval() at run time are beyond this check.
 */
static int starts_a_token(const char *filtered, const char *at)
{
  if (at == filtered) return 1;
  unsigned char before = (unsigned char)at[-1];
  return !(isalnum(before) || before == '_' || before == '.');
}

static int has_literal_without_digits(const char *filtered)
{
  int in_string = 0;
  for (const char *c = filtered; *c; c++) {
    if (in_string) {
      if (*c == '\\' && c[1]) c++;
      else if (*c == '"') in_string = 0;
    } else if (*c == '"') {
      in_string = 1;
    } else if (*c == '0' && starts_a_token(filtered, c)) {
      if ((c[1] == 'x' || c[1] == 'X') && !isxdigit((unsigned char)c[2])) return 1;
      if ((c[1] == 'b' || c[1] == 'B') && c[2] != '0' && c[2] != '1') return 1;
    }
  }
  return 0;
}

/* What gp_read_str does, with the check between its two steps: the
   filter drops blanks and comments, on PARI's stack. */
static GEN read_gp_text(const char *gp_text)
{
  char *filtered = gp_filter(gp_text);
  if (has_literal_without_digits(filtered))
    pari_err(e_SYNTAX, "binary or hexadecimal number without digits", gp_text, gp_text);
  return readseq(filtered);
}

/* A GP string renders as its characters; GENtostr would quote it. */
static char *render(GEN value)
{
  if (typ(value) == t_STR) return pari_strdup(GSTR(value));
  return GENtostr(value);
}

/*
 * The raw print of an integer is its decimal form, and so is its
 * rendering in the raw and the matrix output modes; the raw print of a
 * string is its characters between quotes unless one of them needs
 * PARI's escape.  For these the raw print is written from the rendering,
 * so that a long value is not converted twice.
 */
static int raw_print_is_rendering(GEN value)
{
  int mode = GP_DATA->fmt->prettyp;
  return typ(value) == t_INT && (mode == f_RAW || mode == f_PRETTYMAT);
}

static int raw_print_is_quoted_rendering(GEN value)
{
  return typ(value) == t_STR && !strpbrk(GSTR(value), "\\\"\033\n\t");
}

static char *print_raw_and_render(GEN value)
{
  char *text;
  if (raw_print_is_rendering(value)) {
    text = render(value);
    pari_puts(text);
  } else if (raw_print_is_quoted_rendering(value)) {
    text = render(value);
    pari_putc('"');
    pari_puts(text);
    pari_putc('"');
  } else {
    brute(value, 'e', -1);
    text = render(value);
  }
  return text;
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
    GEN value = gp_text ? read_gp_text(gp_text) : gnil;
    text = print_raw_and_render(value);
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
  void (*pari_quit)(long) = cb_pari_quit;
  const char *volatile source = gp_text;
  if (setjmp(landing)) source = NULL;
  stack_replaced_landing = &landing;
  cb_pari_err_recover = recover_into_evaluation;
  cb_pari_quit = quit_as_error;

  long result = trapped_render(source, rendered, error_text);

  /* An error inside input() or read() leaves PARI's reading buffers
     behind; gp's own recovery frees them likewise. */
  kill_buffers_upto(NULL);
  cb_pari_quit = pari_quit;
  cb_pari_err_recover = pari_recover;
  stack_replaced_landing = NULL;
  end_of_evaluation();
  return result;
}
