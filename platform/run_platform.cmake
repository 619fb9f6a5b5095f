# The platform layer of benchlog run: child processes, machine facts, program search, the
# terminal, the local time, and orvane's drive names and lock (benchlog finds the drive's
# directory as orvane does, and tidies it only while no orvane holds it).
# One implementation per operating system, chosen here.
if(WIN32)
  set(run_platform_prefix windows)
else()
  set(run_platform_prefix posix)
endif()
set(RUN_PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/${run_platform_prefix}_child_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/${run_platform_prefix}_machine_facts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scheduler_facts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/${run_platform_prefix}_program_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/${run_platform_prefix}_terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/${run_platform_prefix}_drive_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/${run_platform_prefix}_drive_lock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/${run_platform_prefix}_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kept_output.cpp
)
