# Runs a fuzz target for a bounded time: new inputs go to a working corpus in the build
# tree, the seeds and every input ever found (regressions/) are read from the source tree. An
# input that fails is left in ARTIFACTS; copy it into regressions/ with the fix, so it is
# replayed by every run from then on (and by the unit tests in every build).
file(MAKE_DIRECTORY ${WORK} ${ARTIFACTS})
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=5 -rss_limit_mb=1024 -max_len=16384
          -print_final_stats=1 -artifact_prefix=${ARTIFACTS}/ ${WORK} ${SEEDS} ${REGRESSIONS}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the fuzz target failed (status ${status}); the input is in ${ARTIFACTS}")
endif()
