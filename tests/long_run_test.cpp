// One process, a million calls of every kind in a fixed mix: evaluations,
// PARI errors, refusals, restarts and bound changes, in both raise modes.
// Every outcome is checked against what the calls so far imply, and at
// the end so are the instance, the bound and the resident memory.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bridge.h"
#include "host_fixture.h"

namespace {

const int ROUNDS = 2500;  // of ROUND_CALLS calls each: a million
const int ROUND_CALLS = 400;

// Once the mix has gone through every pairing of an error with an
// instance call, and every bound, the process holds all it will ever
// need: an instance, PARI's stack, the host's values of a round.  After
// that it may grow by no more than this.
const size_t RESIDENT_GROWTH_LIMIT = 8u << 20;
const int WARM_ROUNDS = 36;

// Counts the evaluations since the instance opened: c is unset, and so
// equal to the monomial 'c, in a new instance.
const char COUNT_TEXT[] = "c = if(c == 'c, 1, c + 1)";

// The six bounds requested in turn, and the ones they give.
const int32_t BOUNDS_REQUESTED[] = {10000, -25000, 3, 100000, INT32_MIN, 65536};
const int64_t BOUNDS_GIVEN[] = {10000, 25000, 10000, 100000, 10000, 65536};

const char *const FAILING_TEXTS[] = {"1/0", "sin(\"a\")", "1+", "vector(10^8)", "\"\"", ""};

enum InstanceCall { RESTART, STOP, START };
const InstanceCall INSTANCE_CALLS[] = {RESTART, STOP, START, START, STOP, STOP};

size_t resident_bytes()
{
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
  return 0;
}

std::vector<std::string> raised(const char *text) { return {std::string("error: ") + text}; }

class LongRun : public HostedLibrary {
 protected:
  // What the calls so far imply.
  bool open = false;
  long counted = 0;  // c in the open instance
  int64_t bound = STRING_BOUND_AT_LOAD;

  void count()
  {
    Outcome outcome = eval(COUNT_TEXT);
    ASSERT_EQ(outcome.value, std::to_string(counted + 1)) << outcome.error();
    ASSERT_TRUE(outcome.transcript.empty());
    open = true;
    counted++;
  }

  void counts(int how_many)
  {
    for (int i = 0; i < how_many && !HasFatalFailure(); i++) count();
  }

  void change_bound(int round)
  {
    const int turn = round % 6;
    ASSERT_EQ(call("buffersize_Pari", {host_integer(BOUNDS_REQUESTED[turn])}).value,
              std::to_string(BOUNDS_GIVEN[turn]));
    bound = BOUNDS_GIVEN[turn];
  }

  void refusals()
  {
    const std::vector<std::vector<MapleObject>> not_one_string = {
        {}, {host_integer(1)}, {host_float(1.5), host_cstring("1")}};
    for (const auto &members : not_one_string)
      ASSERT_EQ(call("eval_Pari", members).transcript, raised(TEXT_EXPECT_STRING));
    ASSERT_EQ(call("buffersize_Pari", {host_cstring("20000")}).transcript, raised(TEXT_EXPECT_BOUND));
    ASSERT_EQ(call("buffersize_Pari", {host_integer(1), host_integer(2)}).transcript,
              raised(TEXT_EXPECT_BOUND));
    ASSERT_EQ(eval(std::string((size_t)bound, ' ')).transcript, raised(TEXT_INPUT_TOO_LONG));
  }

  // A rendering one short of the bound passes, one at it does not, and
  // either way the instance is open afterwards.
  void outputs_at_the_bound()
  {
    const std::string shorter = "Strchr(vectorsmall(" + std::to_string(bound - 1) + ", i, 97))";
    ASSERT_EQ(eval(shorter).value.size(), (size_t)bound - 1);
    const std::string at_bound = "Strchr(vectorsmall(" + std::to_string(bound) + ", i, 97))";
    ASSERT_EQ(eval(at_bound).transcript, raised(TEXT_OUTPUT_TOO_LONG));
    if (!open) counted = 0;
    open = true;
  }

  void failure(int round)
  {
    Outcome outcome = eval(FAILING_TEXTS[(round / 6) % 6]);
    ASSERT_EQ(outcome.transcript.size(), 2u);
    ASSERT_EQ(outcome.transcript[0], std::string("print: ") + TEXT_CLOSED_AFTER_FAILURE);
    ASSERT_EQ(outcome.transcript[1].rfind("error: ", 0), 0u);
    open = false;
    counted = 0;
  }

  void instance_call(int round)
  {
    InstanceCall which = INSTANCE_CALLS[round % 6];
    if (which == RESTART) {
      ASSERT_EQ(call("restart_Pari").transcript, printed({TEXT_RESTARTED}));
    } else if (which == STOP) {
      ASSERT_EQ(call("stop_Pari").transcript, open ? printed({TEXT_STOPPED}) : printed({}));
    } else {
      ASSERT_EQ(call("start_Pari").transcript, open ? printed({}) : printed({TEXT_STARTED}));
    }
    if (which != START || !open) counted = 0;
    open = which != STOP;
  }

  void round(int number)
  {
    host_set_raise_returns(number % 2);
    counts(130);
    change_bound(number);
    counts(130);
    refusals();
    // Both renderings go to standard output as well: a smallest bound
    // keeps that short.
    if (number % 6 == 0) outputs_at_the_bound();
    else counts(2);
    counts(129);
    failure(number);
    instance_call(number);
    static_assert(130 + 1 + 130 + 6 + 2 + 129 + 1 + 1 == ROUND_CALLS, "the calls of a round");
  }
};

TEST_F(LongRun, MillionMixedCallsKeepStateAndMemory)
{
  size_t resident_when_warm = 0;
  for (int number = 0; number < ROUNDS; number++) {
    round(number);
    ASSERT_FALSE(HasFatalFailure()) << "round " << number;
    host_reset();
    if (number + 1 == WARM_ROUNDS) resident_when_warm = resident_bytes();
  }

  host_set_raise_returns(1);
  EXPECT_EQ(eval_value("c"), counted ? std::to_string(counted) : "c");
  EXPECT_EQ(eval(std::string((size_t)bound - 1, ' ')).value, "0");
  EXPECT_EQ(eval(std::string((size_t)bound, ' ')).transcript, raised(TEXT_INPUT_TOO_LONG));
  EXPECT_EQ(call("stop_Pari").transcript, printed({TEXT_STOPPED}));

#if !defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer holds freed memory back for a while; there its leak
  // check stands in for this one.
  size_t resident = resident_bytes();
  EXPECT_LE(resident, resident_when_warm + RESIDENT_GROWTH_LIMIT)
      << "resident " << resident << " bytes, " << resident_when_warm << " when warm";
#endif
}

}  // namespace
