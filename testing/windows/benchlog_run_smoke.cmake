# benchlog run and plot in the Windows cross-build, under wine64: one run of orvane and veskar on
# a drive letter mapped to a fresh folder, then a chart of the results file. The programs are
# found beside benchlog.exe; orvane runs in console mode, so the drive holds no ORVANE.LOG after.
# Last, a short --precision run of orvane alone.
set(ENV{WINEPREFIX} ${PREFIX})
set(ENV{WINEDEBUG} -all)

function(fail what)
  message(FATAL_ERROR "benchlog run: ${what}")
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
foreach(expected "benchlog: 1/2 orvane finished in" "benchlog: 2/2 veskar finished in")
  string(FIND "${errors}" "${expected}" at)
  if(at LESS 0)
    fail("no line \"${expected}\" on standard error:\n${errors}")
  endif()
endforeach()
foreach(expected "orvane (1 run; page cache" "veskar (1 run; arrays in" "results: ${letter}:\\results.json")
  string(FIND "${output}" "${expected}" at)
  if(at LESS 0)
    fail("no \"${expected}\" in the summary:\n${output}")
  endif()
endforeach()
if(EXISTS ${WORK}/drive/ORVANE.LOG OR EXISTS "${WORK}/drive/ORVANE.$$$")
  fail("orvane left a file on the drive")
endif()
file(READ ${WORK}/drive/results.json results)
foreach(expected "\"format\": \"benchlog\"" "\"operating_system\": \"Windows\"" "\"file_system\": " "\"build\": \"veskar\"")
  string(FIND "${results}" "${expected}" at)
  if(at LESS 0)
    fail("the results file lacks ${expected}")
  endif()
endforeach()

execute_process(COMMAND ${EMULATOR} ${BENCHLOG} plot ${letter}:\\results.json -o ${letter}:\\chart.svg
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT (status EQUAL 0))
  fail("plot: exit status ${status} instead of 0\n${output}\n${errors}")
endif()
file(READ ${WORK}/drive/chart.svg chart)
foreach(expected "<?xml" "data-panel=\"orvane\"" "data-panel=\"veskar\"" "</svg>")
  string(FIND "${chart}" "${expected}" at)
  if(at LESS 0)
    fail("plot: the chart lacks ${expected}")
  endif()
endforeach()

# --precision: rounds of orvane alone until its figures are within a loose target or a few
# seconds are spent; either way the summary ends with the precision note and every statistics
# entry carries its estimate.
execute_process(COMMAND ${EMULATOR} ${BENCHLOG} run --programs orvane --size 1 --drive ${letter} --precision 50
                        --max-time 5 -o ${letter}:\\precision.json
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT (status EQUAL 0))
  fail("--precision: exit status ${status} instead of 0\n${output}\n${errors}")
endif()
foreach(expected "\nprecision: " "\nbounds, not estimates: ")
  string(FIND "${output}" "${expected}" at)
  if(at LESS 0)
    fail("--precision: no \"${expected}\" in the summary:\n${output}")
  endif()
endforeach()
file(READ ${WORK}/drive/precision.json results)
foreach(expected "\"target_percent\": 50" "\"estimator\": \"mean_ticks\"" "\"estimator\": \"bound\"" "\"ci_low\": ")
  string(FIND "${results}" "${expected}" at)
  if(at LESS 0)
    fail("--precision: the results file lacks ${expected}")
  endif()
endforeach()
