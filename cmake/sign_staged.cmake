# Run by cpack after the install() tree is staged and before it is packed
# (CPACK_PRE_BUILD_SCRIPTS): signs the programs when a certificate is given,
# so that the zip and the installer carry the same signed exes.
if(KORVANE_SIGN_CERT)
  include(${CPACK_KORVANE_SOURCE_DIR}/cmake/signing.cmake)
  file(GLOB_RECURSE exes ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe)
  foreach(exe IN LISTS exes)
    korvane_sign(${exe})
  endforeach()
endif()
