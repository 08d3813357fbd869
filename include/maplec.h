/*
 * maplec.h: the external-call interface of the Maple host, as korvath uses it.
 *
 * These are the twelve functions that a host library named libmaplec.so
 * (maplec.dll on Windows) provides.  korvath imports them by name only, so
 * any library with this ABI can stand in: Maple's own, or the project's
 * test host in host/.
 *
 * On 32-bit Windows the ten functions with fixed arguments use the
 * standard calling convention and are imported under their decorated
 * names (_MapleNumArgs@8, ...); the two variadic ones use cdecl.
 */
#ifndef KORVATH_MAPLEC_H
#define KORVATH_MAPLEC_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define KORVATH_STDCALL __stdcall
#else
#define KORVATH_STDCALL
#endif

#if defined(_WIN32)
#if defined(MAPLEC_BUILDING)
#define MAPLEC_API __declspec(dllexport)
#else
#define MAPLEC_API __declspec(dllimport)
#endif
#else
#define MAPLEC_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct maple_kernel *MapleKernel; /* the host's kernel handle */
typedef void *MapleObject;                /* a host value; 0 is the null object */

/* An argument sequence is an array of MapleObject: element i is member i
   for i = 1..count, and element 0 belongs to the host. */

MAPLEC_API int MaplePrintf(MapleKernel kernel, const char *format, ...);
MAPLEC_API void KORVATH_STDCALL MapleRaiseError(MapleKernel kernel, const char *text);
MAPLEC_API long KORVATH_STDCALL MapleNumArgs(MapleKernel kernel, MapleObject sequence);
MAPLEC_API int KORVATH_STDCALL IsMapleString(MapleKernel kernel, MapleObject value);
MAPLEC_API int KORVATH_STDCALL IsMapleInteger32(MapleKernel kernel, MapleObject value);
MAPLEC_API MapleObject KORVATH_STDCALL EvalMapleStatement(MapleKernel kernel,
                                                          const char *statement);
MAPLEC_API MapleObject EvalMapleProc(MapleKernel kernel, MapleObject procedure, int count, ...);
MAPLEC_API int32_t KORVATH_STDCALL MapleToInteger32(MapleKernel kernel, MapleObject value);
MAPLEC_API char *KORVATH_STDCALL MapleToString(MapleKernel kernel, MapleObject value);
MAPLEC_API MapleObject KORVATH_STDCALL ToMapleString(MapleKernel kernel, const char *text);
MAPLEC_API MapleObject KORVATH_STDCALL ToMapleInteger(MapleKernel kernel, long value);
MAPLEC_API MapleObject KORVATH_STDCALL ToMapleInteger64(MapleKernel kernel, int64_t value);

#ifdef __cplusplus
}
#endif

#endif
