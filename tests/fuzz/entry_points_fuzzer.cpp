/*
 * A libFuzzer target: korvath.so driven through the stand-in host by
 * what the input encodes, with a model of the library's two words of
 * state checked after every call.
 *
 * An input is a sequence of records, separated by RECORD_SEPARATOR.  A
 * record whose first byte is one of the Op bytes calls an entry point
 * with the members that the rest of the record encodes, or changes the
 * host's raise mode; any other record is a GP text for eval_Pari.  A
 * plain GP text is thus an input of one call, and the seed corpus is GP
 * texts.
 *
 * Each input starts from a closed instance and the bound at load, and
 * leaves them so: a finding replays from its input alone.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <pari/pari.h>

#include "bridge.h"
#include "maple_host.h"

namespace {

const uint8_t RECORD_SEPARATOR = 0x1e;
const size_t RECORDS_PER_INPUT = 16;

enum Op : uint8_t {
  OP_START = 1,
  OP_STOP,
  OP_RESTART,
  OP_BUFFERSIZE,
  OP_EVAL_MEMBERS,   // eval_Pari with any members
  OP_RAISE_MODE,     // next byte even: the raise returns; odd: it jumps
  OP_EVAL_AT_BOUND,  // next byte even: a text of bound - 1 characters; odd: of bound
};

/*
 * Names that no text of the fuzzer's may contain.  Most are kept out for
 * the machine that runs the fuzzer: GP's access to files, commands and
 * loadable code; the sizes of the stack and of the prime table, which a
 * text may set beyond the machine's memory; and GP's alarm, which the
 * harness keeps for itself.  eval() would reach PARI's reading of texts
 * built at run time, where its number without digits ("0x") overwrites
 * PARI's memory beyond the library's check (trapped_eval.cpp).
 */
const char *const NAMES_KEPT_OUT[] = {"system",   "extern",     "install",    "read",
                                      "write",    "file",       "plot",       "allocatemem",
                                      "parisize", "primelimit", "threadsize", "alarm",
                                      "eval"};

/* Texts longer than this run under GP's alarm, which ends them after a
   second: nothing that runs for long fits in six characters. */
const size_t BARE_TEXT_MAX = 6;
const char ALARM_PREFIX[] = "alarm(1);";

/* The largest bound at which the harness builds a text as long as it. */
const int64_t LONGEST_BUILT_TEXT = 1 << 20;

struct Model {
  bool open = false;
  int64_t bound = STRING_BOUND_AT_LOAD;
};

Model model;
std::set<std::string> generic_texts;
FILE *failure_report = stderr; /* the standard error that the fuzzer started with */

[[noreturn]] void fail(const std::string &what)
{
  fprintf(failure_report, "korvath fuzz: %s\n", what.c_str());
  fflush(failure_report);
  abort();
}

/* The library's own table is the oracle for its generic texts: each
   class's text, asked of generic_error_text with a bare error object. */
std::set<std::string> library_generic_texts()
{
  std::set<std::string> texts;
  for (long error_class = 0; error_class < e_NONE; error_class++) {
    long error[3] = {(long)(evaltyp(t_ERROR) | _evallg(3)), error_class, 0};
    texts.insert(generic_error_text(error));
  }
  long zero[2] = {(long)(evaltyp(t_INT) | _evallg(2)), (long)(evalsigne(0) | evallgefint(2))};
  long division_by_zero[4] = {(long)(evaltyp(t_ERROR) | _evallg(4)), e_INV, 0, (long)zero};
  texts.insert(generic_error_text(division_by_zero));
  return texts;
}

/* libFuzzer is a host with a SIGALRM handler and a periodic timer of its
   own (its -timeout): after every call both are to be as they were. */
struct HostAlarm {
  void (*handler)(int);
  struct timeval interval;
};

HostAlarm host_alarm_now()
{
  struct sigaction action;
  sigaction(SIGALRM, nullptr, &action);
  struct itimerval timer;
  getitimer(ITIMER_REAL, &timer);
  return {action.sa_handler, timer.it_interval};
}

void expect_host_alarm_kept(const HostAlarm &before)
{
  HostAlarm now = host_alarm_now();
  if (now.handler != before.handler || now.interval.tv_sec != before.interval.tv_sec ||
      now.interval.tv_usec != before.interval.tv_usec)
    fail("the host's SIGALRM handler or timer changed");
}

/* ---- reading a record ---- */

struct Bytes {
  const uint8_t *at;
  size_t left;

  uint8_t byte()
  {
    if (!left) return 0;
    left--;
    return *at++;
  }
  std::string take(size_t count)
  {
    if (count > left) count = left;
    std::string taken(reinterpret_cast<const char *>(at), count);
    at += count;
    left -= count;
    return taken;
  }
  uint64_t little_endian(int bytes)
  {
    uint64_t value = 0;
    for (int i = 0; i < bytes; i++) value |= (uint64_t)byte() << (8 * i);
    return value;
  }
};

