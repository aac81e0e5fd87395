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
# The top folder's files, then each subfolder, at any depth, as a
# <Directory> of its own inside its parent's. Each file's component is kept
# by a value under HKCU, as a per-user install wants, named for the file's
# path; each subfolder has a component of its own that removes it on
# uninstall, as InstallFolder does the top folder (cmake/korvane.wxs.in).
set(KORVANE_MSI_FILES "")
set(KORVANE_MSI_COMPONENT_REFS "")
set(top_files "")
foreach(file IN LISTS staged)
  if(NOT file MATCHES "/")
    list(APPEND top_files ${file})
  endif()
endforeach()

set(n 0)
function(add_file_components indent)
  foreach(file IN LISTS ARGN)
    math(EXPR n "${n} + 1")
    string(REPLACE "/" "\\" value_name "${file}")
    get_filename_component(name "${file}" NAME)
    string(APPEND KORVANE_MSI_FILES
      "${indent}<Component Id=\"File${n}\" Guid=\"*\">\n"
      "${indent}  <File Id=\"File${n}\" Name=\"${name}\" Source=\"${stage}/${file}\"/>\n"
      "${indent}  <RegistryValue Root=\"HKCU\" Key=\"Software\\Korvane\" Name=\"${value_name}\" Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>\n"
      "${indent}</Component>\n")
    string(APPEND KORVANE_MSI_COMPONENT_REFS "      <ComponentRef Id=\"File${n}\"/>\n")
  endforeach()
  set(n ${n} PARENT_SCOPE)
  set(KORVANE_MSI_FILES "${KORVANE_MSI_FILES}" PARENT_SCOPE)
  set(KORVANE_MSI_COMPONENT_REFS "${KORVANE_MSI_COMPONENT_REFS}" PARENT_SCOPE)
endfunction()

add_file_components("            " ${top_files})
# korvane.exe's File Id, for the custom action that starts it again after an
# upgrade or a repair (cmake/korvane.wxs.in).
list(FIND top_files korvane.exe display)
if(display EQUAL -1)
  message(FATAL_ERROR "msi_package: no korvane.exe staged in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
math(EXPR display "${display} + 1")
set(KORVANE_MSI_DISPLAY_FILE File${display})

# The subfolders of parent ("" for the top, else its path and a slash), each
# with its files, then its own subfolders.
set(f 0)
function(add_folders parent indent)
  set(folders "")
  foreach(file IN LISTS staged)
    if(file MATCHES "^${parent}([^/]+)/")
      list(APPEND folders ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    math(EXPR f "${f} + 1")
    set(path ${parent}${folder})
    string(REPLACE "/" "\\" value_name "${path}")
    set(folder_files "")
    foreach(file IN LISTS staged)
      if(file MATCHES "^${path}/[^/]+$")
        list(APPEND folder_files ${file})
      endif()
    endforeach()
    string(APPEND KORVANE_MSI_FILES
      "${indent}<Directory Id=\"Folder${f}\" Name=\"${folder}\">\n"
      "${indent}  <Component Id=\"Folder${f}\" Guid=\"*\">\n"
      "${indent}    <RegistryValue Root=\"HKCU\" Key=\"Software\\Korvane\" Name=\"Folder ${value_name}\" Type=\"string\" Value=\"[Folder${f}]\" KeyPath=\"yes\"/>\n"
      "${indent}    <RemoveFolder Id=\"RemoveFolder${f}\" On=\"uninstall\"/>\n"
      "${indent}  </Component>\n")
    string(APPEND KORVANE_MSI_COMPONENT_REFS "      <ComponentRef Id=\"Folder${f}\"/>\n")
    add_file_components("${indent}  " ${folder_files})
    add_folders("${path}/" "${indent}  ")
    string(APPEND KORVANE_MSI_FILES "${indent}</Directory>\n")
  endforeach()
  set(n ${n} PARENT_SCOPE)
  set(f ${f} PARENT_SCOPE)
  set(KORVANE_MSI_FILES "${KORVANE_MSI_FILES}" PARENT_SCOPE)
  set(KORVANE_MSI_COMPONENT_REFS "${KORVANE_MSI_COMPONENT_REFS}" PARENT_SCOPE)
endfunction()
add_folders("" "            ")
if(n EQUAL 0)
  message(FATAL_ERROR "msi_package: nothing staged in ${CPACK_TEMPORARY_DIRECTORY}")
endif()

set(PROJECT_VERSION ${CPACK_PACKAGE_VERSION})
set(KORVANE_MSI_VERSION ${CPACK_PACKAGE_VERSION_MAJOR}.${CPACK_PACKAGE_VERSION_MINOR}.${CPACK_PACKAGE_VERSION_PATCH})
file(COPY ${CPACK_KORVANE_SOURCE_DIR}/res/korvane.ico DESTINATION ${CPACK_TOPLEVEL_DIRECTORY})
set(KORVANE_ICON korvane.ico)
# The custom action's DLL (installer/end_running.cpp), kept in the MSI's
# Binary table and signed as the programs are.
get_filename_component(KORVANE_END_RUNNING ${CPACK_KORVANE_END_RUNNING_DLL} NAME)
file(COPY_FILE ${CPACK_KORVANE_END_RUNNING_DLL} ${CPACK_TOPLEVEL_DIRECTORY}/${KORVANE_END_RUNNING})
if(KORVANE_SIGN_CERT)
  include(${CPACK_KORVANE_SOURCE_DIR}/cmake/signing.cmake)
  korvane_sign(${CPACK_TOPLEVEL_DIRECTORY}/${KORVANE_END_RUNNING})
endif()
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
  korvane_sign(${msi})
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
