// eval_Pari: GP text in, PARI's rendering or a Maple error out, and the
// instance opened and closed around it.
#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace {

const char EXPECT_STRING[] = "expecting 1 argument: a string";
const char INPUT_TOO_LONG[] = "korvath.dll: not enough space in PARI DLL for input string";
const char OUTPUT_TOO_LONG[] = "korvath.dll: not enough space in PARI DLL for output string";
const char EMPTY_OUTCOME[] = "korvath.dll: some shit happend";
const char NO_MEMORY_FOR_INPUT[] = "korvath.dll: not enough memory for the input string";

std::string pari_error(const char *generic) { return std::string(ERROR_HEADER) + generic; }

enum Afterwards { STAYS_OPEN, CLOSES };

struct EvalCase {
  const char *name;
  std::string gp_text;
  bool raises;
  std::string text;  // the value, or the error text
  Afterwards instance;
};

void PrintTo(const EvalCase &c, std::ostream *out) { *out << c.name; }

class Evaluation : public EveryRaiseMode {};

class EvalTable : public HostedLibrary,
                  public ::testing::WithParamInterface<std::tuple<EvalCase, bool>> {
 protected:
  bool raise_returns() const override { return std::get<1>(GetParam()); }
};

// Each text is evaluated after "kept = 41" in the same instance, so that
// the instance afterwards shows whether the GP variable survived.
TEST_P(EvalTable, GivesItsValueOrError)
{
  const EvalCase &c = std::get<0>(GetParam());
  ASSERT_EQ(eval_value("kept = 41"), "41");
  Outcome outcome = eval(c.gp_text);
  if (c.raises) {
    EXPECT_EQ(outcome.result, nullptr);
    std::vector<std::string> expected;
    if (c.instance == CLOSES) expected.push_back(std::string("print: ") + CLOSED_AFTER_FAILURE);
    expected.push_back("error: " + c.text);
    EXPECT_EQ(outcome.transcript, expected);
  } else {
    EXPECT_EQ(host_kind(outcome.result), HOST_STRING);
    EXPECT_EQ(outcome.value, c.text);
    EXPECT_TRUE(outcome.transcript.empty());
  }
  EXPECT_EQ(eval_value("kept"), c.instance == CLOSES ? "kept" : "41");
}

const EvalCase EVAL_CASES[] = {
    {"Integer", "1+1", false, "2", STAYS_OPEN},
    {"BigInteger", "2^100", false, "1267650600228229401496703205376", STAYS_OPEN},
    {"AssignmentWithSemicolon", "a=5;", false, "5", STAYS_OPEN},
    {"Blanks", "   ", false, "0", STAYS_OPEN},
    {"LoneComment", "/* nothing */", false, "0", STAYS_OPEN},
    {"LineFeedJoinsDigits", "1\n2", false, "12", STAYS_OPEN},
    {"String", "\"abc\"", false, "abc", STAYS_OPEN},
    {"Matrix", "[1,2;3,4]", false, "\n[1 2]\n\n[3 4]\n", STAYS_OPEN},
    {"PiAt28Digits", "Pi", false, "3.141592653589793238462643383", STAYS_OPEN},
    {"Factorisation", "factor(2^64+1)", false, "\n[        274177 1]\n\n[67280421310721 1]\n",
     STAYS_OPEN},
    {"EmptyText", "", true, EMPTY_OUTCOME, CLOSES},
    {"EmptyString", "\"\"", true, EMPTY_OUTCOME, CLOSES},
    {"DivisionByZero", "1/0", true, pari_error("division by zero"), CLOSES},
    {"RealDivisionByZero", "1.0/0", true, pari_error("division by zero"), CLOSES},
    {"ModularDivisionByZero", "Mod(1,5)/0", true, pari_error("division by zero"), CLOSES},
    {"ImpossibleInverse", "Mod(2,4)^-1", true, pari_error("impossible inverse"), CLOSES},
    {"UserError", "error(\"x\")", true, pari_error(""), CLOSES},
    {"SyntaxError", "1+", true, pari_error("syntax error"), CLOSES},
    // PARI 2.15 would write past the number these make (trapped_eval.cpp).
    {"HexadecimalWithoutDigits", "a; 0X", true, pari_error("syntax error"), CLOSES},
    {"BinaryWithoutDigits", "a;[0b]", true, pari_error("syntax error"), CLOSES},
    {"HexadecimalAndBinary", "a; 0x1F + 0b11", false, "34", STAYS_OPEN},
    {"RadixPrefixInAString", "a; \"0x\"", false, "0x", STAYS_OPEN},
    {"TooManyArguments", "sin(1,2,3)", true, pari_error("syntax error"), CLOSES},
    {"WrongType", "sin(\"a\")", true, pari_error("incorrect type"), CLOSES},
    {"InconsistentOperation", "[1,2]+[1,2,3]", true, pari_error("inconsistent operation"),
     CLOSES},
    {"StackOverflow", "vector(10^8)", true, pari_error("the PARI stack overflows !"), CLOSES},
};

