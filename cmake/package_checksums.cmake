# Run by cpack once it has made each package (CPACK_POST_BUILD_SCRIPTS), after
# any signing: writes the package's SHA-256 beside it, as NAME.sha256 in
# sha256sum's format ("HASH  NAME", lower-case hex), so that
# `sha256sum -c NAME.sha256` checks a download in the folder that holds both.
# The External generator's description of its package (NAME.json, which
# `make dist` removes) is not one.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${package} NAME)
  if(name MATCHES "\\.json$")
    continue()
  endif()
  file(SHA256 ${package} hash)
  file(WRITE ${CPACK_PACKAGE_DIRECTORY}/${name}.sha256 "${hash}  ${name}\n")
  message(STATUS "checksum: ${CPACK_PACKAGE_DIRECTORY}/${name}.sha256")
endforeach()
