# Authenticode signing with osslsigncode, for `make dist SIGN_CERT=... SIGN_KEY=...`:
# cpack gets -D KORVANE_SIGN_CERT=cert.pem -D KORVANE_SIGN_KEY=key.pem (PEM
# files; KORVANE_SIGN_PASS, if set, is the key's password).
function(korvane_sign file)
  find_program(OSSLSIGNCODE osslsigncode REQUIRED)
  if(NOT KORVANE_SIGN_KEY)
    message(FATAL_ERROR "signing: KORVANE_SIGN_CERT is given without KORVANE_SIGN_KEY")
  endif()
  set(password "")
  if(KORVANE_SIGN_PASS)
    set(password -pass ${KORVANE_SIGN_PASS})
  endif()
  execute_process(
    COMMAND ${OSSLSIGNCODE} sign -certs ${KORVANE_SIGN_CERT} -key ${KORVANE_SIGN_KEY} ${password}
      -n Korvane -h sha256 -in ${file} -out ${file}.signed
    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "signing ${file} failed: ${output}")
  endif()
  file(RENAME ${file}.signed ${file})
  message(STATUS "signed ${file}")
endfunction()
