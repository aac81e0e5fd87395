# Run by cpack after the install() tree is staged and before it is packed
# (CPACK_PRE_BUILD_SCRIPTS): signs the programs and the peer library's DLL
# when a certificate is given, so that the zip and the installer carry the
# same signed files.
if(KORVANE_SIGN_CERT)
  include(${CPACK_KORVANE_SOURCE_DIR}/cmake/signing.cmake)
  file(GLOB_RECURSE binaries ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe
    ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.dll)
  foreach(binary IN LISTS binaries)
    korvane_sign(${binary})
  endforeach()
endif()
