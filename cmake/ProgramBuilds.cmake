# Each program is built more than once from the same source: a baseline build and builds with
# other code-generation settings. Every build compiles all of its sources (shared helpers and
# platform layer included) with its own settings, so no build borrows code generated for another.

include_directories(${PROJECT_SOURCE_DIR})

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  # The x86-64 micro-architecture levels. The feature names are those the processor reports
  # (/proc/cpuinfo), so a test can tell whether this machine can execute a build at all.
  set(CODEGEN_FLAGS_v2 -march=x86-64-v2)
  set(CODEGEN_CPU_v2 "cx16 lahf_lm popcnt sse4_1 sse4_2 ssse3")
  set(CODEGEN_FLAGS_v3 -march=x86-64-v3)
  set(CODEGEN_CPU_v3 "${CODEGEN_CPU_v2} avx avx2 bmi1 bmi2 f16c fma abm movbe xsave")
  set(EXTRA_BUILDS_ORVANE v2 v3)
  set(EXTRA_BUILDS_VESKAR v3)
else()
  # Elsewhere: the same instruction set, compiled for speed with unrolling and for size.
  set(CODEGEN_FLAGS_o3 -O3 -funroll-loops)
  set(CODEGEN_CPU_o3 "")
  set(CODEGEN_FLAGS_os -Os)
  set(CODEGEN_CPU_os "")
  set(EXTRA_BUILDS_ORVANE o3 os)
  set(EXTRA_BUILDS_VESKAR o3)
endif()

# Sources that every program compiles into itself: the platform layer and the shared helpers.
function(add_foundation_sources)
  foreach(source IN LISTS ARGN)
    set_property(GLOBAL APPEND PROPERTY FOUNDATION_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  endforeach()
endfunction()

# The programs are C++ written in the manner of C: nothing in them throws or catches. Built
# without exceptions, they carry no unwinding code that would call the C++ runtime's personality
# routine, so orvane and veskar need only the C library (a destructor such as a signal mask's
# restore would otherwise pull in libstdc++ and libgcc_s for the case that open() unwinds).
set(PROGRAM_COMPILE_OPTIONS -fno-exceptions)
# Clang's driver names the C++ runtime and the maths library on every C++ link; linked as
# needed, a program records only the libraries it calls (GCC on Debian links so already).
set(PROGRAM_LINK_OPTIONS "")
if(NOT WIN32)
  set(PROGRAM_LINK_OPTIONS -Wl,--as-needed)
endif()

# benchmark_program(NAME SOURCES file... EXTRA_BUILDS suffix...)
# Adds the program NAME and one NAME-suffix per extra build.
function(benchmark_program name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;EXTRA_BUILDS")
  get_property(foundation GLOBAL PROPERTY FOUNDATION_SOURCES)
  add_executable(${name} ${ARG_SOURCES} ${foundation})
  target_compile_options(${name} PRIVATE ${PROGRAM_COMPILE_OPTIONS})
  target_link_options(${name} PRIVATE ${PROGRAM_LINK_OPTIONS})
  set_property(GLOBAL APPEND PROPERTY PROGRAM_BUILDS "${name}|${name}|")
  set_property(GLOBAL APPEND PROPERTY PROGRAM_TARGETS_${name} ${name})
  foreach(suffix IN LISTS ARG_EXTRA_BUILDS)
    add_executable(${name}-${suffix} ${ARG_SOURCES} ${foundation})
    target_compile_options(${name}-${suffix} PRIVATE ${PROGRAM_COMPILE_OPTIONS} ${CODEGEN_FLAGS_${suffix}})
    target_link_options(${name}-${suffix} PRIVATE ${PROGRAM_LINK_OPTIONS})
    set_property(GLOBAL APPEND PROPERTY PROGRAM_BUILDS "${name}|${name}-${suffix}|${CODEGEN_CPU_${suffix}}")
    set_property(GLOBAL APPEND PROPERTY PROGRAM_TARGETS_${name} ${name}-${suffix})
  endforeach()
endfunction()

# An end-to-end test target runs every build of the program, so it needs all of them built.
function(depends_on_every_build target program)
  get_property(builds GLOBAL PROPERTY PROGRAM_TARGETS_${program})
  add_dependencies(${target} ${builds})
endfunction()

# The tests run every build; this header tells them which builds exist and what each needs.
function(write_program_builds_header)
  get_property(builds GLOBAL PROPERTY PROGRAM_BUILDS)
  set(rows "")
  foreach(build IN LISTS builds)
    string(REPLACE "|" ";" fields "${build}")
    list(GET fields 0 program)
    list(GET fields 1 buildName)
    list(GET fields 2 cpuFeatures)
    string(APPEND rows "    {\"${program}\", \"${buildName}\", \"${cpuFeatures}\"},\n")
  endforeach()
  set(PROGRAM_BUILD_ROWS "${rows}")
  set(PROGRAM_DIRECTORY "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  configure_file(${PROJECT_SOURCE_DIR}/testing/program_builds_generated.h.in
                 ${CMAKE_BINARY_DIR}/generated/program_builds_generated.h @ONLY)
endfunction()
