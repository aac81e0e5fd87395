# The Korvane peer library for CMake projects, found with
#   find_package(korvane_peer CONFIG REQUIRED)
# when this folder is on CMAKE_PREFIX_PATH or is korvane_peer_DIR. It gives
#   korvane_peer::static  the static library (mingw-w64 only)
#   korvane_peer::shared  korvane_peer.dll, through its import library:
#                         korvane_peer.lib with MSVC, libkorvane_peer.dll.a
#                         with mingw-w64
# from the folder x86 or x64, as the project's pointers are 4 or 8 bytes.
# Both carry korvane_peer.h's folder; the shared one defines KORVANE_PEER_DLL.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_korvane_peer_libraries ${CMAKE_CURRENT_LIST_DIR}/x64)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_korvane_peer_libraries ${CMAKE_CURRENT_LIST_DIR}/x86)
else()
  set(korvane_peer_FOUND FALSE)
  set(korvane_peer_NOT_FOUND_MESSAGE
    "korvane_peer: for 32-bit or 64-bit Windows only (CMAKE_SIZEOF_VOID_P is '${CMAKE_SIZEOF_VOID_P}')")
  return()
endif()

if(NOT TARGET korvane_peer::shared)
  add_library(korvane_peer::shared SHARED IMPORTED)
  if(MSVC)
    set(_korvane_peer_import ${_korvane_peer_libraries}/korvane_peer.lib)
  else()
    set(_korvane_peer_import ${_korvane_peer_libraries}/libkorvane_peer.dll.a)
  endif()
  set_target_properties(korvane_peer::shared PROPERTIES
    IMPORTED_LOCATION ${_korvane_peer_libraries}/korvane_peer.dll
    IMPORTED_IMPLIB ${_korvane_peer_import}
    INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR}
    INTERFACE_COMPILE_DEFINITIONS KORVANE_PEER_DLL)
  unset(_korvane_peer_import)
endif()

# mingw-w64's objects need its runtime, which MSVC's linker does not have.
if(NOT MSVC AND NOT TARGET korvane_peer::static)
  add_library(korvane_peer::static STATIC IMPORTED)
  set_target_properties(korvane_peer::static PROPERTIES
    IMPORTED_LOCATION ${_korvane_peer_libraries}/libkorvane_peer.a
    INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR}
    INTERFACE_LINK_LIBRARIES advapi32)
endif()
unset(_korvane_peer_libraries)
