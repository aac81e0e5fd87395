# CPack's External generator runs this with the install() tree staged in
# CPACK_TEMPORARY_DIRECTORY: it writes the MSI with wixl (msitools) and, when
# a certificate is given, signs it (cmake/signing.cmake).
find_program(WIXL wixl REQUIRED)

file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE ${CPACK_TEMPORARY_DIRECTORY}
  ${CPACK_TEMPORARY_DIRECTORY}/*)
list(SORT staged)
# wixl takes file names relative to the folder it runs in: the top of
# CPack's work folder here.
file(RELATIVE_PATH stage ${CPACK_TOPLEVEL_DIRECTORY} ${CPACK_TEMPORARY_DIRECTORY})
set(KORVANE_MSI_FILES "")
set(KORVANE_MSI_COMPONENT_REFS "")
set(n 0)
foreach(file IN LISTS staged)
  if(file MATCHES "/")
    message(FATAL_ERROR "msi_package: ${file}: the installer holds one folder only")
  endif()
  math(EXPR n "${n} + 1")
  string(APPEND KORVANE_MSI_FILES
    "            <Component Id=\"File${n}\" Guid=\"*\">\n"
    "              <File Id=\"File${n}\" Name=\"${file}\" Source=\"${stage}/${file}\"/>\n"
    "              <RegistryValue Root=\"HKCU\" Key=\"Software\\Korvane\" Name=\"${file}\" Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>\n"
    "            </Component>\n")
  string(APPEND KORVANE_MSI_COMPONENT_REFS "      <ComponentRef Id=\"File${n}\"/>\n")
endforeach()
if(n EQUAL 0)
  message(FATAL_ERROR "msi_package: nothing staged in ${CPACK_TEMPORARY_DIRECTORY}")
endif()

set(PROJECT_VERSION ${CPACK_PACKAGE_VERSION})
set(KORVANE_MSI_VERSION ${CPACK_PACKAGE_VERSION_MAJOR}.${CPACK_PACKAGE_VERSION_MINOR}.${CPACK_PACKAGE_VERSION_PATCH})
file(COPY ${CPACK_KORVANE_SOURCE_DIR}/res/korvane.ico DESTINATION ${CPACK_TOPLEVEL_DIRECTORY})
set(KORVANE_ICON korvane.ico)
set(wxs ${CPACK_TOPLEVEL_DIRECTORY}/korvane.wxs)
configure_file(${CPACK_KORVANE_SOURCE_DIR}/cmake/korvane.wxs.in ${wxs} @ONLY)

# Written beside the staging folder; cpack copies it to the package folder.
set(msi ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
execute_process(COMMAND ${WIXL} --arch x86 -o ${msi} ${wxs}
  WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "msi_package: wixl failed on ${wxs}")
endif()
if(KORVANE_SIGN_CERT)
  include(${CPACK_KORVANE_SOURCE_DIR}/cmake/signing.cmake)
  korvane_sign(${msi})
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
