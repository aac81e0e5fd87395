# Native builds of the platform-free code. By default the tests, under
# AddressSanitizer and UndefinedBehaviorSanitizer; KORVANE_FUZZ builds the
# libFuzzer targets instead, KORVANE_BENCH the optimised benchmark.
option(KORVANE_FUZZ "Build the fuzz targets instead of the tests" OFF)
option(KORVANE_BENCH "Build the optimised benchmark instead of the tests" OFF)

set(KORVANE_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

if(KORVANE_BENCH)
  # Measured as it ships: optimised, nothing instrumented.
  set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
  add_subdirectory(bench)
elseif(KORVANE_FUZZ)
  # Coverage feedback for the libraries; the fuzz targets link libFuzzer.
  target_compile_options(korvane_portable PRIVATE ${KORVANE_SANITIZE} -fsanitize=fuzzer-no-link -g)
  target_link_options(korvane_portable PUBLIC ${KORVANE_SANITIZE})
  target_compile_options(korvane_peer_core PRIVATE ${KORVANE_SANITIZE} -fsanitize=fuzzer-no-link -g)
  target_link_options(korvane_peer_core PUBLIC ${KORVANE_SANITIZE})
  add_subdirectory(tests/fuzz)
  add_subdirectory(peer_library/tests/support)
  add_subdirectory(peer_library/tests/fuzz)
else()
  target_compile_options(korvane_portable PRIVATE ${KORVANE_SANITIZE} -g)
  target_link_options(korvane_portable PUBLIC ${KORVANE_SANITIZE})
  target_compile_options(korvane_peer_core PRIVATE ${KORVANE_SANITIZE} -g)
  target_link_options(korvane_peer_core PUBLIC ${KORVANE_SANITIZE})
  if(BUILD_TESTING)
    include(cmake/googletest.cmake)
    add_subdirectory(tests/native)
    add_subdirectory(peer_library/tests/support)
    add_subdirectory(peer_library/tests/native)
  endif()
endif()
