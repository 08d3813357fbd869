// Sides of a comparison, measured in turns of blocks of calls.
#include <algorithm>
#include <chrono>

#include "bench.h"

namespace {

// Long enough that reading the clock is lost in it, short enough that the
// machine's speed holds over one turn of every side.
const double BLOCK_SECONDS = 0.0005;

using Clock = std::chrono::steady_clock;

// Uses steady_clock, which never steps backwards, so a change of the system time cannot make a
// span negative.
double seconds_since(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds per call, over one block.
double block_seconds(const Side &side, long calls)
{
  // Runs before the clock starts, so the preparation is not charged to the side.
  if (side.before_block) side.before_block();
  Clock::time_point start = Clock::now();
  for (long i = 0; i < calls; i++) side.call();
  return seconds_since(start) / (double)calls;
}

// Reads the clock after each call, so the count is at least 1 and a later division by it is sound.
// With calls of about 2 us the loop ends near 250; a call longer than the block gives 1.
long calls_filling_a_block(const Side &side)
{
  if (side.before_block) side.before_block();
  long calls = 0;
  Clock::time_point start = Clock::now();
  do {
    side.call();
    calls++;
  } while (seconds_since(start) < BLOCK_SECONDS);
  return calls;
}

// Takes its own copy because sorting would break the turn order that pairs the sides' blocks. {4,
// 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values)
{
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

const double MICROSECONDS_PER_SECOND = 1e6;

}  // namespace

std::string time_counter(const std::string &side) { return side + "_us"; }

std::string ratio_counter(const std::string &numerator, const std::string &denominator)
{
  return numerator + "/" + denominator;
}

void measure_in_alternation(benchmark::State &state, const std::vector<Side> &sides)
{
  // Needs at least one side. The first one sets the number of calls for all of them.
  long calls = calls_filling_a_block(sides[0]);
  std::vector<std::vector<double>> seconds(sides.size());
  size_t first = 0;
  for (auto _ : state) {
    for (size_t turn = 0; turn < sides.size(); turn++) {
      // With three sides and first = 1 the order is 1, 2, 0.
      size_t side = (first + turn) % sides.size();
      seconds[side].push_back(block_seconds(sides[side], calls));
    }
    first = (first + 1) % sides.size();
  }
  for (size_t side = 0; side < sides.size(); side++) {
    state.counters[time_counter(sides[side].name)] =
        median(seconds[side]) * MICROSECONDS_PER_SECOND;
    // Pairs blocks of the same iteration before taking the median. Times 2, 4, 9 against 1, 4, 3
    // give ratios 2, 1, 3 and so 2, where the medians alone would give 4/3.
    if (side == 0) continue;
    std::vector<double> ratios;
    for (size_t turn = 0; turn < seconds[side].size(); turn++)
      ratios.push_back(seconds[0][turn] / seconds[side][turn]);
    state.counters[ratio_counter(sides[0].name, sides[side].name)] = median(ratios);
  }
  state.counters["calls_per_block"] = (double)calls;
}
