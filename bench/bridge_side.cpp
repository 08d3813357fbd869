// The bridge as Maple drives it: korvath.so loaded by the stand-in host,
// its entry points called through host_call_entry with host values.
#include <utility>

#include "bench.h"

namespace {

struct Entries {
  maple_entry_point eval = nullptr;
  maple_entry_point start = nullptr;
  maple_entry_point stop = nullptr;
  maple_entry_point bound = nullptr;
};

// Filled by bridge_load(), which must succeed before any other function here calls through it.
Entries entries;

void call_without_arguments(maple_entry_point entry)
{
  host_call_entry(entry, host_sequence(0, nullptr));
}

}  // namespace

bool bridge_load()
{
  if (host_load(KORVATH_LIBRARY) != 0) return false;
  entries = {host_entry("eval_Pari"), host_entry("start_Pari"), host_entry("stop_Pari"),
             host_entry("buffersize_Pari")};
  // Maple's raise does not return; the host's call lands where it began.
  host_set_raise_returns(0);
  return entries.eval && entries.start && entries.stop && entries.bound;
}

void bridge_open() { call_without_arguments(entries.start); }

void bridge_close() { call_without_arguments(entries.stop); }

void bridge_set_bound(int32_t bound)
{
  // The sequence copies the pointer to the value, so the address of a local is enough. Both values
  // last until the next host_reset().
  MapleObject requested = host_integer(bound);
  host_call_entry(entries.bound, host_sequence(1, &requested));
}

BridgeCalls::BridgeCalls(std::vector<std::string> gp_texts) : gp_texts_(std::move(gp_texts))
{
  // Clears the host's error records too, so errors_raised() starts from zero. It also frees the
  // arguments of any other BridgeCalls still in use.
  host_reset();
  make_arguments();
}

void BridgeCalls::make_arguments()
{
  arguments_.clear();
  for (const std::string &gp_text : gp_texts_) {
    MapleObject text = host_string(gp_text.data(), gp_text.size());
    arguments_.push_back(host_sequence(1, &text));
  }
}

MapleObject BridgeCalls::call()
{
  // The reset comes ahead of the 100th call, the 200th and so on, so the value a call returns
  // stays readable until a later call resets the host.
  if (++calls_since_reset_ == CALLS_PER_HOST_RESET) {
    calls_since_reset_ = 0;
    // Must be read before host_reset(), which empties the host's list of errors.
    errors_before_reset_ += host_error_count();
    host_reset();
    make_arguments();
  }
  MapleObject arguments = arguments_[next_];
  // The position outlives a reset, so the texts go on in turn. There must be at least one text, or
  // the remainder divides by zero.
  next_ = (next_ + 1) % arguments_.size();
  return host_call_entry(entries.eval, arguments);
}

size_t BridgeCalls::errors_raised() const { return errors_before_reset_ + host_error_count(); }
