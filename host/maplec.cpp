/*
 * The stand-in Maple host: the twelve external-call functions over a
 * small value model, and the test side declared in maple_host.h.
 *
 * It models what korvath needs of Maple and no more: 8-bit strings of any
 * length with the length kept beside them, integers of any size, a float,
 * one other kind of value, argument sequences, and the procedure that
 * "length:" evaluates to.  Every value lives until host_reset().
 *
 * Making a value costs about what it costs in Maple, which takes it from
 * its own collected heap: values freed by a reset are used again, and an
 * integer's decimal form is made only when it is asked for.
 */
#include <csetjmp>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#define MAPLEC_BUILDING
#include "maple_host.h"

struct maple_kernel {
  int unused;
};

namespace {

const uint32_t VALUE_MAGIC = 0x4d41504c;
const uint32_t SPARE_MAGIC = 0x73706172; /* freed by a reset, kept for reuse */

struct HostValue {
  uint32_t magic = VALUE_MAGIC;
  host_value_kind kind = HOST_NOT_A_VALUE;
  std::string text;    /* a string's characters, or an integer's decimal form */
  bool small = false;  /* integer that fits in 64 bits */
  bool decimal_pending = false; /* a small integer's text, made when asked for */
  int64_t integer = 0; /* its value when small */
  double number = 0;
  std::vector<MapleObject> items; /* a sequence: element 0 leads back here */
};

struct Host {
  maple_kernel kernel;
  std::vector<HostValue *> values; /* made since the last reset */
  std::vector<HostValue *> spare;  /* freed, for the next values */
  HostValue *length_procedure = nullptr;
  std::vector<std::string> prints, errors, faults;
  std::vector<std::string> transcript; /* prints and errors, in order */
  bool raise_returns = true;
  std::jmp_buf *call_landing = nullptr;
  void *library = nullptr;

  /* A leak check at process exit is to find none of the host's values. */
  ~Host()
  {
    for (HostValue *value : values) delete value;
    for (HostValue *value : spare) delete value;
  }
};

Host host;

HostValue *new_value(host_value_kind kind)
{
  HostValue *value;
  if (host.spare.empty()) {
    value = new HostValue;
  } else {
    value = host.spare.back();
    host.spare.pop_back();
    value->magic = VALUE_MAGIC;
  }
  value->kind = kind;
  host.values.push_back(value);
  return value;
}

/* A spare value holds no storage of its own, and a use of it after the
   reset is caught as a value the host never made. */
void free_value(HostValue *value)
{
  *value = HostValue();
  std::string().swap(value->text); /* a move from a short string keeps the old buffer */
  value->magic = SPARE_MAGIC;
  host.spare.push_back(value);
}

void fault(const std::string &what)
{
  host.faults.push_back(what);
}

/* Texts reach Maple as format strings or error texts: a per-cent sign
   would be read as a directive, and Maple ends lines itself. */
void check_text(const char *caller, const char *text)
{
  size_t length = strlen(text);
  if (strchr(text, '%')) fault(std::string(caller) + ": per-cent sign in \"" + text + "\"");
  if (length && (text[length - 1] == '\n' || text[length - 1] == '\r'))
    fault(std::string(caller) + ": line end at the end of \"" + text + "\"");
}

void check_kernel(const char *caller, MapleKernel kernel)
{
  if (kernel != &host.kernel) fault(std::string(caller) + ": foreign kernel handle");
}

HostValue *value_of(const char *caller, MapleObject object)
{
  HostValue *value = static_cast<HostValue *>(object);
  if (!value || value->magic != VALUE_MAGIC) {
    fault(std::string(caller) + ": not a value of this host");
    return nullptr;
  }
  return value;
}

bool parse_small_integer(const std::string &decimal, int64_t *value)
{
  errno = 0;
  char *end = nullptr;
  long long parsed = strtoll(decimal.c_str(), &end, 10);
  if (errno || *end) return false;
  *value = parsed;
  return true;
}

/* The host's own failures go the way of every Maple error. */
/* The jump skips the frames of the raise: none of them may hold an
   object with storage of its own, or it would be lost. */
void host_raise(const char *text)
{
  host.errors.push_back(text);
  host.transcript.push_back(std::string("error: ") + text);
  if (!host.raise_returns && host.call_landing) std::longjmp(*host.call_landing, 1);
}

}  // namespace

