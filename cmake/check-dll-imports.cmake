# Checks what korvath.dll imports, as objdump reads it from the file:
#
#   cmake -DOBJDUMP=i686-w64-mingw32-objdump -DDLL=korvath.dll -P check-dll-imports.cmake
#
# A Maple user copies korvath.dll alone.  So it may import from maplec.dll,
# which Maple has loaded before it, exactly the names that Maple's own
# maplec.dll exports (stdcall functions decorated the MSVC way, the two
# variadic ones plain), and otherwise only from DLLs that every Windows
# has: no MinGW runtime, no winpthreads, no PARI DLL.
cmake_minimum_required(VERSION 3.25)

set(expected_host_names
  EvalMapleProc MaplePrintf
  _EvalMapleStatement@8 _IsMapleInteger32@8 _IsMapleString@8 _MapleNumArgs@8
  _MapleRaiseError@8 _MapleToInteger32@8 _MapleToString@8 _ToMapleInteger64@12
  _ToMapleInteger@8 _ToMapleString@8)
set(system_dlls advapi32.dll kernel32.dll msvcrt.dll)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed: ${status}")
endif()

set(failures "")
string(REGEX MATCHALL "DLL Name: [^\n]+" dll_lines "${dump}")
foreach(line IN LISTS dll_lines)
  string(REPLACE "DLL Name: " "" dll "${line}")
  message(STATUS "imports from ${dll}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll STREQUAL "maplec.dll" AND NOT dll IN_LIST system_dlls)
    string(APPEND failures "  imports from ${dll}, which Windows does not have\n")
  endif()
endforeach()

# Under "DLL Name: maplec.dll", a heading line, then one line per import
# whose last field is the name.
if(NOT dump MATCHES "DLL Name: maplec\\.dll\n[^\n]*\n((\t[^\n]*\n)*)")
  string(APPEND failures "  imports nothing from maplec.dll\n")
endif()
string(REGEX MATCHALL "[^ \t\n]+\n" host_names "${CMAKE_MATCH_1}")
string(REPLACE "\n" "" host_names "${host_names}")
list(SORT host_names)
list(SORT expected_host_names)
message(STATUS "from maplec.dll: ${host_names}")
if(NOT host_names STREQUAL expected_host_names)
  string(APPEND failures
    "  imports from maplec.dll\n    ${host_names}\n  instead of\n    ${expected_host_names}\n")
endif()

if(failures)
  message(FATAL_ERROR "${DLL}:\n${failures}")
endif()
