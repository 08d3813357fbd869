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
  void (*pari_quit)(long) = cb_pari_quit;
  struct host_alarm host;
  const char *volatile source = gp_text;
  lend_alarm_to_gp(&host);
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
  take_alarm_back(&host);
  return result;
}
