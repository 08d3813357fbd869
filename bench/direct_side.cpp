// The same GP texts handed to PARI with no bridge around them.
#include <pari/pari.h>

#include "bench.h"
#include "bridge.h"

namespace {

// What the bridge hands back: a GP string as its characters, anything
// else as PARI renders it.
char *rendering(GEN value)
{
  return typ(value) == t_STR ? pari_strdup(GSTR(value)) : GENtostr(value);
}

void evaluate(const char *gp_text, bool raw_print)
{
  pari_sp stack_mark = avma;
  GEN value = gp_read_str(gp_text);
  if (raw_print) brute(value, 'e', -1);
  char *rendered = rendering(value);
  benchmark::DoNotOptimize(rendered);
  pari_free(rendered);
  set_avma(stack_mark);
}

}  // namespace

bool direct_rendering(const char *gp_text, std::string *rendered)
{
  pari_sp stack_mark = avma;
  char *volatile text = nullptr;
  pari_CATCH(CATCH_ALL) {}
  pari_TRY { text = rendering(gp_read_str(gp_text)); }
  pari_ENDCATCH;
  set_avma(stack_mark);
  if (!text) return false;
  rendered->assign(text);
  pari_free(text);
  return true;
}

void direct_evaluation(const char *gp_text) { evaluate(gp_text, false); }

void direct_evaluation_printing(const char *gp_text) { evaluate(gp_text, true); }

void direct_failing_cycle(const char *gp_text)
{
  pari_init(PARI_STACK_BYTES, PARI_PRIME_LIMIT);
  pari_CATCH(CATCH_ALL) {}
  pari_TRY { gp_read_str(gp_text); }
  pari_ENDCATCH;
  pari_close();
}
