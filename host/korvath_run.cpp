/*
 * korvath-run: a Maple session without Maple.
 *
 *   korvath-run [--lib PATH] [TEXT ...]
 *
 * Each TEXT, or else each line of standard input, is one GP text for
 * eval_Pari.  A text ":start", ":stop", ":restart" or ":buffersize N"
 * calls that entry point instead.  For each call it shows PARI's raw
 * print of the value, the status lines, and then the result or "Error, "
 * and the error text, each on lines of their own.
 *
 * The exit status is 1 when the last call raised an error.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "maple_host.h"

namespace {

struct Call {
  const char *entry;
  MapleObject arguments;
};

Call call_for(const std::string &line)
{
  MapleObject member;
  if (line == ":start") return {"start_Pari", host_sequence(0, nullptr)};
  if (line == ":stop") return {"stop_Pari", host_sequence(0, nullptr)};
  if (line == ":restart") return {"restart_Pari", host_sequence(0, nullptr)};
  if (line.rfind(":buffersize ", 0) == 0) {
    member = host_integer_text(line.c_str() + strlen(":buffersize "));
    return {"buffersize_Pari", host_sequence(1, &member)};
  }
  member = host_string(line.data(), line.size());
  return {"eval_Pari", host_sequence(1, &member)};
}

/* PARI's raw print goes to file descriptor 1 in the middle of the call;
   collecting it keeps it on a line of its own, ahead of what the host
   shows of the call. */
std::string call_collecting_raw_print(const Call &call, MapleObject *result)
{
  bool collecting = host_collect_stdout() == 0;
  *result = host_call(call.entry, call.arguments);
  size_t length = 0;
  const char *raw = collecting ? host_collected_stdout(&length) : "";
  return std::string(raw, length);
}

/* Returns whether the call raised an error. */
bool run(const std::string &line)
{
  host_reset();
  MapleObject result = nullptr;
  std::string raw = call_collecting_raw_print(call_for(line), &result);
  if (!raw.empty()) printf("%s\n", raw.c_str());
  for (size_t i = 0; i < host_transcript_count(); i++) {
    const char *entry = host_transcript(i);
    if (strncmp(entry, "print: ", 7) == 0) printf("%s\n", entry + 7);
    if (strncmp(entry, "error: ", 7) == 0) printf("Error, %s\n", entry + 7);
  }
  for (size_t i = 0; i < host_fault_count(); i++) fprintf(stderr, "host fault: %s\n", host_fault(i));
  if (host_kind(result) == HOST_STRING) printf("%s\n", host_string_chars(result, nullptr));
  if (host_kind(result) == HOST_INTEGER) printf("%s\n", host_integer_decimal(result));
  fflush(stdout);
  return host_error_count() > 0;
}

}  // namespace

int main(int argc, char **argv)
{
  const char *library = KORVATH_DEFAULT_LIBRARY;
  int first_text = 1;
  if (argc > 2 && strcmp(argv[1], "--lib") == 0) {
    library = argv[2];
    first_text = 3;
  }
  if (host_load(library) != 0) {
    fprintf(stderr, "korvath-run: cannot load %s: %s\n", library,
            host_fault_count() ? host_fault(0) : "");
    return 2;
  }

  bool raised = false;
  if (first_text < argc) {
    for (int i = first_text; i < argc; i++) raised = run(argv[i]);
  } else {
    for (std::string line; std::getline(std::cin, line);) raised = run(line);
  }
  fflush(stdout);
  host_unload();
  return raised ? 1 : 0;
}
