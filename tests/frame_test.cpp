// The library as the platform sees it: what it exports, what it needs,
// and the state it starts from at every load.
#include <signal.h>

#include <cstdio>
#include <set>
#include <string>

#include "host_fixture.h"

// The ELF side of the library's frame; windows_test.cpp has the PE side.
#if !defined(_WIN32)

namespace {

// Returns what the command writes to standard output. Its exit status is dropped and a failed
// popen gives an empty string, so callers must expect some text to notice a command that did not
// run.
std::string command_output(const std::string &command)
{
  std::string output;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// Splits at line feeds only, skips empty lines and takes a last line without its line feed:
// "a\n\nb" gives a and b. Repeated lines count once.
std::set<std::string> words_of(const std::string &text)
{
  std::set<std::string> words;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) words.insert(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

TEST(Exports, ExactlyTheFiveEntryPoints)
{
  // The posix format puts the symbol's name first on its line, and cut keeps just that. Comparing
  // whole sets catches an extra export as well as a missing one.
  std::string names = command_output(std::string("nm -D --defined-only --format=posix ") +
                                     KORVATH_LIBRARY + " | cut -d' ' -f1");
  EXPECT_EQ(words_of(names), (std::set<std::string>{"buffersize_Pari", "eval_Pari",
                                                      "restart_Pari", "start_Pari", "stop_Pari"}));
}

TEST(Exports, NeedsTheHostByNameAndNoRunPath)
{
  std::string dynamic = command_output(std::string("readelf -d ") + KORVATH_LIBRARY);
  // This also guards the two checks below, which would pass on empty output if readelf failed.
  // They are separate because "RUNPATH" does not contain "RPATH".
  EXPECT_NE(dynamic.find("Shared library: [libmaplec.so]"), std::string::npos) << dynamic;
  EXPECT_EQ(dynamic.find("RPATH"), std::string::npos) << dynamic;
  EXPECT_EQ(dynamic.find("RUNPATH"), std::string::npos) << dynamic;
}

// Any library with the twelve functions under the name libmaplec.so can
// host korvath: it calls nothing else of the stand-in.
TEST(Exports, ImportsOnlyTheTwelveHostFunctions)
{
  // The grep keeps names with the host's prefixes, so imports from the C library and others do not
  // count. A host_ function would pass the filter and break the equality.
  std::string names = command_output(std::string("nm -D --undefined-only --format=posix ") +
                                     KORVATH_LIBRARY +
                                     " | cut -d' ' -f1 | grep -E '^(host_|Maple|IsMaple|EvalMaple|ToMaple)'");
  EXPECT_EQ(words_of(names),
            (std::set<std::string>{"MaplePrintf", "MapleRaiseError", "MapleNumArgs", "IsMapleString",
                                   "IsMapleInteger32", "EvalMapleStatement", "EvalMapleProc",
                                   "MapleToInteger32", "MapleToString", "ToMapleString",
                                   "ToMapleInteger", "ToMapleInteger64"}));
}

#endif

class Frame : public HostedLibrary {};

TEST_F(Frame, StartsClosedWithTheDefaultBound)
{
  // stop_Pari prints only when it closes an instance, so an empty transcript means that loading
  // opened none. It has to come before the first evaluation, which opens one.
  EXPECT_EQ(call("stop_Pari").transcript, printed({}));
  // 1 + 99998 is 99999 characters, the longest text that the bound of 100000 at load lets in.
  EXPECT_EQ(eval_value("1" + std::string(99998, ' ')), "1");
  EXPECT_EQ(eval(std::string(100000, ' ')).error(),
            "korvath.dll: not enough space in PARI DLL for input string");
}

TEST_F(Frame, ReloadStartsAfreshAndUnloadClosesTheInstance)
{
  // The bound and x are both moved away from their load values, so that anything surviving the
  // reload would be seen.
  ASSERT_EQ(set_bound(10000).value, "10000");
  ASSERT_EQ(eval_value("x = 7"), "7");
  // Shows that the open instance has its own SIGINT handler; without this, the checks after the
  // unload could pass with nothing having been restored.
  ASSERT_FALSE(has_default_handling(SIGINT));

  // The instance is still open here, so the library's unload routine has to close it before its
  // code is unmapped.
  ASSERT_EQ(1, host_unload());
  EXPECT_TRUE(has_default_handling(SIGINT));
  EXPECT_TRUE(has_default_handling(SIGSEGV));
  EXPECT_TRUE(has_default_handling(SIGFPE));

  ASSERT_EQ(0, host_load(KORVATH_LIBRARY));
  EXPECT_EQ(call("stop_Pari").transcript, printed({}));
  // Far over the 10000 set before the unload, so it passes only if the bound is back at 100000.
  EXPECT_EQ(eval_value(std::string(99999, ' ')), "0");
  EXPECT_TRUE(eval(std::string(100000, ' ')).raised);
  // An unassigned variable renders as its name; the old instance would have given 7.
  EXPECT_EQ(eval_value("x"), "x");
}
