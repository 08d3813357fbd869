// What only the Windows build has: korvath.dll's export table and calling
// convention, and what the loader's notifications leave of its state.
// frame_test.cpp's reload test runs here too, through FreeLibrary and
// LoadLibrary.
#include <windows.h>

#include <signal.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host_fixture.h"

// Calls entry(kernel, arguments) as a stdcall caller does, pushing the two
// arguments and leaving their removal to the callee, and returns how far
// the call moved the stack pointer: 0 for a stdcall callee, -8 for a cdecl
// one.  Compiled code would hide the difference wherever the caller
// restores its stack pointer from a frame pointer.
extern "C" int32_t stack_shift_of_call(maple_entry_point entry, MapleKernel kernel,
                                       MapleObject arguments);
__asm__(
    ".text\n"
    ".globl _stack_shift_of_call\n"
    "_stack_shift_of_call:\n"
    "  pushl %esi\n"
    "  movl %esp, %esi\n"
    "  pushl 16(%esi)\n" /* arguments */
    "  pushl 12(%esi)\n" /* kernel */
    "  call *8(%esi)\n"  /* entry */
    "  movl %esp, %eax\n"
    "  subl %esi, %eax\n"
    "  movl %esi, %esp\n"
    "  popl %esi\n"
    "  ret\n");

