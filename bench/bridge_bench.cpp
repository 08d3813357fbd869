// korvath_bench: what one eval_Pari call costs next to what PARI itself
// spends on the same GP text, and what a long session keeps resident.
//
// Each case has three sides: the bridge, called through the stand-in host
// as Maple calls it; PARI alone, evaluating and rendering the text as the
// bridge renders it; and PARI alone with the raw print that eval_Pari also
// has PARI make, which tells PARI's share of the bridge's time from the
// bridge's own.
//
// The raw print goes to standard output, which the run points at
// /dev/null: the figures are the cost of making the print, not of a
// terminal showing it.  The report goes to the original output.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "bench.h"
#include "bridge.h"

namespace {

const size_t LONG_INPUT_LENGTH = 90000;

// Blanks up to the given length: GP skips them, so they lengthen the input
// and leave its value alone.
std::string padded(std::string gp_text, size_t length)
{
  gp_text.resize(length, ' ');
  return gp_text;
}

// A sum of many terms in one literal vector: a long sum written out with
// "+" nests too deeply for PARI's parser.
std::string long_vector_sum()
{
  const std::string head = "vecsum([1", tail = "])";
  std::string sum = head;
  while (sum.size() + 2 + tail.size() <= LONG_INPUT_LENGTH) sum += ",1";
  return padded(sum + tail, LONG_INPUT_LENGTH);
}

const char ONE_PLUS_ONE[] = "1+1";

struct Case {
  const char *name;
  std::string gp_text;
  double at_most;  // bridge to direct; 0 is no target
};

// Each text evaluates in the open instance without an error.
const Case CASES[] = {
    {"one_plus_one", ONE_PLUS_ONE, 1.10},
    {"factor", "factor(2^64+1)", 0},
    {"result_6021_chars", "2^20000", 1.02},
    {"result_99000_chars", "strjoin(vector(9900, i, \"abcdefghij\"))", 1.02},
    {"input_90000_blanks", padded("1", LONG_INPUT_LENGTH), 1.02},
    {"input_90000_vector", long_vector_sum(), 1.02},
};

const char FAILING_NAME[] = "failing_1_over_0";
const char FAILING_TEXT[] = "1/0";

const char BOUND_NAME[] = "one_plus_one_bounds";
const int32_t STRING_BOUND_LARGEST = INT32_MAX;
const double LARGEST_BOUND_AT_MOST = 1.05;

// A session's mix: assignments, tests, strings, reals, vectors.  None
// raises, so the instance stays open throughout.
const std::vector<std::string> SESSION_TEXTS = {
    "x = 2^61 - 1",         "isprime(x)",
    "1+1",                  "Str(x)",
    "[1.5, 2/3, y^2 + 1]",  "v = vector(100, i, i^2); #v",
    "Mod(3, x)^(x - 1)",    "factor(1001)",
    "\"text\"",             "w = concat(v, [x]); w[101]",
};
const long SESSION_EARLY = 1000;
const long SESSION_LATE = 1000000;
const char SESSION_NAME[] = "session_memory";
const double SESSION_GROWTH_AT_MOST_KIB = 1024;

// The sides.
const char BRIDGE[] = "bridge";
const char DIRECT[] = "direct";
const char DIRECT_PRINTING[] = "direct_print";
const char LARGEST_BOUND[] = "bound_max";
const char BOUND_AT_LOAD[] = "bound_100000";

std::string session_counter(long evaluations)
{
  return "rss_kib_after_" + std::to_string(evaluations);
}

long resident_kib()
{
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// ---- the benchmarks ----

// The bridge's value of gp_text is PARI's own rendering of it.
bool renders_as_pari_does(MapleObject result, const std::string &gp_text)
{
  std::string pari_rendering;
  size_t length = 0;
  const char *chars = host_string_chars(result, &length);
  return chars && direct_rendering(gp_text.c_str(), &pari_rendering) &&
         pari_rendering == std::string(chars, length);
}

void evaluation_case(benchmark::State &state, const Case &c)
{
  bridge_open();
  BridgeCalls calls({c.gp_text});
  if (!renders_as_pari_does(calls.call(), c.gp_text)) {
    state.SkipWithError("eval_Pari and PARI disagree");
    return;
  }
  const char *gp_text = c.gp_text.c_str();
  measure_in_alternation(
      state, {{BRIDGE, [&calls] { benchmark::DoNotOptimize(calls.call()); }, nullptr},
              {DIRECT, [gp_text] { direct_evaluation(gp_text); }, nullptr},
              {DIRECT_PRINTING, [gp_text] { direct_evaluation_printing(gp_text); }, nullptr}});
  if (calls.errors_raised()) state.SkipWithError("eval_Pari raised an error");
  host_reset();
}

// Each call of the bridge opens the instance and closes it again, so
// PARI is closed whenever the direct side's turn comes.
void failing_case(benchmark::State &state)
{
  bridge_close();
  BridgeCalls calls({FAILING_TEXT});
  bool gave_a_value = false;
  measure_in_alternation(
      state, {{BRIDGE, [&] { gave_a_value |= calls.call() != nullptr; }, nullptr},
              {DIRECT, [] { direct_failing_cycle(FAILING_TEXT); }, nullptr}});
  if (gave_a_value) state.SkipWithError("1/0 did not raise every time");
  bridge_open();
  host_reset();
}

void bound_case(benchmark::State &state)
{
  bridge_open();
  BridgeCalls calls({ONE_PLUS_ONE});
  auto call = [&calls] { benchmark::DoNotOptimize(calls.call()); };
  measure_in_alternation(
      state, {{LARGEST_BOUND, call, [] { bridge_set_bound(STRING_BOUND_LARGEST); }},
              {BOUND_AT_LOAD, call, [] { bridge_set_bound(STRING_BOUND_AT_LOAD); }}});
  bridge_set_bound(STRING_BOUND_AT_LOAD);
  if (calls.errors_raised()) state.SkipWithError("eval_Pari raised an error");
  host_reset();
}

void session_memory(benchmark::State &state)
{
  for (auto _ : state) {
    bridge_close();
    bridge_open();
    BridgeCalls calls(SESSION_TEXTS);
    for (long evaluation = 1; evaluation <= SESSION_LATE; evaluation++) {
      calls.call();
      if (evaluation == SESSION_EARLY || evaluation == SESSION_LATE)
        state.counters[session_counter(evaluation)] = (double)resident_kib();
    }
    if (calls.errors_raised()) state.SkipWithError("the session raised an error");
  }
  host_reset();
}

// ---- registration ----

const RatioSection TO_DIRECT = {"bridge to direct", "bridge us", "direct us"};
const RatioSection TO_DIRECT_PRINTING = {"bridge to direct with raw print", "bridge us",
                                         "direct+print us"};
const RatioSection FAILING = {"bridge to direct, failing", "bridge us", "direct us"};
const RatioSection BOUNDS = {"bound 2147483647 to bound 100000", "largest us", "at load us"};

void register_all(std::vector<RatioCheck> *ratios, std::vector<GrowthCheck> *growths)
{
  for (const Case &c : CASES) {
    benchmark::RegisterBenchmark(c.name, evaluation_case, c);
    ratios->push_back({&TO_DIRECT, c.name, c.name, BRIDGE, DIRECT, c.at_most});
  }
  for (const Case &c : CASES)
    ratios->push_back({&TO_DIRECT_PRINTING, c.name, c.name, BRIDGE, DIRECT_PRINTING, 0});

  benchmark::RegisterBenchmark(FAILING_NAME, failing_case);
  ratios->push_back({&FAILING, FAILING_NAME, FAILING_NAME, BRIDGE, DIRECT, 0});

  benchmark::RegisterBenchmark(BOUND_NAME, bound_case);
  ratios->push_back({&BOUNDS, ONE_PLUS_ONE, BOUND_NAME, LARGEST_BOUND, BOUND_AT_LOAD,
                     LARGEST_BOUND_AT_MOST});

  benchmark::RegisterBenchmark(SESSION_NAME, session_memory)->Iterations(1);
  growths->push_back({SESSION_NAME, SESSION_NAME, session_counter(SESSION_EARLY),
                      session_counter(SESSION_LATE), SESSION_GROWTH_AT_MOST_KIB});
}

// The stand-in host frees its values' storage at each reset, and glibc
// gives a free top of its heap back to the system, for the next values to
// fault in afresh; Maple keeps its heap across collections.  So the run
// keeps freed memory in the process: no trimming, and blocks of up to
// MALLOC_FROM_HEAP_BELOW from the heap, where glibc's own threshold would
// have risen to after the first such block had a set trim threshold not
// fixed it.
const int MALLOC_TRIM_ABOVE = 1 << 30;
const int MALLOC_FROM_HEAP_BELOW = 32 << 20;

void keep_freed_memory()
{
  mallopt(M_TRIM_THRESHOLD, MALLOC_TRIM_ABOVE);
  mallopt(M_MMAP_THRESHOLD, MALLOC_FROM_HEAP_BELOW);
}

// Standard output to /dev/null; returns a descriptor of where it went.
int divert_standard_output()
{
  fflush(stdout);
  int report = dup(1);
  int null_device = open("/dev/null", O_WRONLY);
  dup2(null_device, 1);
  close(null_device);
  return report;
}

}  // namespace

int main(int argc, char **argv)
{
  keep_freed_memory();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!bridge_load()) {
    fprintf(stderr, "cannot load %s: %s\n", KORVATH_LIBRARY,
            host_fault_count() ? host_fault(0) : "");
    return 1;
  }
  std::vector<RatioCheck> ratios;
  std::vector<GrowthCheck> growths;
  register_all(&ratios, &growths);

  __gnu_cxx::stdio_filebuf<char> report_buffer(divert_standard_output(), std::ios::out);
  std::ostream report(&report_buffer);
  SummaryReporter reporter(ratios, growths);
  reporter.SetOutputStream(&report);
  reporter.SetErrorStream(&report);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
