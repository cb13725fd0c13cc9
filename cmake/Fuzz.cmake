# libFuzzer targets for the decoder and the file reader (fuzz/), built with
# clang apart from the usual builds:
#   cmake -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DPELORIN_FUZZ=ON \
#         -DPELORIN_GUI=OFF -DPELORIN_BENCH=OFF
#   cmake --build build-fuzz --target fuzz_decode fuzz_read
option(PELORIN_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)
if(PELORIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PELORIN_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Coverage feedback from every library the targets reach, and sanitizers
  # (cmake/Sanitizers.cmake, included after this) that turn a quiet fault
  # into a crash the fuzzer sees.
  add_compile_options(-fsanitize=fuzzer-no-link)
  if(NOT PELORIN_SANITIZE)
    set(PELORIN_SANITIZE "address;undefined")
  endif()
endif()