namespace {

// The export table in ordinal order, which is also the order of the names.
const char *const EXPORT_NAMES[] = {
    "buffersize_Pari", "buffersize_Pari@8", "eval_Pari",  "eval_Pari@8", "restart_Pari",
    "restart_Pari@8",  "start_Pari",        "start_Pari@8", "stop_Pari",   "stop_Pari@8"};
const DWORD EXPORT_COUNT = sizeof EXPORT_NAMES / sizeof EXPORT_NAMES[0];

class WindowsLibrary : public HostedLibrary {
 protected:
  HMODULE module() const { return GetModuleHandleA(KORVATH_LIBRARY); }
};

TEST_F(WindowsLibrary, ExportTableHasEachEntryPointUnderTwoNamesAtFixedOrdinals)
{
  const char *base = reinterpret_cast<const char *>(module());
  ASSERT_NE(base, nullptr);
  auto at = [base](DWORD rva) { return base + rva; };
  const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(at(dos->e_lfanew));
  const IMAGE_DATA_DIRECTORY &table = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const auto *exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(at(table.VirtualAddress));
  const auto *functions = reinterpret_cast<const DWORD *>(at(exports->AddressOfFunctions));
  const auto *names = reinterpret_cast<const DWORD *>(at(exports->AddressOfNames));
  const auto *name_ordinals = reinterpret_cast<const WORD *>(at(exports->AddressOfNameOrdinals));

  EXPECT_STREQ(at(exports->Name), "korvath.dll");
  EXPECT_EQ(exports->Base, 1u);
  ASSERT_EQ(exports->NumberOfFunctions, EXPORT_COUNT);
  ASSERT_EQ(exports->NumberOfNames, EXPORT_COUNT);
  for (DWORD i = 0; i < EXPORT_COUNT; i++) {
    const char *name = EXPORT_NAMES[i];
    DWORD ordinal = i + 1;
    EXPECT_STREQ(at(names[i]), name) << "name " << i;
    EXPECT_EQ(name_ordinals[i] + exports->Base, ordinal) << name;
    // The loader's own look-ups, by a binary search of the names and by
    // ordinal, land on the table's address.
    FARPROC address = reinterpret_cast<FARPROC>(at(functions[i]));
    EXPECT_EQ(GetProcAddress(module(), name), address) << name;
    EXPECT_EQ(GetProcAddress(module(), MAKEINTRESOURCEA(ordinal)), address) << name;
  }
  for (DWORD plain = 0; plain < EXPORT_COUNT; plain += 2)
    EXPECT_EQ(functions[plain], functions[plain + 1]) << EXPORT_NAMES[plain + 1];
  EXPECT_EQ(GetProcAddress(module(), "DllMain"), nullptr);
  EXPECT_EQ(GetProcAddress(module(), "DllMain@12"), nullptr);
}

TEST_F(WindowsLibrary, EveryExportRemovesItsTwoArguments)
{
  for (const char *name : EXPORT_NAMES) {
    std::vector<MapleObject> members;
    if (strncmp(name, "eval_", 5) == 0) members = {host_cstring("1+1")};
    if (strncmp(name, "buffersize_", 11) == 0) members = {host_integer(20000)};
    MapleObject arguments = host_sequence((int)members.size(), members.data());
    EXPECT_EQ(stack_shift_of_call(host_entry(name), host_kernel(), arguments), 0) << name;
  }
  EXPECT_EQ(host_error_count(), 0u);
}

// A define_external may name either of a pair: both reach one instance
// and one bound.
TEST_F(WindowsLibrary, PlainAndDecoratedNamesShareOneState)
{
  ASSERT_EQ(call("buffersize_Pari@8", {host_integer(12345)}).value, "12345");
  EXPECT_TRUE(call("eval_Pari", {host_string(std::string(12345, ' ').c_str(), 12345)}).raised);
  EXPECT_EQ(call("start_Pari@8").transcript, printed({STARTED}));
  EXPECT_EQ(call("start_Pari").transcript, printed({}));
  EXPECT_EQ(call("eval_Pari@8", {host_cstring("y = 6")}).value, "6");
  EXPECT_EQ(eval_value("y"), "6");
  EXPECT_EQ(call("stop_Pari").transcript, printed({STOPPED}));
  EXPECT_EQ(call("stop_Pari@8").transcript, printed({}));
  EXPECT_EQ(call("restart_Pari@8").transcript, printed({RESTARTED}));
  EXPECT_EQ(call("restart_Pari").transcript, printed({RESTARTED}));
  ASSERT_EQ(call("buffersize_Pari", {host_integer(20000)}).value, "20000");
  EXPECT_TRUE(call("eval_Pari@8", {host_string(std::string(20000, ' ').c_str(), 20000)}).raised);
  EXPECT_TRUE(instance_was_open());
}

DWORD WINAPI return_at_once(LPVOID) { return 0; }

// The loader tells the library of each thread that starts and ends in the
// process; neither is an unload.
TEST_F(WindowsLibrary, AThreadThatComesAndGoesChangesNothing)
{
  ASSERT_EQ(set_bound(12345).value, "12345");
  ASSERT_EQ(eval_value("kept = 4"), "4");
  HANDLE thread = CreateThread(nullptr, 0, return_at_once, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(thread);

  EXPECT_FALSE(has_default_handling(SIGINT));
  EXPECT_EQ(eval_value("kept"), "4");
  EXPECT_EQ(eval_value("1" + std::string(12343, ' ')), "1");
  EXPECT_TRUE(eval(std::string(12345, ' ')).raised);
}

// At process end the loader detaches the library only after it has
// stopped every other thread, wherever it was: the library leaves PARI
// alone then, and the process ends with its own status.
TEST_F(WindowsLibrary, ProcessEndsWithItsOwnStatusWhileAnInstanceIsOpen)
{
  EXPECT_EXIT(
      {
        eval("kept = 1");
        ExitProcess(3);
      },
      ::testing::ExitedWithCode(3), "");
}

// Holds every free range of the process's address space while it lives.
class AddressSpaceTaken {
 public:
  AddressSpaceTaken()
  {
    ranges_.reserve(MAX_RANGES);
    for (SIZE_T size = (SIZE_T)1 << 30; size >= 64 * 1024 && ranges_.size() < MAX_RANGES;) {
      void *range = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
      if (range) {
        ranges_.push_back(range);
      } else {
        size /= 2;
      }
    }
  }
  ~AddressSpaceTaken()
  {
    for (void *range : ranges_) VirtualFree(range, 0, MEM_RELEASE);
  }

 private:
  static const size_t MAX_RANGES = 4096;
  std::vector<void *> ranges_;
};

// The counterpart of eval_test.cpp's child with a limited address space:
// with every free range held, the copy of a 1 MiB text finds no room.
TEST_F(WindowsLibrary, FailedCopyOfTheTextRaisesAClearErrorAndKeepsTheInstance)
{
  const size_t length = 1u << 20;
  ASSERT_EQ(set_bound(2147483647).value, "2147483647");
  ASSERT_EQ(eval_value("kept = 8"), "8");
  MapleObject text = host_string(std::string(length, ' ').c_str(), length);
  Outcome refused;
  {
    AddressSpaceTaken taken;
    refused = call("eval_Pari", {text});
  }
  EXPECT_EQ(refused.error(), "korvath.dll: not enough memory for the input string");
  EXPECT_EQ(eval_value("kept"), "8");
}

}  // namespace
