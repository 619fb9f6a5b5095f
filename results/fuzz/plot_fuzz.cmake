# The plot fuzz target: benchlog plot on any bytes, with its charts checked by expat. Built and
# run like the parser's target (included from CMakeLists.txt only for the Clang preset), from its
# own seeds (plot_corpus/) and every input it ever failed on (plot_regressions/).
find_package(EXPAT REQUIRED)
set(plot_fuzz_sources
  ${PROJECT_SOURCE_DIR}/results/chart/chart_input.cpp
  ${PROJECT_SOURCE_DIR}/results/chart/log_axis.cpp
  ${PROJECT_SOURCE_DIR}/results/chart/marks.cpp
  ${PROJECT_SOURCE_DIR}/results/chart/disk_panel.cpp
  ${PROJECT_SOURCE_DIR}/results/chart/system_panel.cpp
  ${PROJECT_SOURCE_DIR}/results/chart/series_from_reports.cpp
  ${PROJECT_SOURCE_DIR}/results/chart/svg_chart.cpp
  ${PROJECT_SOURCE_DIR}/results/chart/svg_writer.cpp
  ${PROJECT_SOURCE_DIR}/results/analysis/regime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plot_one_input.cpp
)
add_executable(benchlog_plot_fuzz ${CMAKE_CURRENT_LIST_DIR}/plot_fuzz.cpp ${plot_fuzz_sources} ${reading_sources})
target_compile_options(benchlog_plot_fuzz PRIVATE ${fuzz_flags} -g)
target_link_options(benchlog_plot_fuzz PRIVATE ${fuzz_flags})
target_include_directories(benchlog_plot_fuzz SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/third_party/include)
target_include_directories(benchlog_plot_fuzz PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(benchlog_plot_fuzz PRIVATE EXPAT::EXPAT)

set(BENCHLOG_PLOT_FUZZ_SECONDS 20 CACHE STRING "How long the tests run the plot fuzz target")
add_test(NAME BenchlogPlotFuzz
  COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:benchlog_plot_fuzz> -DSECONDS=${BENCHLOG_PLOT_FUZZ_SECONDS}
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/plot_corpus -DARTIFACTS=${CMAKE_CURRENT_BINARY_DIR}/plot_artifacts
          -DSEEDS=${CMAKE_CURRENT_LIST_DIR}/plot_corpus -DREGRESSIONS=${CMAKE_CURRENT_LIST_DIR}/plot_regressions
          -P ${CMAKE_CURRENT_LIST_DIR}/run_fuzz.cmake)
# Alone, as the parser's target: a fuzzer at full speed would starve the timing-sensitive tests.
set_tests_properties(BenchlogPlotFuzz PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
