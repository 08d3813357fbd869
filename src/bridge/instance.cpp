/*
 * Opening and closing the one PARI instance of the process, and the
 * three entry points that do it on Maple's request.
 */
#include <pari/pari.h>

#include "bridge.h"

/* PARI keeps its output format (format letter, digits shown, output
   mode, TeX style) in storage that outlives pari_close, and each
   pari_init leaves it as GP code last set it.  Only the first open of
   this copy of the library chooses it. */
static int output_format_chosen = 0;

static void choose_precision_and_format(void)
{
  pariout_t *format = GP_DATA->fmt;
  long digits_shown = format->sigd;
  long precision_words;
  setrealprecision(PARI_WORKING_DIGITS, &precision_words);
  if (output_format_chosen) {
    format->sigd = digits_shown;
  } else {
    format->format = 'g';
    output_format_chosen = 1;
  }
}

void open_step(void)
{
  pari_init(PARI_STACK_BYTES, PARI_PRIME_LIMIT);
  choose_precision_and_format();
  pari_started = 1;
}

void close_step(void)
{
  pari_close();
  pari_started = 0;
}

extern "C" MapleObject KORVATH_STDCALL start_Pari(MapleKernel kernel, MapleObject arguments)
{
  (void)arguments;
  if (pari_started != 1) {
    pari_init(PARI_STACK_BYTES, PARI_PRIME_LIMIT);
    choose_precision_and_format();
    MaplePrintf(kernel, TEXT_STARTED);
    pari_started = 1;
  }
  return ToMapleInteger(kernel, 1);
}

extern "C" MapleObject KORVATH_STDCALL stop_Pari(MapleKernel kernel, MapleObject arguments)
{
  (void)arguments;
  if (pari_started != 0) {
    pari_close();
    MaplePrintf(kernel, TEXT_STOPPED);
    pari_started = 0;
  }
  return ToMapleInteger(kernel, 0);
}

extern "C" MapleObject KORVATH_STDCALL restart_Pari(MapleKernel kernel, MapleObject arguments)
{
  (void)arguments;
  if (pari_started != 0) close_step();
  open_step();
  MaplePrintf(kernel, TEXT_RESTARTED);
  return ToMapleInteger(kernel, pari_started);
}
