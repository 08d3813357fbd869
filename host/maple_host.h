/*
 * maple_host.h: the test side of the stand-in Maple host.
 *
 * libmaplec provides the twelve host functions of maplec.h; this header
 * is what a test or a runner uses to play Maple around them: make values,
 * load the library and call its entry points by name, and read back what
 * the library printed and raised.  Nothing here is part of the ABI that
 * korvath relies on.
 *
 * The stand-in is single-threaded, like the library it hosts.
 */
#ifndef KORVATH_MAPLE_HOST_H
#define KORVATH_MAPLE_HOST_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "maplec.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef MapleObject(KORVATH_STDCALL *maple_entry_point)(MapleKernel, MapleObject);

/* ---- the session ---- */

MAPLEC_API MapleKernel host_kernel(void);
/* Drops every value and every record; the loaded library stays. */
MAPLEC_API void host_reset(void);
/* Real Maple's raise does not return: it unwinds to the host's own call
   of the entry point.  1 (the default) makes MapleRaiseError return. */
MAPLEC_API void host_set_raise_returns(int returns);

/* ---- values ---- */

enum host_value_kind {
  HOST_NOT_A_VALUE,
  HOST_STRING,
  HOST_INTEGER,
  HOST_FLOAT,
  HOST_LIST,
  HOST_PROCEDURE,
  HOST_SEQUENCE
};

MAPLEC_API MapleObject host_string(const char *chars, size_t length);
MAPLEC_API MapleObject host_cstring(const char *text);
MAPLEC_API MapleObject host_integer(int64_t value);
/* Any size: "-123", "99999999999999999999999". */
MAPLEC_API MapleObject host_integer_text(const char *decimal);
MAPLEC_API MapleObject host_float(double value);
/* A value that is neither a string nor a number. */
MAPLEC_API MapleObject host_list(void);
MAPLEC_API MapleObject host_sequence(int count, const MapleObject *members);

MAPLEC_API enum host_value_kind host_kind(MapleObject value);
/* The characters of a string value, and their number. */
MAPLEC_API const char *host_string_chars(MapleObject value, size_t *length);
/* Decimal form of an integer value. */
MAPLEC_API const char *host_integer_decimal(MapleObject value);

/* ---- the hosted library ---- */

/* dlopen/LoadLibrary; 0 on success. */
MAPLEC_API int host_load(const char *path);
/* Unloads it; returns 1 when the library really left the process. */
MAPLEC_API int host_unload(void);
MAPLEC_API maple_entry_point host_entry(const char *name);
/* Calls an entry point as Maple does: a raise that does not return lands
   back here, and the call returns the null object. */
MAPLEC_API MapleObject host_call_entry(maple_entry_point entry, MapleObject arguments);
MAPLEC_API MapleObject host_call(const char *name, MapleObject arguments);

/* ---- what the library did ---- */

MAPLEC_API size_t host_print_count(void);
MAPLEC_API const char *host_print(size_t index);
MAPLEC_API size_t host_error_count(void);
MAPLEC_API const char *host_error(size_t index);
/* Prints and errors in the order they came: "print: TEXT", "error: TEXT". */
MAPLEC_API size_t host_transcript_count(void);
MAPLEC_API const char *host_transcript(size_t index);
/* Collects what the process writes on file descriptor 1, where PARI's
   raw print goes, from host_collect_stdout() (0 on success) until
   host_collected_stdout(), which gives it back, valid until the next
   collection. */
MAPLEC_API int host_collect_stdout(void);
MAPLEC_API const char *host_collected_stdout(size_t *length);
/* Misuse of the host interface: a per-cent sign or a line end at the end
   of a printed or raised text, a foreign kernel handle, a value the host
   never made, a statement it cannot evaluate. */
MAPLEC_API size_t host_fault_count(void);
MAPLEC_API const char *host_fault(size_t index);

#ifdef __cplusplus
}
#endif

#endif