/* ---------------- the twelve host functions ---------------- */

extern "C" {

MAPLEC_API int MaplePrintf(MapleKernel kernel, const char *format, ...)
{
  check_kernel("MaplePrintf", kernel);
  check_text("MaplePrintf", format);
  host.prints.push_back(format);
  host.transcript.push_back(std::string("print: ") + format);
  return (int)strlen(format);
}

MAPLEC_API void KORVATH_STDCALL MapleRaiseError(MapleKernel kernel, const char *text)
{
  check_kernel("MapleRaiseError", kernel);
  check_text("MapleRaiseError", text);
  host_raise(text);
}

MAPLEC_API long KORVATH_STDCALL MapleNumArgs(MapleKernel kernel, MapleObject sequence)
{
  check_kernel("MapleNumArgs", kernel);
  HostValue *value = sequence ? value_of("MapleNumArgs", *static_cast<MapleObject *>(sequence))
                              : nullptr;
  if (!value || value->kind != HOST_SEQUENCE) {
    fault("MapleNumArgs: not an argument sequence");
    return 0;
  }
  return (long)value->items.size() - 1;
}

MAPLEC_API int KORVATH_STDCALL IsMapleString(MapleKernel kernel, MapleObject object)
{
  check_kernel("IsMapleString", kernel);
  HostValue *value = value_of("IsMapleString", object);
  return value && value->kind == HOST_STRING;
}

MAPLEC_API int KORVATH_STDCALL IsMapleInteger32(MapleKernel kernel, MapleObject object)
{
  check_kernel("IsMapleInteger32", kernel);
  HostValue *value = value_of("IsMapleInteger32", object);
  return value && value->kind == HOST_INTEGER && value->small && value->integer >= INT32_MIN &&
         value->integer <= INT32_MAX;
}

MAPLEC_API MapleObject KORVATH_STDCALL EvalMapleStatement(MapleKernel kernel,
                                                          const char *statement)
{
  check_kernel("EvalMapleStatement", kernel);
  if (strcmp(statement, "length:") != 0) {
    fault(std::string("EvalMapleStatement: cannot evaluate \"") + statement + "\"");
    host_raise("host cannot evaluate this statement");
    return nullptr;
  }
  if (!host.length_procedure) host.length_procedure = new_value(HOST_PROCEDURE);
  return host.length_procedure;
}

MAPLEC_API MapleObject EvalMapleProc(MapleKernel kernel, MapleObject procedure, int count, ...)
{
  check_kernel("EvalMapleProc", kernel);
  va_list members;
  va_start(members, count);
  MapleObject argument = count >= 1 ? va_arg(members, MapleObject) : nullptr;
  va_end(members);
  HostValue *value = argument ? value_of("EvalMapleProc", argument) : nullptr;
  if (procedure != host.length_procedure || !host.length_procedure || count != 1 || !value ||
      value->kind != HOST_STRING) {
    fault("EvalMapleProc: only length(string) is known to this host");
    host_raise("host cannot call this procedure");
    return nullptr;
  }
  return ToMapleInteger64(kernel, (int64_t)value->text.size());
}

MAPLEC_API int32_t KORVATH_STDCALL MapleToInteger32(MapleKernel kernel, MapleObject object)
{
  check_kernel("MapleToInteger32", kernel);
  HostValue *value = value_of("MapleToInteger32", object);
  if (!value || value->kind != HOST_INTEGER || !value->small || value->integer < INT32_MIN ||
      value->integer > INT32_MAX) {
    host_raise("integer expected to fit in 32 bits");
    return 0;
  }
  return (int32_t)value->integer;
}

MAPLEC_API char *KORVATH_STDCALL MapleToString(MapleKernel kernel, MapleObject object)
{
  check_kernel("MapleToString", kernel);
  HostValue *value = value_of("MapleToString", object);
  if (!value || value->kind != HOST_STRING) {
    host_raise("string expected");
    return nullptr;
  }
  return &value->text[0];
}

MAPLEC_API MapleObject KORVATH_STDCALL ToMapleString(MapleKernel kernel, const char *text)
{
  check_kernel("ToMapleString", kernel);
  HostValue *value = new_value(HOST_STRING);
  value->text = text;
  return value;
}

MAPLEC_API MapleObject KORVATH_STDCALL ToMapleInteger(MapleKernel kernel, long integer)
{
  check_kernel("ToMapleInteger", kernel);
  return host_integer((int64_t)integer);
}

MAPLEC_API MapleObject KORVATH_STDCALL ToMapleInteger64(MapleKernel kernel, int64_t integer)
{
  check_kernel("ToMapleInteger64", kernel);
  return host_integer(integer);
}

/* ---------------- the test side ---------------- */

MAPLEC_API MapleKernel host_kernel(void) { return &host.kernel; }

MAPLEC_API void host_reset(void)
{
  for (HostValue *value : host.values) free_value(value);
  host.values.clear();
  host.length_procedure = nullptr;
  host.prints.clear();
  host.errors.clear();
  host.faults.clear();
  host.transcript.clear();
}

MAPLEC_API void host_set_raise_returns(int returns) { host.raise_returns = returns != 0; }

MAPLEC_API MapleObject host_string(const char *chars, size_t length)
{
  HostValue *value = new_value(HOST_STRING);
  value->text.assign(chars, length);
  return value;
}

MAPLEC_API MapleObject host_cstring(const char *text) { return host_string(text, strlen(text)); }

MAPLEC_API MapleObject host_integer(int64_t integer)
{
  HostValue *value = new_value(HOST_INTEGER);
  value->small = true;
  value->integer = integer;
  value->decimal_pending = true;
  return value;
}

MAPLEC_API MapleObject host_integer_text(const char *decimal)
{
  HostValue *value = new_value(HOST_INTEGER);
  value->text = decimal;
  value->small = parse_small_integer(value->text, &value->integer);
  return value;
}

MAPLEC_API MapleObject host_float(double number)
{
  HostValue *value = new_value(HOST_FLOAT);
  value->number = number;
  return value;
}

MAPLEC_API MapleObject host_list(void) { return new_value(HOST_LIST); }

MAPLEC_API MapleObject host_sequence(int count, const MapleObject *members)
{
  HostValue *value = new_value(HOST_SEQUENCE);
  value->items.push_back(value);
  for (int i = 0; i < count; i++) value->items.push_back(members[i]);
  return value->items.data();
}

MAPLEC_API enum host_value_kind host_kind(MapleObject object)
{
  HostValue *value = static_cast<HostValue *>(object);
  return value && value->magic == VALUE_MAGIC ? value->kind : HOST_NOT_A_VALUE;
}

MAPLEC_API const char *host_string_chars(MapleObject object, size_t *length)
{
  if (host_kind(object) != HOST_STRING) return nullptr;
  HostValue *value = static_cast<HostValue *>(object);
  if (length) *length = value->text.size();
  return value->text.c_str();
}

MAPLEC_API const char *host_integer_decimal(MapleObject object)
{
  if (host_kind(object) != HOST_INTEGER) return nullptr;
  HostValue *value = static_cast<HostValue *>(object);
  if (value->decimal_pending) {
    value->text = std::to_string(value->integer);
    value->decimal_pending = false;
  }
  return value->text.c_str();
}

#if defined(_WIN32)

MAPLEC_API int host_load(const char *path)
{
  host.library = (void *)LoadLibraryA(path);
  if (!host.library) fault("host_load: LoadLibrary error " + std::to_string(GetLastError()));
  return host.library ? 0 : -1;
}

MAPLEC_API int host_unload(void)
{
  HMODULE library = (HMODULE)host.library;
  char path[MAX_PATH];
  DWORD path_length = GetModuleFileNameA(library, path, sizeof path);
  host.library = nullptr;
  FreeLibrary(library);
  return path_length > 0 && GetModuleHandleA(path) == NULL;
}

MAPLEC_API maple_entry_point host_entry(const char *name)
{
  /* GetProcAddress of no module would search the program's own exports. */
  return host.library ? (maple_entry_point)(void *)GetProcAddress((HMODULE)host.library, name)
                      : nullptr;
}

#else

MAPLEC_API int host_load(const char *path)
{
  host.library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!host.library) fault(std::string("host_load: ") + dlerror());
  return host.library ? 0 : -1;
}

