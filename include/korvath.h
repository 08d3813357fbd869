/*
 * korvath.h: the five entry points that Maple calls.
 *
 * Maple binds each one with define_external(..., MAPLE, LIB="korvath.so")
 * (korvath.dll on Windows).  Every entry point takes Maple's kernel handle
 * and the sequence of the Maple arguments, and returns one Maple value, or
 * the null object (0) after it has raised a Maple error.
 *
 * The library drives one PARI instance per process.  Its state is
 * process-global and unguarded: the host makes one call at a time.
 */
#ifndef KORVATH_H
#define KORVATH_H

#include "maplec.h"

#if defined(_WIN32)
#define KORVATH_API
#else
#define KORVATH_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * start_Pari() opens the PARI instance unless one is open.  When it opens
 * one it prints "PARI 2.3.0 initialized.".  Returns the integer 1.
 * Arguments are ignored.
 */
KORVATH_API MapleObject KORVATH_STDCALL start_Pari(MapleKernel kernel, MapleObject arguments);

/*
 * stop_Pari() closes the instance if one is open, and then prints
 * "PARI 2.3.0 closed.".  Every GP variable and value goes with it; the
 * output format stays.  Returns the integer 0.  Arguments are ignored.
 */
KORVATH_API MapleObject KORVATH_STDCALL stop_Pari(MapleKernel kernel, MapleObject arguments);

/*
 * restart_Pari() closes the instance if one is open, opens a new one and
 * prints "PARI 2.3.0 restarted and initialized.".  Returns the integer 1.
 * Arguments are ignored.
 */
KORVATH_API MapleObject KORVATH_STDCALL restart_Pari(MapleKernel kernel, MapleObject arguments);

/*
 * eval_Pari(text) evaluates one Maple string as a sequence of GP
 * statements, opening the instance silently if none is open, and returns
 * the value of the last statement as PARI renders it.  PARI also prints
 * the value in its raw format on the process's standard output.
 *
 * Errors, raised as Maple errors:
 *   "expecting 1 argument: a string"
 *   "korvath.dll: not enough space in PARI DLL for input string"
 *       the text has string_bound characters or more; nothing is evaluated
 *   "korvath.dll: not enough space in PARI DLL for output string"
 *       the rendered value has string_bound characters or more; what the
 *       text did stays, and so does the instance
 *   " [PARI error message]:\n  " followed by PARI's generic text
 *       PARI raised an error; the instance is closed first, and
 *       "error processing: PARI 2.3.0 closed!" is printed
 *   "korvath.dll: some shit happend"
 *       the text or its rendering was empty; closed and printed as above
 */
KORVATH_API MapleObject KORVATH_STDCALL eval_Pari(MapleKernel kernel, MapleObject arguments);

/*
 * buffersize_Pari(n) sets string_bound, the bound on the length of the
 * strings passed in either direction (100000 at load), to |n|, raised to
 * 10000 when it is below that.  Returns the new bound.  Anything but one
 * integer within 32 bits raises "expecting 1 argument: a positive integer
 * (= max for the string length between Pari and Maple)" and leaves the
 * bound as it was.
 */
KORVATH_API MapleObject KORVATH_STDCALL buffersize_Pari(MapleKernel kernel, MapleObject arguments);

#ifdef __cplusplus
}
#endif

#endif
