#include "host_fixture.h"

#include <signal.h>

#include <cstdio>

const char ERROR_HEADER[] = " [PARI error message]:\n  ";
const char CLOSED_AFTER_FAILURE[] = "error processing: PARI 2.3.0 closed!";
const char STARTED[] = "PARI 2.3.0 initialized.";
const char STOPPED[] = "PARI 2.3.0 closed.";
const char RESTARTED[] = "PARI 2.3.0 restarted and initialized.";

std::string Outcome::error() const
{
  // Searching from the end finds the last error; the prefix is seven characters, so "error: x"
  // gives "x".
  for (auto it = transcript.rbegin(); it != transcript.rend(); ++it)
    if (it->rfind("error: ", 0) == 0) return it->substr(7);
  return "";
}

std::vector<std::string> printed(std::initializer_list<const char *> lines)
{
  std::vector<std::string> transcript;
  for (const char *line : lines) transcript.push_back(std::string("print: ") + line);
  return transcript;
}

std::string raise_mode_name(const ::testing::TestParamInfo<bool> &info)
{
  return info.param ? "RaiseReturns" : "RaiseJumps";
}

void HostedLibrary::SetUp()
{
  host_reset();
  host_set_raise_returns(raise_returns());
  // A failed load skips the test body, but TearDown still runs.
  ASSERT_EQ(0, host_load(KORVATH_LIBRARY)) << (host_fault_count() ? host_fault(0) : "");
}

void HostedLibrary::TearDown()
{
  // Faults must be read before the reset below clears them. They fail a test even when its own
  // expectations held.
  for (size_t i = 0; i < host_fault_count(); i++) ADD_FAILURE() << "host fault: " << host_fault(i);
  EXPECT_EQ(1, host_unload()) << "the library stayed in the process after its unload";
  host_reset();
}

Outcome HostedLibrary::call(const char *entry, std::vector<MapleObject> members)
{
  size_t first = host_transcript_count();
  size_t errors = host_error_count();
  Outcome outcome;
  outcome.result = host_call(entry, host_sequence((int)members.size(), members.data()));
  outcome.raised = host_error_count() > errors;
  for (size_t i = first; i < host_transcript_count(); i++)
    outcome.transcript.push_back(host_transcript(i));
  // Copying by length keeps zero bytes inside a string. A result of another kind leaves value
  // empty.
  if (host_kind(outcome.result) == HOST_STRING) {
    size_t length = 0;
    const char *chars = host_string_chars(outcome.result, &length);
    outcome.value.assign(chars, length);
  } else if (host_kind(outcome.result) == HOST_INTEGER) {
    outcome.value = host_integer_decimal(outcome.result);
  }
  return outcome;
}

Outcome HostedLibrary::eval(const std::string &gp_text)
{
  return call("eval_Pari", {host_string(gp_text.data(), gp_text.size())});
}

std::string HostedLibrary::eval_value(const std::string &gp_text)
{
  Outcome outcome = eval(gp_text);
  return outcome.raised ? "error: " + outcome.error() : outcome.value;
}

Outcome HostedLibrary::set_bound(int64_t bound)
{
  return call("buffersize_Pari", {host_integer(bound)});
}

bool HostedLibrary::instance_was_open()
{
  // stop_Pari prints its line just when it closes an instance, so the transcript gives the answer
  // that its return value, 0 either way, cannot.
  Outcome stopped = call("stop_Pari");
  return stopped.transcript == printed({STOPPED});
}

#if defined(_WIN32)

// The C runtime has no call that only looks: signal() replaces the
// handler and hands back the one before, which goes straight back.
bool has_default_handling(int signal_number)
{
  void (*current)(int) = signal(signal_number, SIG_DFL);
  signal(signal_number, current);
  return current == SIG_DFL;
}

#else

bool has_default_handling(int signal_number)
{
  struct sigaction current;
  // With a null new action sigaction only reports, so the handler is never out of place.
  sigaction(signal_number, nullptr, &current);
  return current.sa_handler == SIG_DFL;
}

#endif

StdoutCapture::StdoutCapture() : collecting_(host_collect_stdout() == 0) {}

StdoutCapture::~StdoutCapture() { text(); }

std::string StdoutCapture::text()
{
  // The first call ends the capture and keeps a copy, which later calls and the destructor reuse.
  // If the capture did not start, the text stays empty.
  if (collecting_) {
    size_t length = 0;
    const char *collected = host_collected_stdout(&length);
    text_.assign(collected, length);
    collecting_ = false;
  }
  return text_;
}
