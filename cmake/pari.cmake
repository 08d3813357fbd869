# PARI: Debian's libpari-dev natively; for the Windows build, the static
# library that scripts/build-pari-mingw.sh leaves under PARI_ROOT.
set(PARI_ROOT "" CACHE PATH "Prefix holding include/pari and lib/libpari")
# A given PARI_ROOT is searched alone and as it is: a cross build
# otherwise looks only inside the target's system root.
if(PARI_ROOT)
  set(pari_search_options NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endif()
find_path(PARI_INCLUDE_DIR pari/pari.h HINTS ${PARI_ROOT}/include ${pari_search_options})
if(WIN32)
  # Static, so that korvath.dll carries PARI inside it.  PARI needs no
  # Windows library beyond those MinGW links by default.
  set(pari_library_names libpari.a)
else()
  set(pari_library_names pari)
endif()
find_library(PARI_LIBRARY NAMES ${pari_library_names} HINTS ${PARI_ROOT}/lib ${pari_search_options})
if(NOT PARI_INCLUDE_DIR OR NOT PARI_LIBRARY)
  message(FATAL_ERROR "PARI not found: install libpari-dev, or set PARI_ROOT")
endif()
add_library(PARI::pari UNKNOWN IMPORTED)
set_target_properties(PARI::pari PROPERTIES
  IMPORTED_LOCATION ${PARI_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${PARI_INCLUDE_DIR})
