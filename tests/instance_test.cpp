// start_Pari, stop_Pari and restart_Pari: when they open and close the
// instance, what they print and what they return.
#include <signal.h>

#include <string>
#include <vector>

#include "host_fixture.h"

namespace {

// One call and what it must do. The transcript is compared whole, so an extra line fails the step
// as much as a missing one.
struct Step {
  std::string call;  // an entry point, or "eval:" and a GP text
  std::vector<std::string> transcript;
  std::string value;
};

// The steps run in order against one loaded library, so each depends on the state the earlier ones
// left. The name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
struct Sequence {
  const char *name;
  std::vector<Step> steps;
};

// GoogleTest finds this through the namespace of Sequence, so it has to stay beside the type;
// without it a failing case would be shown as raw bytes.
void PrintTo(const Sequence &sequence, std::ostream *out) { *out << sequence.name; }

class InstanceControl : public HostedLibrary, public ::testing::WithParamInterface<Sequence> {};

TEST_P(InstanceControl, PrintsAndReturns)
{
  int number = 0;
  for (const Step &step : GetParam().steps) {
    // Searching backwards from position 0 tests only the prefix: "eval:1+1" matches and passes
    // "1+1" to eval, while "stop_Pari" is called as an entry point.
    Outcome outcome = step.call.rfind("eval:", 0) == 0 ? eval(step.call.substr(5))
                                                       : call(step.call.c_str());
    EXPECT_EQ(outcome.transcript, step.transcript) << "step " << number << ": " << step.call;
    // A step that raises has no value to compare, so its value can be left out of the table.
    if (!outcome.raised) EXPECT_EQ(outcome.value, step.value) << "step " << number;
    number++;
  }
}

// ERROR_HEADER is a constant array, filled before any start-up code runs, so it can be used here
// although another source file defines it.
const std::string DIVISION_BY_ZERO = std::string("error: ") + ERROR_HEADER + "division by zero";

// A start prints only if it opens the instance and a stop only if it closes one. That shows what
// silent steps did: after "eval:1+1" a start prints nothing because the evaluation already opened
// the instance, and after 1/0 a stop prints nothing because the error already closed it.
INSTANTIATE_TEST_SUITE_P(
    Sequences, InstanceControl,
    ::testing::Values(
        Sequence{"StartTwice",
                 {{"start_Pari", printed({STARTED}), "1"}, {"start_Pari", {}, "1"}}},
        Sequence{"StopWithNoneOpen", {{"stop_Pari", {}, "0"}, {"stop_Pari", {}, "0"}}},
        Sequence{"StartStopStop",
                 {{"start_Pari", printed({STARTED}), "1"},
                  {"stop_Pari", printed({STOPPED}), "0"},
                  {"stop_Pari", {}, "0"}}},
        Sequence{"RestartFirst", {{"restart_Pari", printed({RESTARTED}), "1"}}},
        Sequence{"RestartOpenPrintsOneLine",
                 {{"start_Pari", printed({STARTED}), "1"},
                  {"restart_Pari", printed({RESTARTED}), "1"},
                  {"restart_Pari", printed({RESTARTED}), "1"},
                  {"stop_Pari", printed({STOPPED}), "0"}}},
        Sequence{"EvalOpensSilently",
                 {{"eval:1+1", {}, "2"},
                  {"start_Pari", {}, "1"},
                  {"stop_Pari", printed({STOPPED}), "0"},
                  {"eval:2+2", {}, "4"},
                  {"stop_Pari", printed({STOPPED}), "0"}}},
        Sequence{"ErrorClosesTheInstance",
                 {{"start_Pari", printed({STARTED}), "1"},
                  {"eval:1/0", {std::string("print: ") + CLOSED_AFTER_FAILURE, DIVISION_BY_ZERO}},
                  {"stop_Pari", {}, "0"},
                  {"start_Pari", printed({STARTED}), "1"}}}),
    [](const ::testing::TestParamInfo<Sequence> &info) { return info.param.name; });

class Instance : public HostedLibrary {};

TEST_F(Instance, ArgumentsAreIgnored)
{
  const std::vector<std::vector<MapleObject>> argument_lists = {
      {}, {host_cstring("x")}, {host_integer(5), host_float(1.5), host_list()}};
  for (const auto &arguments : argument_lists) {
    EXPECT_EQ(call("start_Pari", arguments).value, "1");
    EXPECT_EQ(call("restart_Pari", arguments).value, "1");
    EXPECT_EQ(call("stop_Pari", arguments).value, "0");
    // The second stop finds no instance open and must still return 0 without an error.
    EXPECT_EQ(call("stop_Pari", arguments).value, "0");
  }
  EXPECT_EQ(host_error_count(), 0u);
}

TEST_F(Instance, ClosingDiscardsVariables)
{
  ASSERT_EQ(eval_value("v = 11"), "11");
  call("restart_Pari");
  // A GP variable with no value evaluates to its own name, so "v" proves the 11 is gone.
  EXPECT_EQ(eval_value("v"), "v");
  ASSERT_EQ(eval_value("w = 12"), "12");
  call("stop_Pari");
  EXPECT_EQ(eval_value("w"), "w");
}

TEST_F(Instance, OpenRegistersPariSignalHandlersAndCloseRestoresDefaults)
{
  const int signals[] = {SIGINT, SIGSEGV, SIGFPE};
  // The library is freshly loaded for this test, so the handlers seen next come from this start.
  call("start_Pari");
  for (int signal_number : signals)
    EXPECT_FALSE(has_default_handling(signal_number)) << signal_number;
  call("stop_Pari");
  for (int signal_number : signals)
    EXPECT_TRUE(has_default_handling(signal_number)) << signal_number;
}

// The output format belongs to the process, the working precision to the
// instance.
TEST_F(Instance, OutputFormatOutlivesTheInstanceAndPrecisionDoesNot)
{
  // The precision is read from a new instance rather than written as a number. The two checks
  // below tie it to 28 decimal digits: Pi prints with 28, and setting 28 leaves the bit count
  // unchanged.
  const std::string working_precision = eval_value("default(realbitprecision)");
  EXPECT_EQ(eval_value("Pi"), "3.141592653589793238462643383");
  EXPECT_EQ(eval_value("default(realprecision, 28); default(realbitprecision)"),
            working_precision);

  // Both settings are moved away from their defaults, so the checks can tell which one survives.
  // With "g.10" Pi prints ten significant digits, 3.141592654.
  eval("default(realprecision, 100); default(format, \"g.10\")");
  call("restart_Pari");
  EXPECT_EQ(eval_value("default(format)"), "g.10");
  EXPECT_EQ(eval_value("Pi"), "3.141592654");
  EXPECT_EQ(eval_value("default(realbitprecision)"), working_precision);

  // The restart has put the precision back, so it is raised again before the same check is made on
  // a separate stop and start.
  eval("default(realprecision, 100); default(format, \"g.10\")");
  call("stop_Pari");
  call("start_Pari");
  EXPECT_EQ(eval_value("default(format)"), "g.10");
  EXPECT_EQ(eval_value("default(realbitprecision)"), working_precision);
}

}  // namespace
