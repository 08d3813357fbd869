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

static void open_pari(void)
{
  pari_init(PARI_STACK_BYTES, PARI_PRIME_LIMIT);
  choose_precision_and_format();
  guard_new_instance();
}

static void close_pari(void)
{
  pari_close();
  unguard_closed_instance();
}

void open_step(void)
{
  open_pari();
  pari_started = 1;
}

void close_step(void)
{
  close_pari();
  pari_started = 0;
}

extern "C" MapleObject KORVATH_STDCALL start_Pari(MapleKernel kernel, MapleObject arguments)
{
  (void)arguments;
  if (pari_started != 1) {
    open_pari();
    MaplePrintf(kernel, TEXT_STARTED);
    pari_started = 1;
  }
  return ToMapleInteger(kernel, 1);
}

extern "C" MapleObject KORVATH_STDCALL stop_Pari(MapleKernel kernel, MapleObject arguments)
{
  (void)arguments;
  if (pari_started != 0) {
    close_pari();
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
