# The native build of the platform-free code, under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set(KORVANE_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_compile_options(korvane_portable PRIVATE ${KORVANE_SANITIZE} -g)
target_link_options(korvane_portable PUBLIC ${KORVANE_SANITIZE})

add_subdirectory(${KORVANE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_subdirectory(tests/native)
