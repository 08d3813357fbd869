# PARI: Debian's libpari-dev natively; for the Windows build, the static
# library that scripts/build-pari-mingw.sh leaves under PARI_ROOT.
set(PARI_ROOT "" CACHE PATH "Prefix holding include/pari and lib/libpari")
find_path(PARI_INCLUDE_DIR pari/pari.h HINTS ${PARI_ROOT}/include)
find_library(PARI_LIBRARY NAMES pari HINTS ${PARI_ROOT}/lib)
if(NOT PARI_INCLUDE_DIR OR NOT PARI_LIBRARY)
  message(FATAL_ERROR "PARI not found: install libpari-dev, or set PARI_ROOT")
endif()
add_library(PARI::pari UNKNOWN IMPORTED)
set_target_properties(PARI::pari PROPERTIES
  IMPORTED_LOCATION ${PARI_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${PARI_INCLUDE_DIR})
