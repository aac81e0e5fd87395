# What Windows users get, installed by install() and packed by CPack
# (`make dist`, or `cpack --preset windows`): the two programs, the README
# for Windows users, the peer protocol and its example peer; and in the
# folder developer, the peer library: its header, and in x86 and x64 each
# the static library, the DLL, its import libraries (mingw-w64's and
# MSVC's) and its .def; the CMake package that finds them; both examples,
# the page on other languages and a README on building them.
# The text files have CR LF line ends. The zip comes from CPack's ZIP
# generator, the MSI from wixl, run by CPack's External generator
# (cmake/msi_package.cmake).
set(windows_text ${CMAKE_BINARY_DIR}/windows-text)
set(windows_text_files ${windows_text}/README.txt ${windows_text}/peer-protocol.txt
  ${windows_text}/minimal_peer.c)
set(developer_text_files ${windows_text}/developer/README.txt
  ${windows_text}/developer/korvane_peer.h ${windows_text}/developer/minimal_peer.c
  ${windows_text}/developer/monitor.c ${windows_text}/developer/peer-languages.txt)
add_custom_command(OUTPUT ${windows_text_files} ${developer_text_files}
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/windows_text.py ${CMAKE_SOURCE_DIR} ${windows_text}
    ${PROJECT_VERSION}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/windows_text.py ${CMAKE_SOURCE_DIR}/docs/README-windows.txt
    ${CMAKE_SOURCE_DIR}/docs/peer-protocol.md ${CMAKE_SOURCE_DIR}/docs/examples/minimal_peer.c
    ${CMAKE_SOURCE_DIR}/docs/README-developer.txt ${CMAKE_SOURCE_DIR}/peer_library/korvane_peer.h
    ${CMAKE_SOURCE_DIR}/docs/examples/monitor.c ${CMAKE_SOURCE_DIR}/docs/peer-languages.md
  COMMENT "Text files for Windows users")
add_custom_target(korvane_windows_text ALL DEPENDS ${windows_text_files} ${developer_text_files})

install(TARGETS korvane korvane-peer RUNTIME DESTINATION .)
install(FILES ${windows_text_files} DESTINATION .)
# The libraries as the builds made them: the DLL's import library is its
# ARCHIVE part; the 64-bit ones come from the build in x64 (cmake/windows.cmake).
install(TARGETS korvane_peer_static ARCHIVE DESTINATION developer/x86)
install(TARGETS korvane_peer_dll RUNTIME DESTINATION developer/x86 ARCHIVE DESTINATION developer/x86)
install(FILES ${CMAKE_BINARY_DIR}/korvane_peer.lib ${CMAKE_BINARY_DIR}/korvane_peer.def
  DESTINATION developer/x86)
install(FILES ${KORVANE_X64_LIBRARIES} DESTINATION developer/x64)
install(FILES ${developer_text_files} DESTINATION developer)
# find_package(korvane_peer CONFIG) with the folder developer on
# CMAKE_PREFIX_PATH (or as korvane_peer_DIR): one package for both bitnesses.
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/korvane_peer-config-version.cmake
  VERSION ${PROJECT_VERSION}.${KORVANE_VERSION_PATCH} COMPATIBILITY SameMajorVersion
  ARCH_INDEPENDENT)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/korvane_peer-config.cmake
  ${CMAKE_BINARY_DIR}/korvane_peer-config-version.cmake DESTINATION developer)

# The installer's custom action that asks the programs running from the
# install folder to end before their files go (installer/end_running.cpp):
# a DLL kept in the MSI, never installed; cmake/msi_package.cmake takes it
# from here.
add_library(korvane_end_running SHARED ${CMAKE_SOURCE_DIR}/installer/end_running.cpp)
target_include_directories(korvane_end_running PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(korvane_end_running PRIVATE ${KORVANE_WARNINGS} ${KORVANE_PRODUCT_OPTIONS})
target_compile_definitions(korvane_end_running PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX
  ${KORVANE_PRODUCT_DEFINITIONS})
target_link_libraries(korvane_end_running PRIVATE msi user32)
# The installer finds the entry by its plain name, without the @4 of stdcall.
target_link_options(korvane_end_running PRIVATE ${KORVANE_STATIC_LINK} -Wl,--kill-at
  -Wl,--gc-sections -s)
set_target_properties(korvane_end_running PROPERTIES PREFIX "" OUTPUT_NAME end_running
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/installer
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/installer)
set(CPACK_KORVANE_END_RUNNING_DLL ${CMAKE_BINARY_DIR}/installer/end_running.dll)

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "Korvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A character screen for a local program, over a named pipe")
set(CPACK_PACKAGE_FILE_NAME korvane-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_VERSION_PATCH ${KORVANE_VERSION_PATCH})
set(CPACK_GENERATOR ZIP External)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/msi_package.cmake)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/sign_staged.cmake)
# NAME.sha256 beside each package (cmake/package_checksums.cmake).
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_checksums.cmake)
set(CPACK_KORVANE_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_SOURCE_DIR}/build)
include(CPack)
