/*
 * The library's state, and what happens when the platform loads and
 * unloads the library.
 *
 * The state starts from its load values at every load, also after an
 * earlier copy of the library was unloaded holding other values: both
 * words are static storage, initialised by the loader, never saved.
 */
#include "bridge.h"

int pari_started = 0;
int32_t string_bound = STRING_BOUND_AT_LOAD;

/* An unload while the process goes on must not leave PARI's stack
   allocated, nor its signal handlers registered: their code is about to
   be unmapped with the library. */
static void unload_notification(void)
{
  if (pari_started) close_step();
}

#if defined(_WIN32)

#include <windows.h>

/* At process end (reserved non-NULL) nothing is closed: the process is
   going away, and other threads may already have been stopped inside
   PARI. */
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
  (void)module;
  if (reason == DLL_PROCESS_DETACH && reserved == NULL) unload_notification();
  return TRUE;
}

#else

__attribute__((destructor)) static void elf_fini(void)
{
  unload_notification();
}

#endif
