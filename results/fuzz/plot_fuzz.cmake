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
set(BENCHLOG_PLOT_FUZZ_SECONDS 20 CACHE STRING "How long the tests run the plot fuzz target")
add_benchlog_fuzz_target(benchlog_plot_fuzz BenchlogPlotFuzz SECONDS ${BENCHLOG_PLOT_FUZZ_SECONDS}
  SEEDS plot_corpus REGRESSIONS plot_regressions SOURCES ${CMAKE_CURRENT_LIST_DIR}/plot_fuzz.cpp ${plot_fuzz_sources}
  LIBRARIES EXPAT::EXPAT)
