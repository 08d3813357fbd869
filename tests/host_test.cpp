// The stand-in host itself: the model that every other suite relies on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "maple_host.h"

namespace {

class StandInHost : public ::testing::Test {
 protected:
  void SetUp() override { host_reset(); }
  void TearDown() override
  {
    // The raise mode is host state shared by the whole process; a test that switched to jumping
    // must not pass that on to the next.
    host_set_raise_returns(1);
    host_reset();
  }
  MapleKernel kernel = host_kernel();
};

TEST_F(StandInHost, FlagsPerCentSignsAndTrailingLineEnds)
{
  MaplePrintf(kernel, "fine text");
  MapleRaiseError(kernel, "fine\n  error");
  EXPECT_EQ(host_fault_count(), 0u);
  // These four texts are the four faults: two with a per cent sign, two with a line end at the
  // end. The line break inside "fine\n  error" above is allowed. A flagged text is still recorded,
  // which is why three prints are counted and the last is at index 2.
  MaplePrintf(kernel, "100% done");
  MaplePrintf(kernel, "ends in a line end\n");
  MapleRaiseError(kernel, "a %s directive");
  MapleRaiseError(kernel, "error\r\n");
  EXPECT_EQ(host_fault_count(), 4u);
  EXPECT_EQ(host_print_count(), 3u);
  EXPECT_EQ(std::string(host_print(2)), "ends in a line end\n");
}

TEST_F(StandInHost, FlagsAForeignKernel)
{
  // The address of the test's own member is a valid pointer but not the handle the host gave out.
  MaplePrintf(reinterpret_cast<MapleKernel>(&kernel), "text");
  EXPECT_EQ(host_fault_count(), 1u);
}

TEST_F(StandInHost, LengthCountsEveryCharacterAndNothingElseEvaluates)
{
  MapleObject length = EvalMapleStatement(kernel, "length:");
  // The length is given as 3 because the text holds a zero byte; counting up to that byte would
  // give 1.
  MapleObject text = host_string("a\0b", 3);
  EXPECT_EQ(MapleToInteger32(kernel, EvalMapleProc(kernel, length, 1, text)), 3);
  EXPECT_EQ(host_fault_count(), 0u);

  EXPECT_EQ(EvalMapleStatement(kernel, "nops:"), nullptr);
  EXPECT_EQ(host_fault_count(), 1u);
  EXPECT_EQ(host_error_count(), 1u);
}

TEST_F(StandInHost, SequenceMembersStartAtElementOne)
{
  MapleObject members[] = {host_cstring("a"), host_integer(2), host_float(3.0)};
  MapleObject sequence = host_sequence(3, members);
  EXPECT_EQ(MapleNumArgs(kernel, sequence), 3);
  // Arguments are read from element 1, so the first member "a" is at sequence[1], not sequence[0].
  for (int i = 1; i <= 3; i++) EXPECT_EQ(static_cast<MapleObject *>(sequence)[i], members[i - 1]);
  EXPECT_EQ(MapleNumArgs(kernel, host_sequence(0, nullptr)), 0);
}

TEST_F(StandInHost, Integer32IsExactlyTheSigned32BitRange)
{
  EXPECT_TRUE(IsMapleInteger32(kernel, host_integer(INT32_MIN)));
  EXPECT_TRUE(IsMapleInteger32(kernel, host_integer(INT32_MAX)));
  EXPECT_TRUE(IsMapleInteger32(kernel, host_integer_text("-2147483648")));
  // The LL suffix makes the sum 64 bits wide; in plain int, going one past either limit would
  // overflow before the host saw the number.
  EXPECT_FALSE(IsMapleInteger32(kernel, host_integer(INT32_MIN - 1LL)));
  EXPECT_FALSE(IsMapleInteger32(kernel, host_integer(INT32_MAX + 1LL)));
  // This number does not fit in 64 bits either, so it can only be passed as text.
  EXPECT_FALSE(IsMapleInteger32(kernel, host_integer_text("99999999999999999999999")));
  EXPECT_FALSE(IsMapleInteger32(kernel, host_float(1.0)));
  EXPECT_FALSE(IsMapleInteger32(kernel, host_cstring("1")));
  EXPECT_EQ(std::string(host_integer_decimal(ToMapleInteger64(kernel, -5))), "-5");
}

// A jump skips the rest of the entry, so the entry reports through this global whether it got past
// the raise. The test clears it before each call.
bool went_on_after_raise;

MapleObject KORVATH_STDCALL raising_entry(MapleKernel kernel, MapleObject)
{
  MapleRaiseError(kernel, "raised");
  went_on_after_raise = true;
  return ToMapleInteger(kernel, 1);
}

TEST_F(StandInHost, RaiseEitherReturnsOrJumpsBackToTheCall)
{
  went_on_after_raise = false;
  // When the raise returns, the entry's own integer 1 comes back although an error was recorded.
  // After a jump there is no result and the call gives null. Each mode adds one error, hence 2 at
  // the end.
  EXPECT_NE(host_call_entry(raising_entry, host_sequence(0, nullptr)), nullptr);
  EXPECT_TRUE(went_on_after_raise);

  host_set_raise_returns(0);
  went_on_after_raise = false;
  EXPECT_EQ(host_call_entry(raising_entry, host_sequence(0, nullptr)), nullptr);
  EXPECT_FALSE(went_on_after_raise);
  EXPECT_EQ(host_error_count(), 2u);
}

}  // namespace