MAPLEC_API int host_unload(void)
{
  Dl_info info;
  void *entry = dlsym(host.library, "start_Pari");
  std::string path = entry && dladdr(entry, &info) ? info.dli_fname : "";
  dlclose(host.library);
  host.library = nullptr;
  void *still_loaded = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (still_loaded) dlclose(still_loaded);
  return !path.empty() && !still_loaded;
}

MAPLEC_API maple_entry_point host_entry(const char *name)
{
  return host.library ? (maple_entry_point)dlsym(host.library, name) : nullptr;
}

#endif

MAPLEC_API MapleObject host_call_entry(maple_entry_point entry, MapleObject arguments)
{
  std::jmp_buf landing;
  std::jmp_buf *outer = host.call_landing;
  MapleObject volatile result = nullptr;
  host.call_landing = &landing;
  if (setjmp(landing) == 0) result = entry(&host.kernel, arguments);
  host.call_landing = outer;
  return result;
}

MAPLEC_API MapleObject host_call(const char *name, MapleObject arguments)
{
  maple_entry_point entry = host_entry(name);
  if (!entry) {
    fault(std::string("host_call: no entry point ") + name);
    return nullptr;
  }
  return host_call_entry(entry, arguments);
}

MAPLEC_API size_t host_print_count(void) { return host.prints.size(); }
MAPLEC_API const char *host_print(size_t index) { return host.prints.at(index).c_str(); }
MAPLEC_API size_t host_error_count(void) { return host.errors.size(); }
MAPLEC_API const char *host_error(size_t index) { return host.errors.at(index).c_str(); }
MAPLEC_API size_t host_transcript_count(void) { return host.transcript.size(); }
MAPLEC_API const char *host_transcript(size_t index) { return host.transcript.at(index).c_str(); }
MAPLEC_API size_t host_fault_count(void) { return host.faults.size(); }
MAPLEC_API const char *host_fault(size_t index) { return host.faults.at(index).c_str(); }


