# benchlog run and benchlog plot: their sources in a library of their own, so the tests link the
# same code, and the table of the program builds' flags that run records.
include(${PROJECT_SOURCE_DIR}/platform/run_platform.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/program_build_flags.cmake)
write_program_build_flags_header()

add_library(benchlog_run_plot STATIC
  ${CMAKE_CURRENT_LIST_DIR}/chart_inputs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/figure_summary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress_display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_attempt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_plan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/summary_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/svg_chart.cpp
  ${RUN_PLATFORM_SOURCES}
)
target_link_libraries(benchlog_run_plot PUBLIC benchlog_reading)
target_sources(benchlog PRIVATE ${CMAKE_CURRENT_LIST_DIR}/command_run.cpp ${CMAKE_CURRENT_LIST_DIR}/command_plot.cpp)
target_link_libraries(benchlog PRIVATE benchlog_run_plot)
# benchlog run starts the programs it finds beside itself: a build of benchlog brings them along.
foreach(program orvane veskar)
  depends_on_every_build(benchlog ${program})
endforeach()
