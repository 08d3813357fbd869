// buffersize_Pari: the bound on string lengths in either direction.
#include <cstdint>
#include <string>

#include "host_fixture.h"

namespace {

// Compared whole with the text after "error: ", so a change of wording in the library's refusal
// fails the BoundRefusal tests.
const char EXPECT_BOUND[] =
    "expecting 1 argument: a positive integer (= max for the string length between Pari and "
    "Maple)";

struct BoundCase {
  int64_t requested;
  int64_t bound;
};

// GoogleTest finds this overload by argument type and names a failing row by the value requested.
void PrintTo(const BoundCase &c, std::ostream *out) { *out << c.requested; }

class Bound : public HostedLibrary, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(Bound, TakesTheMagnitudeAndNeverGoesBelowTenThousand)
{
  // A raise leaves no result, so the ASSERT below must come before the result's kind is read.
  Outcome outcome = set_bound(GetParam().requested);
  ASSERT_FALSE(outcome.raised);
  EXPECT_EQ(host_kind(outcome.result), HOST_INTEGER);
  EXPECT_EQ(outcome.value, std::to_string(GetParam().bound));
  EXPECT_TRUE(outcome.transcript.empty());
}

// The rows sit on both sides of each edge: 9999 is lifted to 10000, while -10001 becomes 10001.
// -2147483648 has no positive counterpart in 32 bits and gives the minimum, 10000.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, Bound,
    ::testing::Values(BoundCase{100000, 100000}, BoundCase{10001, 10001},
                      BoundCase{10000, 10000}, BoundCase{9999, 10000}, BoundCase{0, 10000},
                      BoundCase{-1, 10000}, BoundCase{-9999, 10000}, BoundCase{-10000, 10000},
                      BoundCase{-10001, 10001}, BoundCase{-100000, 100000},
                      BoundCase{2147483647, 2147483647}, BoundCase{-2147483647, 2147483647},
                      BoundCase{-2147483648LL, 10000}));

class BoundInForce : public HostedLibrary {};

// The bound is what the next evaluation measures against, in both
// directions: text of bound - 1 characters passes, bound does not.
TEST_F(BoundInForce, GovernsTheNextEvaluation)
{
  ASSERT_EQ(set_bound(-12345).value, "12345");
  // 1 + 12343 makes 12344 characters, one below the bound; the 12345 blanks on the next line meet
  // it and are refused.
  EXPECT_EQ(eval_value("1" + std::string(12343, ' ')), "1");
  EXPECT_TRUE(eval(std::string(12345, ' ')).raised);
  // This rendering is only five characters long; it confirms that the string built on the next
  // line really has 12344.
  EXPECT_EQ(eval_value("#strjoin(vector(12344, i, \"a\"))"), "12344");
  EXPECT_EQ(eval_value("strjoin(vector(12344, i, \"a\"))"), std::string(12344, 'a'));
  EXPECT_EQ(eval_value("strjoin(vector(12345, i, \"a\"))"),
            "error: korvath.dll: not enough space in PARI DLL for output string");
}

TEST_F(BoundInForce, LeavesTheInstanceAlone)
{
  ASSERT_EQ(set_bound(20000).value, "20000");
  EXPECT_FALSE(instance_was_open());
  ASSERT_EQ(eval_value("y = 3"), "3");
  // y must still hold 3 after this call. Had the instance been closed and reopened, y would render
  // as its own name.
  ASSERT_EQ(set_bound(30000).value, "30000");
  EXPECT_EQ(eval_value("y"), "3");
}

TEST_F(BoundInForce, LatestSuccessfulCallWins)
{
  ASSERT_EQ(set_bound(50000).value, "50000");
  ASSERT_EQ(set_bound(20000).value, "20000");
  // The earlier bound of 50000 would let this text pass, so the raise shows that the smaller one
  // replaced it.
  EXPECT_TRUE(eval(std::string(20000, ' ')).raised);
  EXPECT_EQ(eval_value(std::string(19999, ' ')), "0");
}

class BoundRefusal : public EveryRaiseMode {
 protected:
  // A refusal leaves the bound that was in force: 20000 here.
  void expect_refused(std::vector<MapleObject> members)
  {
    // 20000 is neither the bound at load, nor the minimum, nor an argument used below, so a
    // refusal that reset or stored something would show. A failed ASSERT leaves only this helper,
    // and the calling test goes on.
    ASSERT_EQ(set_bound(20000).value, "20000");
    Outcome outcome = call("buffersize_Pari", members);
    EXPECT_EQ(outcome.result, nullptr);
    EXPECT_EQ(outcome.transcript, std::vector<std::string>{std::string("error: ") + EXPECT_BOUND});
    EXPECT_EQ(eval_value(std::string(19999, ' ')), "0");
    EXPECT_TRUE(eval(std::string(20000, ' ')).raised);
  }
};

TEST_P(BoundRefusal, WrongCount)
{
  expect_refused({});
  // Either number alone would be accepted, so only the count can cause this refusal.
  expect_refused({host_integer(50000), host_integer(50000)});
}

TEST_P(BoundRefusal, NotAnIntegerWithin32Bits)
{
  expect_refused({host_cstring("50000")});
  expect_refused({host_float(50000.0)});
  expect_refused({host_list()});
  // One past each end of the 32-bit range. Cut to 32 bits, 2147483648 would become -2147483648,
  // and 4294967296 below would become 0; both would then be accepted as 10000.
  expect_refused({host_integer(2147483648LL)});
  expect_refused({host_integer(-2147483649LL)});
  expect_refused({host_integer_text("4294967296")});
  expect_refused({host_integer_text("123456789012345678901234567890")});
}

INSTANTIATE_TEST_SUITE_P(Raise, BoundRefusal, ::testing::Bool(), raise_mode_name);

}  // namespace
