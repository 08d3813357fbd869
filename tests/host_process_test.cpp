// GP texts that would end or hang the host process if the library let
// PARI behave as it does outside gp: GP's alarm, input() with nothing left
// to read, and an object nested deeper than the C stack goes.
// (allocatemem, default(parisize) and "0x" are in eval_test.cpp.)
#if !defined(_WIN32)

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host_fixture.h"

namespace {

const std::string ALARM_INTERRUPT = std::string(ERROR_HEADER) + "alarm interrupt";

volatile sig_atomic_t host_rings = 0;

void count_host_ring(int) { host_rings = host_rings + 1; }

long long timer_left_us()
{
  struct itimerval timer;
  getitimer(ITIMER_REAL, &timer);
  return timer.it_value.tv_sec * 1000000LL + timer.it_value.tv_usec;
}

void arm_host_timer(long long us)
{
  struct itimerval timer = {};
  timer.it_value.tv_sec = us / 1000000;
  timer.it_value.tv_usec = us % 1000000;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

bool wait_for_host_ring(int rings)
{
  for (int i = 0; i < 200 && host_rings < rings; i++) usleep(5000);
  return host_rings == rings;
}

// Each test starts with SIGALRM at its default action and no timer, as in
// a host that knows nothing of it, and leaves the process so, whatever
// happened.
class GpAlarm : public EveryRaiseMode {
 protected:
  void SetUp() override
  {
    host_rings = 0;
    EveryRaiseMode::SetUp();
  }
  void TearDown() override
  {
    arm_host_timer(0);
    signal(SIGALRM, SIG_DFL);
    EveryRaiseMode::TearDown();
  }
  void install_host_handler()
  {
    struct sigaction action = {};
    action.sa_handler = count_host_ring;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, nullptr);
  }
  static bool host_handler_in_place()
  {
    struct sigaction current;
    sigaction(SIGALRM, nullptr, &current);
    return current.sa_handler == count_host_ring && (current.sa_flags & SA_RESTART);
  }
};

// The alarm rings inside the evaluation: PARI's error, which closes the
// instance, and the process goes on.
TEST_P(GpAlarm, EndsAnEndlessEvaluationWithAnError)
{
  ASSERT_EQ(eval_value("kept = 41"), "41");
  Outcome outcome = eval("alarm(1); while(1,)");
  EXPECT_EQ(outcome.transcript, (std::vector<std::string>{std::string("print: ") + CLOSED_AFTER_FAILURE,
                                                          "error: " + ALARM_INTERRUPT}));
  EXPECT_EQ(eval_value("kept"), "kept");
  EXPECT_TRUE(has_default_handling(SIGALRM));
}

// gp cancels an alarm after each input line; the library after each
// evaluation, whatever its outcome.
TEST_P(GpAlarm, LeftPendingEndsWithTheEvaluation)
{
  const char *leaving_one[] = {"alarm(1)", "alarm(1); 1/0", "alarm(1); strjoin(vector(10^5, i, \"a\"))",
                               "alarm(1); allocatemem(20*10^6)", "alarm(1); \"\""};
  for (const char *text : leaving_one) {
    eval(text);
    EXPECT_EQ(timer_left_us(), 0) << text;
    EXPECT_TRUE(has_default_handling(SIGALRM)) << text;
  }
  EXPECT_EQ(eval_value("alarm(1, 2+2)"), "4");
  EXPECT_EQ(timer_left_us(), 0);
}

TEST_P(GpAlarm, HostHandlerIsBackAfterEveryCall)
{
  install_host_handler();
  EXPECT_EQ(eval_value("1+1"), "2");
  EXPECT_TRUE(host_handler_in_place());
  EXPECT_EQ(eval_value("alarm(1); while(1,)"), "error: " + ALARM_INTERRUPT);
  EXPECT_TRUE(host_handler_in_place());
  EXPECT_EQ(eval_value("alarm(5)"), "0");
  EXPECT_TRUE(host_handler_in_place());
  EXPECT_EQ(host_rings, 0);
}

// A timer of the host's stands still during an evaluation, and goes on
// afterwards: GP's alarm does not replace it, and it does not ring as
// GP's.
TEST_P(GpAlarm, HostTimerGoesOnAfterTheEvaluation)
{
  install_host_handler();
  arm_host_timer(10000000);
  EXPECT_EQ(eval_value("alarm(5)"), "0");
  EXPECT_GT(timer_left_us(), 9000000);
  EXPECT_LE(timer_left_us(), 10000000);

  // Due in the middle of this evaluation, it rings as soon as it is over.
  arm_host_timer(200000);
  EXPECT_EQ(eval_value("alarm(1); while(1,)"), "error: " + ALARM_INTERRUPT);
  EXPECT_TRUE(wait_for_host_ring(1));
  EXPECT_EQ(timer_left_us(), 0);
}

INSTANTIATE_TEST_SUITE_P(Raise, GpAlarm, ::testing::Bool(), raise_mode_name);

// Standard input at its end for the life of the object.
class NothingOnStandardInput {
 public:
  NothingOnStandardInput() : saved_(dup(0))
  {
    int null_device = open("/dev/null", O_RDONLY);
    dup2(null_device, 0);
    close(null_device);
  }
  ~NothingOnStandardInput()
  {
    dup2(saved_, 0);
    close(saved_);
  }

 private:
  int saved_;
};

class GpInput : public EveryRaiseMode {};

// gp quits when input() finds no more input; a library PARI would ask
// again for ever.
TEST_P(GpInput, AtTheEndOfStandardInputIsAnError)
{
  NothingOnStandardInput nothing;
  EXPECT_EQ(eval_value("input()"), "error: " + std::string(ERROR_HEADER) + "error opening file");
  EXPECT_EQ(eval_value("1+1"), "2");
}

INSTANTIATE_TEST_SUITE_P(Raise, GpInput, ::testing::Bool(), raise_mode_name);

// PARI's evaluator measures the C stack, its recursive routines do not:
// copying or printing an object nested deep enough overflows it.  A child
// with a stack of 1 MiB gets there in a moment.
class DeepObject : public HostedLibrary {
 protected:
  void overflow_the_stack()
  {
    struct rlimit small_stack = {1u << 20, RLIM_INFINITY};
    setrlimit(RLIMIT_STACK, &small_stack);
    call("restart_Pari");  // the evaluator's own limit follows the new stack
    bool ok = eval_value("v = fold((a, b) -> [a], vector(30000)); #Str(v)") ==
              "error: " + std::string(ERROR_HEADER);
    ok = ok && eval_value("1+1") == "2";
    _exit(ok ? 0 : 1);
  }
};

TEST_F(DeepObject, OverflowingTheCStackIsAnError)
{
  if (getenv("KORVATH_UNDER_VALGRIND")) GTEST_SKIP() << "valgrind keeps the client's stack itself";
  EXPECT_EXIT(overflow_the_stack(), ::testing::ExitedWithCode(0), "");
}

class Interrupt : public HostedLibrary {
 protected:
  void interrupt_between_calls()
  {
    bool ok = eval_value("kept = 3") == "3";
    raise(SIGINT);
    ok = ok && eval_value("kept") == "3";
    _exit(ok ? 0 : 1);
  }
};

// PARI's handler has SIGINT while an instance is open; between two calls
// no evaluation is there to stop, and the host's session goes on.
TEST_F(Interrupt, BetweenCallsLeavesTheSessionAlone)
{
  EXPECT_EXIT(interrupt_between_calls(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

#endif
