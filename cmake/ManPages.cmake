# The manual pages in man/: each page gets the suite's version in its footer and is compressed as
# Debian installs manual pages (gzip -9n: best compression, no name or time stamp, so the same
# page always gives the same bytes). Every extra build of a program reaches its program's page
# through a link of its own name, so that `man orvane-v3` works.

file(GLOB MAN_PAGE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
set(MAN_PAGE_DIRECTORY ${CMAKE_BINARY_DIR}/man)

set(compressed_pages "")
foreach(source IN LISTS MAN_PAGE_SOURCES)
  get_filename_component(page ${source} NAME)
  configure_file(${source} ${MAN_PAGE_DIRECTORY}/${page} @ONLY)
  add_custom_command(
    OUTPUT ${MAN_PAGE_DIRECTORY}/${page}.gz
    COMMAND gzip -9nkf ${MAN_PAGE_DIRECTORY}/${page}
    DEPENDS ${MAN_PAGE_DIRECTORY}/${page}
    VERBATIM)
  list(APPEND compressed_pages ${MAN_PAGE_DIRECTORY}/${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${compressed_pages})

# man_page_links(program): links NAME-SUFFIX.1.gz -> NAME.1.gz for the program's extra builds,
# relative and beside the page, the form Debian's tools make and lintian accepts. Returns the
# list of links in MAN_PAGE_LINKS.
function(man_page_links program)
  get_property(builds GLOBAL PROPERTY PROGRAM_TARGETS_${program})
  set(links "")
  foreach(build IN LISTS builds)
    if(NOT build STREQUAL program)
      file(CREATE_LINK ${program}.1.gz ${MAN_PAGE_DIRECTORY}/${build}.1.gz SYMBOLIC)
      list(APPEND links ${MAN_PAGE_DIRECTORY}/${build}.1.gz)
    endif()
  endforeach()
  set(MAN_PAGE_LINKS ${links} PARENT_SCOPE)
endfunction()
