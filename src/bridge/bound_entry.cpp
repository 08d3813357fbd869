/*
 * buffersize_Pari: sets the bound on the length of the strings that pass
 * between Maple and PARI.  It touches nothing else: no PARI call, no
 * print, no change to the instance.
 */
#include "bridge.h"

/* The magnitude, raised to the minimum.  -2147483648 has no positive
   32-bit form and so ends at the minimum too. */
static int32_t bound_for(int32_t requested)
{
  int32_t magnitude = requested;
  if (requested < 0 && requested != INT32_MIN) magnitude = -requested;
  return magnitude < STRING_BOUND_MIN ? STRING_BOUND_MIN : magnitude;
}

extern "C" MapleObject KORVATH_STDCALL buffersize_Pari(MapleKernel kernel, MapleObject arguments)
{
  if (MapleNumArgs(kernel, arguments) != 1 ||
      !IsMapleInteger32(kernel, argument_member(arguments, 1))) {
    MapleRaiseError(kernel, TEXT_EXPECT_BOUND);
    return NULL;
  }
  string_bound = bound_for(MapleToInteger32(kernel, argument_member(arguments, 1)));
  return ToMapleInteger64(kernel, (int64_t)string_bound);
}