std::string decimal_from(Bytes &in)
{
  std::string decimal = in.byte() % 2 ? "-" : "";
  for (size_t digits = in.byte() % 40; digits > 0 && in.left; digits--)
    decimal.push_back((char)('0' + in.byte() % 10));
  return decimal;
}

MapleObject member_from(Bytes &in)
{
  switch (in.byte() % 6) {
    case 0: {
      std::string chars = in.take(in.byte());
      return host_string(chars.data(), chars.size());
    }
    case 1:
      return host_integer((int32_t)in.little_endian(4));
    case 2:
      return host_integer((int64_t)in.little_endian(8));
    case 3:
      return host_integer_text(decimal_from(in).c_str());
    case 4: {
      uint64_t bits = in.little_endian(8);
      double number;
      memcpy(&number, &bits, sizeof number);
      return host_float(number);
    }
    default:
      return host_list();
  }
}

std::vector<MapleObject> members_from(Bytes &in)
{
  std::vector<MapleObject> members;
  while (in.left) members.push_back(member_from(in));
  return members;
}

/*
 * GP's alarm, which ends every long text, stops PARI wherever it is, and
 * in the middle of an assignment to a variable that leaves PARI's memory
 * damaged for the close that follows, in gp as here (README).  A text
 * that assigns in a loop meets that moment sooner or later, so no text
 * assigns: no "=" but in a comparison, no "++" or "--".
 */
bool assigns(const std::string &text)
{
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i], before = i ? text[i - 1] : '\0', after = i + 1 < text.size() ? text[i + 1] : '\0';
    bool shift = (before == '<' || before == '>') && i >= 2 && text[i - 2] == before;
    if (c == '=' && after != '=' && (!strchr("=!<>", before) || before == '\0' || shift)) return true;
    if ((c == '+' || c == '-') && after == c) return true;
  }
  return false;
}

bool keeps_out(const std::string &text)
{
  for (const char *name : NAMES_KEPT_OUT)
    if (text.find(name) != std::string::npos) return true;
  return assigns(text);
}

std::string capped(const std::string &gp_text)
{
  return gp_text.size() > BARE_TEXT_MAX ? ALARM_PREFIX + gp_text : gp_text;
}

/* ---- calling and checking ---- */

struct Outcome {
  MapleObject result = nullptr;
  std::vector<std::string> transcript;
};

std::string printed(const char *text) { return std::string("print: ") + text; }
std::string raised(const std::string &text) { return "error: " + text; }

Outcome call(const char *entry, const std::vector<MapleObject> &members)
{
  size_t first = host_transcript_count();
  Outcome outcome;
  outcome.result = host_call(entry, host_sequence((int)members.size(), members.data()));
  for (size_t i = first; i < host_transcript_count(); i++)
    outcome.transcript.push_back(host_transcript(i));
  if (host_fault_count()) fail(std::string(entry) + ": host fault: " + host_fault(0));
  return outcome;
}

std::string shown(const std::vector<std::string> &transcript)
{
  std::string text;
  for (const std::string &line : transcript) text += "[" + line + "]";
  return text;
}

void expect_transcript(const char *entry, const Outcome &outcome,
                       const std::vector<std::string> &expected)
{
  if (outcome.transcript != expected)
    fail(std::string(entry) + ": transcript " + shown(outcome.transcript) + ", expected " +
         shown(expected));
}

void expect_integer(const char *entry, const Outcome &outcome, int64_t value)
{
  const char *decimal = host_integer_decimal(outcome.result);
  if (!decimal || std::to_string(value) != decimal)
    fail(std::string(entry) + ": result " + (decimal ? decimal : "not an integer") +
         ", expected " + std::to_string(value));
}

void expect_refusal(const char *entry, const Outcome &outcome, const char *text)
{
  expect_transcript(entry, outcome, {raised(text)});
  if (outcome.result) fail(std::string(entry) + ": a value beside the error");
}

/* start_Pari, stop_Pari, restart_Pari: what they print says whether the
   instance was open, and the model must agree. */
void instance_call(uint8_t op, const std::vector<MapleObject> &members)
{
  const char *entry = op == OP_START ? "start_Pari" : op == OP_STOP ? "stop_Pari" : "restart_Pari";
  Outcome outcome = call(entry, members);
  std::vector<std::string> expected;
  if (op == OP_START && !model.open) expected.push_back(printed(TEXT_STARTED));
  if (op == OP_STOP && model.open) expected.push_back(printed(TEXT_STOPPED));
  if (op == OP_RESTART) expected.push_back(printed(TEXT_RESTARTED));
  expect_transcript(entry, outcome, expected);
  expect_integer(entry, outcome, op == OP_STOP ? 0 : 1);
  model.open = op != OP_STOP;
}

int64_t bound_for(int32_t requested)
{
  int64_t magnitude = requested == INT32_MIN ? 0 : requested < 0 ? -(int64_t)requested : requested;
  return magnitude < STRING_BOUND_MIN ? STRING_BOUND_MIN : magnitude;
}