INSTANTIATE_TEST_SUITE_P(
    Texts, EvalTable, ::testing::Combine(::testing::ValuesIn(EVAL_CASES), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<EvalCase, bool>> &info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "_RaiseReturns" : "_RaiseJumps");
    });

TEST_P(Evaluation, RefusesAnythingButOneString)
{
  const std::vector<std::vector<MapleObject>> refused = {
      {}, {host_cstring("1"), host_cstring("2")}, {host_integer(1)}, {host_float(1.0)},
      {host_list()}};
  for (const auto &members : refused) {
    Outcome outcome = call("eval_Pari", members);
    EXPECT_EQ(outcome.result, nullptr);
    EXPECT_EQ(outcome.transcript, std::vector<std::string>{std::string("error: ") + EXPECT_STRING});
  }
  EXPECT_FALSE(instance_was_open());
}

TEST_P(Evaluation, InputBoundIsTestedBeforeAnythingRuns)
{
  std::string assigns = "z=1;";
  EXPECT_EQ(eval_value(assigns + std::string(99999 - assigns.size(), ' ')), "1");
  ASSERT_TRUE(instance_was_open());

  Outcome refused = eval("z=2;" + std::string(100000 - 4, ' '));
  EXPECT_EQ(refused.transcript, std::vector<std::string>{std::string("error: ") + INPUT_TOO_LONG});
  EXPECT_FALSE(instance_was_open());
  EXPECT_EQ(eval_value("z"), "z");
}

// A rendering too long to pass back is refused after the evaluation has
// run: what the text did stays, and so does the instance.
TEST_P(Evaluation, OutputBoundKeepsWhatTheTextDid)
{
  ASSERT_EQ(set_bound(10000).value, "10000");
  EXPECT_EQ(eval_value("strjoin(vector(9999, i, \"b\"))"), std::string(9999, 'b'));
  Outcome refused = eval("kept = 9; strjoin(vector(10000, i, \"b\"))");
  EXPECT_EQ(refused.result, nullptr);
  EXPECT_EQ(refused.transcript, std::vector<std::string>{std::string("error: ") + OUTPUT_TOO_LONG});
  EXPECT_EQ(eval_value("kept"), "9");
}

TEST_P(Evaluation, TextEndsAtAnEmbeddedNul)
{
  const char text[] = "1+1\0junk that is never parsed";
  EXPECT_EQ(call("eval_Pari", {host_string(text, sizeof text - 1)}).value, "2");
  const char only_nul[] = "\0 1+1";
  EXPECT_EQ(call("eval_Pari", {host_string(only_nul, sizeof only_nul - 1)}).error(),
            EMPTY_OUTCOME);
}

TEST_P(Evaluation, ReopensSilentlyAfterAnError)
{
  ASSERT_TRUE(eval("1/0").raised);
  Outcome next = eval("3*3");
  EXPECT_EQ(next.value, "9");
  EXPECT_TRUE(next.transcript.empty());
}

INSTANTIATE_TEST_SUITE_P(Raise, Evaluation, ::testing::Bool(), raise_mode_name);

class RawPrint : public HostedLibrary {};

// The raw format shows every digit of the working precision, which PARI
// rounds up to whole words: 128 bits in a 64-bit build, 96 in a 32-bit one.
const char *const RAW_PI = sizeof(void *) == 8 ? "3.14159265358979323846264338327950288420E0"
                                           : "3.1415926535897932384626433833E0";

TEST_F(RawPrint, GoesToStandardOutputInOrder)
{
  StdoutCapture capture;
  eval("1+1");
  eval("\"abc\"");
  eval("[1,2;3,4]");
  eval("Pi");
  set_bound(10000);
  eval("strjoin(vector(10000, i, \"c\"))");
  eval("1/0");
  eval("-2^70");
  eval("Str(\"a\", Strchr(34), \"b\", Strchr(10), \"c\", Strchr(9), Strchr(92))");
  eval("default(output, 0); [1,2;3,4]");
  EXPECT_EQ(capture.text(), "2\"abc\"[1,2;3,4]" + std::string(RAW_PI) + "\"" +
                                std::string(10000, 'c') + "\"" + "-1180591620717411303424" +
                                "\"a\\\"b\\nc\\t\\\\\"" + "[1,2;3,4]");
}

