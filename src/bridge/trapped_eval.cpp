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
#include <csignal>
#include <cstring>

#include <pari/pari.h>
#include <pari/paripriv.h>

#if defined(SIGALRM)
#include <sys/time.h>
#include <time.h>
#endif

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

#if defined(SIGALRM)

/*
 * GP's alarm() arms the process's one real-time timer, and a library
 * PARI leaves SIGALRM to its default action, which ends the process.
 * During an evaluation, and only then, the timer and the signal are GP's,
 * as in the gp calculator: the ring is PARI's alarm error, and an alarm
 * that the text leaves pending ends with the evaluation, as gp cancels it
 * after each input line.  A timer of the host's stands still meanwhile
 * and then goes on, less the time the evaluation took, towards the
 * host's own handler.
 */
struct host_alarm {
  struct sigaction action;
  struct itimerval timer;
  struct timespec lent_at;
};

/* Outside every trap the evaluation is over, and PARI's error would find
   no handler but the one that ends the process: the ring is dropped. */
static void ring_within_evaluation(int signal_number)
{
  if (iferr_env) gp_alarm_handler(signal_number);
}

static long long microseconds_since(const struct timespec *start)
{
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start->tv_sec) * 1000000LL + (now.tv_nsec - start->tv_nsec) / 1000;
}

static void lend_alarm_to_gp(struct host_alarm *host)
{
  struct sigaction gp_action;
  memset(&gp_action, 0, sizeof gp_action);
  gp_action.sa_handler = ring_within_evaluation;
  sigemptyset(&gp_action.sa_mask);
  /* The handler leaves by PARI's long jump, as PARI's own handlers do. */
  gp_action.sa_flags = SA_NODEFER;
  const struct itimerval stopped = {};
  setitimer(ITIMER_REAL, &stopped, &host->timer);
  clock_gettime(CLOCK_MONOTONIC, &host->lent_at);
  sigaction(SIGALRM, &gp_action, &host->action);
}

/* GP's timer stops before the host's handler is back, and the host's
   goes on only after, so that each ring finds its own handler. */
static void take_alarm_back(const struct host_alarm *host)
{
  const struct itimerval stopped = {};
  setitimer(ITIMER_REAL, &stopped, NULL);
  sigaction(SIGALRM, &host->action, NULL);
  const struct timeval &left = host->timer.it_value;
  if (left.tv_sec == 0 && left.tv_usec == 0) return;
  long long left_us = left.tv_sec * 1000000LL + left.tv_usec - microseconds_since(&host->lent_at);
  if (left_us < 1) left_us = 1; /* overdue: rings at once */
  struct itimerval resumed = host->timer;
  resumed.it_value.tv_sec = (time_t)(left_us / 1000000);
  resumed.it_value.tv_usec = (suseconds_t)(left_us % 1000000);
  setitimer(ITIMER_REAL, &resumed, NULL);
}

#else

/* PARI's alarm on Windows is a timer of its own, which rings as an
   interrupt; one left pending would interrupt whatever PARI runs next. */
struct host_alarm {
  int unused;
};

static void lend_alarm_to_gp(struct host_alarm *host) { (void)host; }

static void take_alarm_back(const struct host_alarm *host)
{
  (void)host;
  pari_alarm(0);
}

#endif

#if defined(SA_ONSTACK)

/*
 * PARI's evaluator measures the C stack, but its recursive routines
 * (copying, comparing, printing an object) do not: GP code that builds an
 * object nested some 10^5 deep overflows the C stack in one of them, and
 * the SIGSEGV then finds no stack left to run PARI's handler on, so the
 * process ends.  During an evaluation PARI's handler runs on a stack of
 * its own, and the overflow is PARI's error, caught like any other.
 */
static char overflow_stack[64 * 1024];

struct stack_before {
  stack_t alternate;      /* the host's, if any */
  struct sigaction segv; /* PARI's, registered by pari_init */
};

static void lend_overflow_stack(struct stack_before *before)
{
  stack_t own = {};
  own.ss_sp = overflow_stack;
  own.ss_size = sizeof overflow_stack;
  sigaltstack(&own, &before->alternate);
  struct sigaction on_own_stack;
  memset(&on_own_stack, 0, sizeof on_own_stack);
  on_own_stack.sa_handler = pari_sighandler;
  sigemptyset(&on_own_stack.sa_mask);
  on_own_stack.sa_flags = SA_NODEFER | SA_ONSTACK;
  sigaction(SIGSEGV, &on_own_stack, &before->segv);
}

static void take_overflow_stack_back(const struct stack_before *before)
{
  sigaction(SIGSEGV, &before->segv, NULL);
  sigaltstack(&before->alternate, NULL);
}

#else

/* Windows reports a stack overflow as an exception, not as a signal. */
struct stack_before {
  int unused;
};

static void lend_overflow_stack(struct stack_before *before) { (void)before; }
static void take_overflow_stack_back(const struct stack_before *before) { (void)before; }

#endif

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

/* gp_read_str filters the text the same way: blanks and comments go. */
static GEN read_gp_text(const char *gp_text)
{
  if (has_literal_without_digits(gp_filter(gp_text)))
    pari_err(e_SYNTAX, "binary or hexadecimal number without digits", gp_text, gp_text);
  return gp_read_str(gp_text);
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
    GEN value = gp_text ? read_gp_text(gp_text) : gnil;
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
  void (*pari_quit)(long) = cb_pari_quit;
  struct host_alarm host;
  struct stack_before stack;
  const char *volatile source = gp_text;
  lend_alarm_to_gp(&host);
  lend_overflow_stack(&stack);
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
  take_overflow_stack_back(&stack);
  take_alarm_back(&host);
  return result;
}
