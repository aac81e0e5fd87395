# GoogleTest, found rather than named by path. A native build uses the
# installed package (libgtest-dev); the cross build compiles Debian's
# packaged source (googletest) with mingw-w64, since no Windows build of it
# is packaged. Either way the tests link gtest_main.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest CONFIG REQUIRED)
  add_library(gtest_main ALIAS GTest::gtest_main)
else()
  find_path(GOOGLETEST_SOURCE_DIR googletest/include/gtest/gtest.h
    PATH_SUFFIXES src/googletest NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
