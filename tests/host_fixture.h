// A Maple session around korvath, through the stand-in host: each test
// loads the library fresh and unloads it at the end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maple_host.h"

// What one call did, as Maple would see it.
struct Outcome {
  MapleObject result = nullptr;
  bool raised = false;
  std::string value;                    // a returned string, or an integer's decimal form
  std::vector<std::string> transcript;  // "print: ..." and "error: ..." in order

  std::string error() const;  // the last raised text, or "" when none
};

std::vector<std::string> printed(std::initializer_list<const char *> lines);

extern const char ERROR_HEADER[];
extern const char CLOSED_AFTER_FAILURE[];
extern const char STARTED[];
extern const char STOPPED[];
extern const char RESTARTED[];

class HostedLibrary : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual bool raise_returns() const { return true; }

  Outcome call(const char *entry, std::vector<MapleObject> members = {});
  Outcome eval(const std::string &gp_text);
  std::string eval_value(const std::string &gp_text);  // the value, or "error: ..."
  Outcome set_bound(int64_t bound);

  // Whether an instance is open; asks stop_Pari, so it closes it.
  bool instance_was_open();
};

// The same cases with a raise that returns, and with one that jumps back
// to the host as Maple's does.
class EveryRaiseMode : public HostedLibrary, public ::testing::WithParamInterface<bool> {
 protected:
  bool raise_returns() const override { return GetParam(); }
};

std::string raise_mode_name(const ::testing::TestParamInfo<bool> &info);

// Whether the process leaves the signal to its default action: PARI's
// handlers are there exactly while an instance is open.
bool has_default_handling(int signal_number);

// Captures what the process writes on file descriptor 1.
class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  std::string text();  // stops capturing; what was written meanwhile

 private:
  std::string text_;
  bool collecting_;
};
