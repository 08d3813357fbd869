// What the parts of the benchmark share.
//
// Both sides run in one process and on one PARI: korvath.so and this
// executable link the same libpari.so.  The direct side therefore never
// opens PARI itself while the bridge's instance is open; it borrows that
// instance, and only the failing case, where each call of the bridge
// closes the instance again, opens and closes PARI on its own.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "maple_host.h"

// ---- the bridge, driven through the stand-in host (bridge_side.cpp) ----

// Loads korvath.so; false when it cannot be loaded.
bool bridge_load();
void bridge_open();   // start_Pari
void bridge_close();  // stop_Pari
void bridge_set_bound(int32_t bound);

// Maple's collector frees the values no Maple name holds any more; the
// stand-in host keeps every value until host_reset().  A long run of calls
// resets it this often, so that what the calls leave is freed as Maple
// would free it, and makes its arguments again afterwards.
const int CALLS_PER_HOST_RESET = 100;

// eval_Pari on a few GP texts, again and again.
class BridgeCalls {
 public:
  explicit BridgeCalls(std::vector<std::string> gp_texts);  // used in turn
  MapleObject call();
  size_t errors_raised() const;  // by every call so far

 private:
  void make_arguments();
  size_t errors_before_reset_ = 0;
  std::vector<std::string> gp_texts_;
  std::vector<MapleObject> arguments_;
  size_t next_ = 0;
  int calls_since_reset_ = 0;
};

// ---- PARI without the bridge (direct_side.cpp) ----

// The rendering of gp_text, evaluated once under a trap; false when PARI
// raised an error.  In the open instance.
bool direct_rendering(const char *gp_text, std::string *rendered);
// Evaluates, renders as the bridge renders, frees the rendering and
// restores PARI's stack; in the open instance.
void direct_evaluation(const char *gp_text);
// The same, with the raw print that eval_Pari has PARI make of the value.
void direct_evaluation_printing(const char *gp_text);
// Opens PARI with the bridge's stack and primes, evaluates a text that
// raises under a trap, and closes PARI; with no instance open.
void direct_failing_cycle(const char *gp_text);

// ---- sides measured in alternation (alternation.cpp) ----

// One way of making a call: through the bridge, or with PARI alone.
struct Side {
  std::string name;
  std::function<void()> call;
  std::function<void()> before_block;  // or empty
};

// Each iteration of the benchmark gives every side one turn: a block of
// calls of about the same length for all, in an order that rotates.  A
// shared machine's speed drifts over seconds, with its neighbours' load
// and its clock; blocks next to each other share the speed of the moment,
// so their ratio is free of the drift.  The figures are medians over the
// iterations, which leave out the blocks that an interrupt or another
// process hit.
void measure_in_alternation(benchmark::State &state, const std::vector<Side> &sides);

// The counters it leaves: the median time per call of each side, and of
// the first side to each other one.
std::string time_counter(const std::string &side);
std::string ratio_counter(const std::string &numerator, const std::string &denominator);

// ---- the summary after the run (summary.cpp) ----

// A part of the summary, and the headings of the times it compares.
struct RatioSection {
  const char *title;
  const char *numerator_heading;
  const char *denominator_heading;
};

// One figure of the summary: the ratio of two sides of a benchmark.
// at_most 0 is no target.
struct RatioCheck {
  const RatioSection *section;
  std::string label;
  std::string benchmark;
  std::string numerator;
  std::string denominator;
  double at_most;
};

// The difference of two counters of one benchmark.
struct GrowthCheck {
  std::string label;
  std::string benchmark;
  std::string from_counter;
  std::string to_counter;
  double at_most;
};

// The console report, followed by every check and whether it holds.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter(std::vector<RatioCheck> ratios, std::vector<GrowthCheck> growths);  // no colours
  void ReportRuns(const std::vector<Run> &runs) override;
  void Finalize() override;

 private:
  double counter(const std::string &benchmark, const std::string &name);  // 0 when missing
  std::vector<RatioCheck> ratios_;
  std::vector<GrowthCheck> growths_;
  std::map<std::string, benchmark::UserCounters> counters_;
};
