# benchlog run and plot in the Windows cross-build, under wine64: one run of orvane and veskar on
# a drive letter mapped to a fresh folder, then a chart of the results file. The programs are
# found beside benchlog.exe; orvane runs in console mode, so the drive holds no ORVANE.LOG after.
# Last, a short --precision run of orvane alone.
set(ENV{WINEPREFIX} ${PREFIX})
set(ENV{WINEDEBUG} -all)

function(fail what)
  message(FATAL_ERROR "benchlog run: ${what}")
endfunction()

# Fails unless text holds each of the texts after where, which names it in the message.
function(expect_all text where)
  foreach(expected ${ARGN})
    string(FIND "${text}" "${expected}" at)
    if(at LESS 0)
      fail("no \"${expected}\" in ${where}:\n${text}")
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/drive)
set(letter p)
file(REMOVE ${PREFIX}/dosdevices/${letter}:)
file(CREATE_LINK ${WORK}/drive ${PREFIX}/dosdevices/${letter}: SYMBOLIC)

execute_process(COMMAND ${EMULATOR} ${BENCHLOG} run --repeat 1 --size 1 --drive ${letter} -o ${letter}:\\results.json
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT (status EQUAL 0))
  fail("exit status ${status} instead of 0\n${output}\n${errors}")
endif()
expect_all("${errors}" "standard error"
           "benchlog run: 1/2 orvane finished in" "benchlog run: 2/2 veskar finished in")
expect_all("${output}" "the summary"
           "orvane (1 run; page cache" "veskar (1 run; arrays in" "results: ${letter}:\\results.json")
if(EXISTS ${WORK}/drive/ORVANE.LOG OR EXISTS "${WORK}/drive/ORVANE.$$$")
  fail("orvane left a file on the drive")
endif()
file(READ ${WORK}/drive/results.json results)
expect_all("${results}" "the results file"
           "\"format\": \"benchlog\"" "\"operating_system\": \"Windows\"" "\"file_system\": " "\"build\": \"veskar\"")

execute_process(COMMAND ${EMULATOR} ${BENCHLOG} plot ${letter}:\\results.json -o ${letter}:\\chart.svg
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT (status EQUAL 0))
  fail("plot: exit status ${status} instead of 0\n${output}\n${errors}")
endif()
file(READ ${WORK}/drive/chart.svg chart)
expect_all("${chart}" "plot's chart"
           "<?xml" "data-panel=\"orvane\"" "data-panel=\"veskar\"" "</svg>")

# --precision: rounds of orvane alone until its figures are within a loose target or a few
# seconds are spent; either way the summary ends with the precision note and every statistics
# entry carries its estimate.
execute_process(COMMAND ${EMULATOR} ${BENCHLOG} run --programs orvane --size 1 --drive ${letter} --precision 50
                        --max-time 5 -o ${letter}:\\precision.json
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT (status EQUAL 0))
  fail("--precision: exit status ${status} instead of 0\n${output}\n${errors}")
endif()
expect_all("${output}" "the --precision summary"
           "\nprecision: " "\nbounds, not estimates: ")
file(READ ${WORK}/drive/precision.json results)
expect_all("${results}" "the --precision results file"
           "\"target_percent\": 50" "\"estimator\": \"mean_ticks\"" "\"estimator\": \"bound\"" "\"ci_low\": ")
