/*
 * What GP code could otherwise do to the host process through PARI's
 * signal handling, and how the bridge keeps it within the instance.
 *
 * Both guards cost nothing on the path of an ordinary evaluation: one is
 * set up when an instance opens, the other only when GP code calls
 * alarm().
 */
#include <csignal>
#include <cstring>

#include <pari/pari.h>

#if defined(SIGALRM)
#include <sys/time.h>
#include <time.h>
#endif

#include "bridge.h"

/* ---------------- GP's alarm ---------------- */

#if defined(SIGALRM)

/*
 * GP's alarm() arms the process's one real-time timer, and a library
 * PARI leaves SIGALRM to its default action, which ends the process.
 * From GP's first call of alarm() in an evaluation to the end of that
 * evaluation, the timer and the signal are GP's, as in the gp calculator:
 * the ring is PARI's alarm error, and an alarm that the text leaves
 * pending ends with the evaluation, as gp cancels it after each input
 * line.  A timer of the host's stands still meanwhile and then goes on,
 * less the time it stood, towards the host's own handler.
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

static struct host_alarm host_alarm_lent;
static int alarm_lent = 0;

/* GP's alarm() is reached through its entry in PARI's function table,
   which this bridge points here while an instance is open. */
static entree *alarm_entry = NULL;
static void *pari_alarm_function = NULL;

static GEN alarm_within_evaluation(long seconds, GEN code)
{
  if (!alarm_lent) {
    lend_alarm_to_gp(&host_alarm_lent);
    alarm_lent = 1;
  }
  return ((GEN(*)(long, GEN))pari_alarm_function)(seconds, code);
}

void end_of_evaluation(void)
{
  if (!alarm_lent) return;
  take_alarm_back(&host_alarm_lent);
  alarm_lent = 0;
}

/* ---------------- the C stack ---------------- */

#if defined(SA_ONSTACK)

/*
 * PARI's evaluator measures the C stack, but its recursive routines
 * (copying, comparing, printing an object) do not: GP code that builds an
 * object nested some 10^5 deep overflows the C stack in one of them, and
 * the SIGSEGV then finds no stack left to run PARI's handler on, so the
 * process ends.  While an instance is open, PARI's handler runs on a
 * stack of its own, and the overflow is PARI's error, caught like any
 * other.
 */
static char overflow_stack[64 * 1024];
static stack_t host_alternate_stack;

static void run_segv_handler_on_own_stack(void)
{
  stack_t own = {};
  own.ss_sp = overflow_stack;
  own.ss_size = sizeof overflow_stack;
  sigaltstack(&own, &host_alternate_stack);
  struct sigaction on_own_stack;
  memset(&on_own_stack, 0, sizeof on_own_stack);
  on_own_stack.sa_handler = pari_sighandler;
  sigemptyset(&on_own_stack.sa_mask);
  on_own_stack.sa_flags = SA_NODEFER | SA_ONSTACK;
  sigaction(SIGSEGV, &on_own_stack, NULL);
}

/* pari_close has put SIGSEGV back to its default action already. */
static void give_stack_back(void) { sigaltstack(&host_alternate_stack, NULL); }

#else

/* Windows reports a stack overflow as an exception, not as a signal. */
static void run_segv_handler_on_own_stack(void) {}
static void give_stack_back(void) {}

#endif

/* ---------------- interrupts ---------------- */

/* PARI's interrupt handler raises its error at once, and between
   evaluations no trap waits for it: PARI would end the host's process
   for a Ctrl-C between two calls.  There the interrupt is dropped; within
   an evaluation it stops the evaluation, as before. */
static void interrupt_within_evaluation(void)
{
  if (iferr_env) pari_err(e_MISC, "user interrupt");
}

/* ---------------- for the life of an instance ---------------- */

void guard_new_instance(void)
{
  alarm_entry = is_entry("alarm");
  if (alarm_entry) {
    pari_alarm_function = alarm_entry->value;
    alarm_entry->value = (void *)alarm_within_evaluation;
  }
  run_segv_handler_on_own_stack();
  cb_pari_sigint = interrupt_within_evaluation;
}

/* PARI's function table outlives the instance, and maybe this library:
   its entry must not be left pointing here. */
void unguard_closed_instance(void)
{
  if (alarm_entry) alarm_entry->value = pari_alarm_function;
  alarm_entry = NULL;
  give_stack_back();
}