void bound_call(const std::vector<MapleObject> &members)
{
  const char *entry = "buffersize_Pari";
  bool accepted = members.size() == 1 && IsMapleInteger32(host_kernel(), members[0]);
  int64_t bound = accepted ? bound_for(MapleToInteger32(host_kernel(), members[0])) : model.bound;
  Outcome outcome = call(entry, members);
  if (!accepted) return expect_refusal(entry, outcome, TEXT_EXPECT_BOUND);
  expect_transcript(entry, outcome, {});
  expect_integer(entry, outcome, bound);
  if (bound < STRING_BOUND_MIN || bound > INT32_MAX) fail("bound out of range");
  model.bound = bound;
}

bool is_failure_text(const std::string &line)
{
  if (line == raised(TEXT_EMPTY_OUTCOME)) return true;
  const std::string header = raised(TEXT_ERROR_HEADER);
  return line.compare(0, header.size(), header) == 0 &&
         generic_texts.count(line.substr(header.size()));
}

void eval_call(const std::vector<MapleObject> &members)
{
  const char *entry = "eval_Pari";
  Outcome outcome = call(entry, members);
  if (members.size() != 1 || host_kind(members[0]) != HOST_STRING)
    return expect_refusal(entry, outcome, TEXT_EXPECT_STRING);
  size_t length = 0;
  host_string_chars(members[0], &length);
  if ((int64_t)length >= model.bound) return expect_refusal(entry, outcome, TEXT_INPUT_TOO_LONG);

  if (host_kind(outcome.result) == HOST_STRING) {
    size_t value_length = 0;
    host_string_chars(outcome.result, &value_length);
    expect_transcript(entry, outcome, {});
    if (value_length == 0 || (int64_t)value_length >= model.bound)
      fail("value of " + std::to_string(value_length) + " characters passed");
    model.open = true;
  } else if (outcome.transcript == std::vector<std::string>{raised(TEXT_OUTPUT_TOO_LONG)}) {
    expect_refusal(entry, outcome, TEXT_OUTPUT_TOO_LONG);
    model.open = true;
  } else {
    if (outcome.transcript.size() != 2 || outcome.transcript[0] != printed(TEXT_CLOSED_AFTER_FAILURE) ||
        !is_failure_text(outcome.transcript[1]) || outcome.result)
      fail("eval_Pari: outcome " + shown(outcome.transcript));
    model.open = false;
  }
}

void eval_text(const std::string &gp_text)
{
  if (keeps_out(gp_text)) return;
  std::string text = capped(gp_text);
  eval_call({host_string(text.data(), text.size())});
}

/* A GP text padded with blanks to exactly the bound, or one short of it. */
void eval_at_bound(Bytes &in)
{
  int64_t length = model.bound - (in.byte() % 2 ? 0 : 1);
  std::string text = capped(in.take(in.left));
  if (keeps_out(text) || length > LONGEST_BUILT_TEXT || (int64_t)text.size() > length) return;
  text.resize((size_t)length, ' ');
  eval_call({host_string(text.data(), text.size())});
}

void run_record(const uint8_t *record, size_t size)
{
  Bytes in = {record + 1, size ? size - 1 : 0};
  uint8_t op = size ? record[0] : 0;
  switch (op) {
    case OP_START:
    case OP_STOP:
    case OP_RESTART:
      return instance_call(op, members_from(in));
    case OP_BUFFERSIZE:
      return bound_call(members_from(in));
    case OP_EVAL_MEMBERS:
      return eval_call(members_from(in));
    case OP_RAISE_MODE:
      return host_set_raise_returns(in.byte() % 2 == 0);
    case OP_EVAL_AT_BOUND:
      return eval_at_bound(in);
    default:
      return eval_text(std::string(reinterpret_cast<const char *>(record), size));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  /* libFuzzer's -close_fd_mask=2 silences PARI's warnings after this;
     the harness's own findings still go where libFuzzer's do. */
  failure_report = fdopen(dup(2), "w");
  /* PARI's raw print of every value would flood the fuzzer's output. */
  int null_device = open("/dev/null", O_WRONLY);
  dup2(null_device, 1);
  close(null_device);
  if (host_load(KORVATH_LIBRARY) != 0) fail("cannot load " KORVATH_LIBRARY);
  generic_texts = library_generic_texts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  host_reset();
  host_set_raise_returns(1);
  const HostAlarm host_alarm = host_alarm_now();
  const uint8_t *end = data + size;
  const uint8_t *record = data;
  for (size_t records = 0; records < RECORDS_PER_INPUT && record <= end; records++) {
    const uint8_t *next = static_cast<const uint8_t *>(memchr(record, RECORD_SEPARATOR, end - record));
    if (!next) next = end;
    run_record(record, next - record);
    expect_host_alarm_kept(host_alarm);
    record = next + 1;
  }

  /* Back to the state at load; the stop is the last check of the model. */
  host_set_raise_returns(1);
  instance_call(OP_STOP, {});
  bound_call({host_integer(STRING_BOUND_AT_LOAD)});
  host_reset();
  return 0;
}
