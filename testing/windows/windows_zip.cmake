# Packs the cross-built Windows programs into their zip with CPack, unpacks it into PROGRAMS (the
# smoke tests then run every build from there) and checks what a Windows user gets: every .exe,
# the README, the documentation and the copyright notice as CR LF text, the README's chart, and
# programs that import no DLL but the ones every Windows has (the runtime is linked statically).
# Arguments: CPACK, CONFIG (the build's CPackConfig.cmake), OBJDUMP, WORK, PROGRAMS, and BIN, the
# build's program folder: every .exe there must be in the zip.

cmake_policy(VERSION 3.25)

function(fail what)
  message(FATAL_ERROR "Windows zip: ${what}")
endfunction()

file(REMOVE_RECURSE ${WORK} ${PROGRAMS})
file(GLOB EXES RELATIVE ${BIN} ${BIN}/*.exe)
execute_process(COMMAND ${CPACK} -G ZIP --config ${CONFIG} -B ${WORK}/cpack
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(GLOB zips ${WORK}/cpack/*.zip)
list(LENGTH zips zipCount)
if(NOT status EQUAL 0 OR NOT zipCount EQUAL 1)
  fail("cpack ended with ${status} and made ${zipCount} zip files\n${output}")
endif()

file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zips} WORKING_DIRECTORY ${WORK}/unpacked
                RESULT_VARIABLE status)
file(GLOB top LIST_DIRECTORIES true ${WORK}/unpacked/*)
list(LENGTH top topCount)
if(NOT status EQUAL 0 OR NOT topCount EQUAL 1)
  fail("the zip does not unpack into one folder")
endif()
get_filename_component(zipName ${zips} NAME_WLE)
get_filename_component(topName ${top} NAME)
if(NOT topName STREQUAL zipName)
  fail("the zip's folder is ${topName}, not ${zipName}")
endif()
file(RENAME ${top} ${PROGRAMS})

file(GLOB_RECURSE packed RELATIVE ${PROGRAMS} ${PROGRAMS}/*)
set(expected README.md copyright.txt docs/measurement.md docs/design.md docs/tests.md docs/fleet.md docs/benchlog-run-example.svg)
foreach(exe IN LISTS EXES)
  list(APPEND expected bin/${exe})
endforeach()
list(SORT packed)
list(SORT expected)
if(NOT packed STREQUAL expected)
  fail("the zip holds\n  ${packed}\ninstead of\n  ${expected}")
endif()

# Text with CR LF line ends: at least one, and no LF without its CR. The hexadecimal text is
# split into bytes first, so that no match straddles two of them.
foreach(text README.md copyright.txt docs/measurement.md docs/design.md docs/tests.md docs/fleet.md)
  file(READ ${PROGRAMS}/${text} contents HEX)
  string(REGEX REPLACE "(..)" " \\1" bytes "${contents}")
  string(REPLACE " 0d 0a" " crlf" bytes "${bytes}")
  string(FIND "${bytes}" " crlf" crlfAt)
  string(FIND "${bytes}" " 0a" bareAt)
  if(crlfAt EQUAL -1 OR NOT bareAt EQUAL -1)
    fail("${text} is not CR LF text")
  endif()
endforeach()

# Windows itself provides these; anything else (libstdc++-6.dll, libgcc_s_seh-1.dll,
# libwinpthread-1.dll) would have to ship in the zip.
set(systemDlls kernel32.dll msvcrt.dll)
foreach(exe IN LISTS EXES)
  execute_process(COMMAND ${OBJDUMP} -p ${PROGRAMS}/bin/${exe} RESULT_VARIABLE status OUTPUT_VARIABLE headers)
  if(NOT status EQUAL 0)
    fail("${OBJDUMP} -p ${exe} ended with ${status}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
  if(NOT imports)
    fail("${exe} imports no DLL at all: not a Windows program?")
  endif()
  foreach(import IN LISTS imports)
    string(REPLACE "DLL Name: " "" dll "${import}")
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST systemDlls AND NOT dll MATCHES "^api-ms-win-")
      fail("${exe} needs ${dll}, which Windows does not have")
    endif()
  endforeach()
endforeach()
