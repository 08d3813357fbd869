// The figures the benchmark exists for, printed after Google Benchmark's
// own table: the ratios of the sides of each comparison, and the growth
// of resident memory, each against its target.
#include <cstdio>
#include <ostream>
#include <utility>

#include "bench.h"

namespace {

// target_format prints at_most: "%.2f", "%.0f KiB".
std::string verdict(double value, double at_most, const char *target_format)
{
  // A value equal to its target holds: 1.10 passes a target of 1.10, while 1.104 misses it
  // although both print as 1.10 with two decimals.
  if (at_most == 0) return "";
  char target[32];
  snprintf(target, sizeof target, target_format, at_most);
  return std::string("target <= ") + target + (value <= at_most ? ": holds" : ": MISSED");
}

}  // namespace

SummaryReporter::SummaryReporter(std::vector<RatioCheck> ratios, std::vector<GrowthCheck> growths)
    : ConsoleReporter(OO_Tabular), ratios_(std::move(ratios)), growths_(std::move(growths))
{
}

// Keeps the counters under the name the benchmark was registered with, which the checks look up in
// Finalize(). Aggregate rows and failed runs are left out, and a repeated run replaces the one
// before it.
void SummaryReporter::ReportRuns(const std::vector<Run> &runs)
{
  ConsoleReporter::ReportRuns(runs);
  for (const Run &run : runs)
    if (run.run_type == Run::RT_Iteration && !run.error_occurred)
      counters_[run.run_name.function_name] = run.counters;
}

double SummaryReporter::counter(const std::string &benchmark, const std::string &name)
{
  // Looks up with find() because operator[] would add an empty entry, and Finalize() takes an
  // entry to mean that the benchmark ran.
  auto found = counters_.find(benchmark);
  if (found == counters_.end()) return 0;
  auto value = found->second.find(name);
  return value == found->second.end() ? 0 : value->second.value;
}

void SummaryReporter::Finalize()
{
  std::ostream &out = GetOutputStream();
  char line[256];
  const RatioSection *section = nullptr;
  out << "\nRatios: medians over the turns of the two sides; times: medians per call.\n";
  for (const RatioCheck &check : ratios_) {
    double ratio = counter(check.benchmark, ratio_counter(check.numerator, check.denominator));
    if (ratio == 0) continue;  // filtered out, or failed
    // Sections are compared by address, and a heading waits for the first check that has a figure,
    // so a section filtered out entirely prints none. Checks of one section must stand together in
    // ratios_, or its heading is printed again.
    if (check.section != section) {
      section = check.section;
      snprintf(line, sizeof line, "\n%-34s %7s %14s %14s\n", section->title, "ratio",
               section->numerator_heading, section->denominator_heading);
      out << line;
    }
    snprintf(line, sizeof line, "  %-32s %7.3f %14.3f %14.3f   %s\n", check.label.c_str(), ratio,
             counter(check.benchmark, time_counter(check.numerator)),
             counter(check.benchmark, time_counter(check.denominator)),
             verdict(ratio, check.at_most, "%.2f").c_str());
    out << line;
  }
  for (const GrowthCheck &check : growths_) {
    if (counters_.find(check.benchmark) == counters_.end()) continue;
    double from = counter(check.benchmark, check.from_counter);
    // From 20000 to 20512 KiB the growth is 512 KiB, which holds against 1024. Memory that shrank
    // gives a negative growth, which holds as well.
    double to = counter(check.benchmark, check.to_counter);
    snprintf(line, sizeof line,
             "\n%s\n  %-32s %9.0f KiB\n  %-32s %9.0f KiB\n  %-32s %9.0f KiB   %s\n",
             check.label.c_str(), check.from_counter.c_str(), from, check.to_counter.c_str(), to,
             "growth", to - from, verdict(to - from, check.at_most, "%.0f KiB").c_str());
    out << line;
  }
  out.flush();
  ConsoleReporter::Finalize();
}
