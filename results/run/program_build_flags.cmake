# The code-generation settings of every program build, as a table benchlog compiles in, so that a
# results file says how each measured program was built. They are read off the build targets
# themselves (the project's options, the build's own, and those a single source file adds), so
# the table cannot drift from what the compiler was given. Called after disk/ and system/ have
# added their programs.
function(write_program_build_flags_header)
  get_property(builds GLOBAL PROPERTY PROGRAM_BUILDS)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" buildType)
  string(STRIP "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${buildType}}" baseFlags)
  set(rows "")
  set(fileRows "")
  foreach(build IN LISTS builds)
    string(REPLACE "|" ";" fields "${build}")
    list(GET fields 0 program)
    list(GET fields 1 buildName)
    # Warnings change no generated code; everything else the target compiles with is recorded.
    get_target_property(options ${buildName} COMPILE_OPTIONS)
    if(NOT options)
      set(options "")
    endif()
    list(FILTER options EXCLUDE REGEX "^-W")
    list(JOIN options " " targetFlags)
    string(STRIP "${baseFlags} ${targetFlags}" flags)
    string(REPLACE "\"" "\\\"" flags "${flags}")
    string(APPEND rows "    {\"${program}\", \"${buildName}\", \"${flags}\"},\n")

    get_target_property(sources ${buildName} SOURCES)
    get_target_property(sourceFolder ${buildName} SOURCE_DIR)
    foreach(source IN LISTS sources)
      # A relative source name is the target's folder's; asked from here it would be ours.
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${sourceFolder} OUTPUT_VARIABLE sourcePath)
      get_source_file_property(fileOptions ${sourcePath} TARGET_DIRECTORY ${buildName} COMPILE_OPTIONS)
      if(NOT fileOptions)
        continue()
      endif()
      cmake_path(RELATIVE_PATH sourcePath BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
      list(JOIN fileOptions " " fileFlags)
      string(REPLACE "\"" "\\\"" fileFlags "${fileFlags}")
      string(APPEND fileRows "    {\"${buildName}\", \"${sourcePath}\", \"${fileFlags}\"},\n")
    endforeach()
  endforeach()
  set(BUILD_FLAG_ROWS "${rows}")
  set(SOURCE_FLAG_ROWS "${fileRows}")
  set(COMPILER_DESCRIPTION "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program_build_flags_generated.h.in
                 ${CMAKE_BINARY_DIR}/generated/program_build_flags_generated.h @ONLY)
endfunction()
