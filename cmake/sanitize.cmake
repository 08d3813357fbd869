# KORVATH_SANITIZE builds every target with the sanitizers it names
# (-DKORVATH_SANITIZE=address,undefined): the test suite's sanitizer leg,
# and the fuzzer.  KORVATH_FUZZ adds libFuzzer's coverage to the library
# and the host and builds tests/fuzz; it needs clang.
set(KORVATH_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined")
option(KORVATH_FUZZ "Build the libFuzzer target (clang)" OFF)

if(KORVATH_SANITIZE)
  # A finding stops the run, so that no test can pass over one.
  add_compile_options(-fsanitize=${KORVATH_SANITIZE} -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${KORVATH_SANITIZE})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # korvath.so is loaded with dlopen and linked with --no-undefined, so
    # every module takes the runtime as a shared library, as with gcc.
    add_link_options(-shared-libsan)
  endif()
endif()
if(KORVATH_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