class LongSession : public HostedLibrary {};

// Values that GP code assigns live outside PARI's stack, and everything
// else an evaluation leaves there is given back, so a session can go on
// for as long as Maple runs.
TEST_F(LongSession, MillionEvaluationsKeepTheInstanceAndItsVariables)
{
  maple_entry_point eval_entry = host_entry("eval_Pari");
  ASSERT_EQ(eval_value("x = 0"), "0");
  for (int i = 1; i <= 1000000; i++) {
    if (i % 10000 == 0) host_reset();
    MapleObject text = host_cstring("x=x+1");
    host_call_entry(eval_entry, host_sequence(1, &text));
    ASSERT_EQ(host_error_count(), 0u) << "evaluation " << i;
  }
  EXPECT_EQ(eval_value("x"), "1000000");
}

TEST_F(LongSession, LargeTemporariesDoNotAccumulate)
{
  for (int i = 0; i < 10000; i++) {
    if (i % 1000 == 0) host_reset();
    ASSERT_EQ(eval_value("#vector(1000, i, i)"), "1000") << "evaluation " << i;
  }
}

class StackReplaced : public EveryRaiseMode {};

// GP code may give PARI a new stack.  The evaluation stops there and
// gives the nil value; the process, the instance and its variables stay.
TEST_P(StackReplaced, ByAllocatememOrParisize)
{
  const char *replacing[] = {"allocatemem(32*10^6); 1/0", "default(parisize, 20*10^6); 1/0",
                             "default(parisizemax, 64*10^6); 1/0", "allocatemem()"};
  ASSERT_EQ(eval_value("kept = 5"), "5");
  for (const char *text : replacing) {
    EXPECT_EQ(eval_value(text), "0") << text;
    EXPECT_EQ(eval_value("kept"), "5") << text;
    EXPECT_EQ(eval_value("#vector(10^5, i, i)"), "100000") << text;
  }
  EXPECT_EQ(eval_value("vector(10^8)"), "error: " + pari_error("the PARI stack overflows !"));
}

INSTANTIATE_TEST_SUITE_P(Raise, StackReplaced, ::testing::Bool(), raise_mode_name);

class StackOverflow : public EveryRaiseMode {};

// An overflow that fills the stack to the last word, not one that fails
// at a single large request.
TEST_P(StackOverflow, FillingTheStackClosesTheInstanceAndTheProcessGoesOn)
{
  EXPECT_EQ(eval_value("vector(10^6, i, i)"), "error: " + pari_error("the PARI stack overflows !"));
  EXPECT_EQ(eval_value("1+1"), "2");
}

INSTANTIATE_TEST_SUITE_P(Raise, StackOverflow, ::testing::Bool(), raise_mode_name);

class LargestBound : public HostedLibrary {};

TEST_F(LargestBound, EvaluatesAsAtTheDefault)
{
  ASSERT_EQ(set_bound(2147483647).value, "2147483647");
  EXPECT_EQ(eval_value("1+1"), "2");
  EXPECT_EQ(eval_value("#Str(2^20000)"), "6021");
}

// The address-space limit of a child process is Linux's; windows_test.cpp
// has the Windows counterpart.
#if defined(__linux__)
class AllocationFailure : public HostedLibrary {
 protected:
  static size_t address_space_in_use()
  {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmSize:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
    return 0;
  }

  // Runs in a child process whose address space leaves no room for a
  // copy of a 512 MiB text.
  void fail_to_copy_a_large_text()
  {
    const size_t length = 512u << 20;
    set_bound(2147483647);
    bool ok = eval_value("kept = 8") == "8";
    char *blanks = static_cast<char *>(malloc(length));
    memset(blanks, ' ', length);
    MapleObject text = host_string(blanks, length);
    free(blanks);
    struct rlimit limit = {address_space_in_use() + (256u << 20), RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
    Outcome refused = call("eval_Pari", {text});
    ok = ok && refused.transcript == std::vector<std::string>{std::string("error: ") +
                                                              NO_MEMORY_FOR_INPUT};
    ok = ok && eval_value("kept") == "8";
    _exit(ok ? 0 : 1);
  }
};

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(AllocationFailure, RaisesAClearErrorAndKeepsTheInstance)
{
  if (getenv("KORVATH_UNDER_VALGRIND")) GTEST_SKIP() << "valgrind manages the address space";
  EXPECT_EXIT(fail_to_copy_a_large_text(), ::testing::ExitedWithCode(0), "");
}
#endif
#endif

}  // namespace