/* ---------------- collecting standard output ---------------- */

namespace {

struct StdoutCollection {
  int terminal_fd = -1;
  FILE *file = nullptr;
  std::string text;
};

StdoutCollection collection;

/* A file of its own for each process: Windows' tmpfile() names its files
   in one folder from one counter, so processes running side by side
   collide. */
FILE *private_temporary_file()
{
#if defined(_WIN32)
  char folder[MAX_PATH], path[MAX_PATH];
  if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "kvr", 0, path))
    return nullptr;
  return fopen(path, "w+bD"); /* D: removed when closed */
#else
  return tmpfile();
#endif
}

}  // namespace

MAPLEC_API int host_collect_stdout(void)
{
  fflush(stdout);
  collection.file = private_temporary_file();
  collection.terminal_fd = collection.file ? dup(1) : -1;
  if (collection.terminal_fd < 0) {
    if (collection.file) fclose(collection.file);
    collection.file = nullptr;
    return -1;
  }
  dup2(fileno(collection.file), 1);
  return 0;
}

MAPLEC_API const char *host_collected_stdout(size_t *length)
{
  collection.text.clear();
  if (collection.file) {
    fflush(stdout);
    dup2(collection.terminal_fd, 1);
    close(collection.terminal_fd);
    rewind(collection.file);
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, collection.file)) > 0;)
      collection.text.append(buffer, n);
    fclose(collection.file);
    collection.file = nullptr;
  }
  if (length) *length = collection.text.size();
  return collection.text.c_str();
}

}  // extern "C"
