# libFuzzer targets (fuzz/), only with clang: configure with CC=clang CXX=clang++ and
# -DQRV47_BUILD_FUZZ=ON, and compile everything with -fsanitize=fuzzer-no-link so the
# libraries report coverage.  scripts/fuzz.sh does all of this in build-fuzz.
option(QRV47_BUILD_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(QRV47_BUILD_FUZZ)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_subdirectory(fuzz)
  else()
    message(WARNING "QRV47_BUILD_FUZZ needs clang; the fuzz targets are left out")
  endif()
endif()
