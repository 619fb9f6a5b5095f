# What `cmake --install` puts under the prefix: every build of every program in bin/, their
# manual pages, the README and the documentation. Tests, yardsticks and the clock magnifier stay
# in the build tree: they are tools for this checkout, not for the machines the programs go to.
# Included last, so that every program target exists when its rules are written.

# The documentation folder carries the package's name, as Debian requires of a package's
# copyright file and changelog.
set(CMAKE_INSTALL_DOCDIR share/doc/${PACKAGE_NAME} CACHE PATH "Documentation root")
include(GNUInstallDirs)

set(installed_programs orvane veskar)
if(TARGET benchlog)
  list(APPEND installed_programs benchlog)
endif()

foreach(program IN LISTS installed_programs)
  get_property(builds GLOBAL PROPERTY PROGRAM_TARGETS_${program})
  if(NOT builds)
    set(builds ${program})  # a program with a single build
  endif()
  install(TARGETS ${builds} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT WIN32)
    # A stripped program also loses the compiler's version note (.comment), which nothing
    # reads at run time. Like stripping, this leaves the code as it was built.
    foreach(build IN LISTS builds)
      install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${build}\")
endif()")
    endforeach()
  endif()
endforeach()

# The README shows the chart in docs/ and links the other documents there, so they go wherever
# the README goes.
set(readme_picture docs/benchlog-run-example.svg)
set(documents docs/measurement.md docs/design.md docs/tests.md docs/fleet.md)

if(WIN32)
  # On Windows the documents are text with CR LF line ends, as its own tools write text; the
  # copyright notice is the Debian package's, named as Windows opens it.
  set(windows_text ${CMAKE_BINARY_DIR}/windows-text)
  foreach(text README.md ${documents} packaging/debian/copyright)
    file(READ ${PROJECT_SOURCE_DIR}/${text} contents)
    string(REPLACE "\n" "\r\n" contents "${contents}")
    file(WRITE ${windows_text}/${text} "${contents}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${text})
  endforeach()
  install(FILES ${windows_text}/README.md DESTINATION .)
  install(FILES ${windows_text}/packaging/debian/copyright DESTINATION . RENAME copyright.txt)
  list(TRANSFORM documents PREPEND ${windows_text}/ OUTPUT_VARIABLE windows_documents)
  install(FILES ${windows_documents} ${readme_picture} DESTINATION docs)
  return()
endif()

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${documents} ${readme_picture} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES packaging/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The changelog compressed the way Debian's tools do it (see cmake/ManPages.cmake).
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
configure_file(packaging/debian/changelog ${changelog} COPYONLY)
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND gzip -9nkf ${changelog}
  DEPENDS ${changelog}
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Lintian reads the package's overrides from here; they belong to the Debian package alone, so
# a plain `cmake --install` leaves them out (cmake/Packaging.cmake packs this component).
install(FILES packaging/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${PACKAGE_NAME} COMPONENT debian EXCLUDE_FROM_ALL)

include(cmake/ManPages.cmake)
set(man1 ${CMAKE_INSTALL_MANDIR}/man1)
foreach(program IN LISTS installed_programs)
  if(EXISTS ${MAN_PAGE_DIRECTORY}/${program}.1)
    install(FILES ${MAN_PAGE_DIRECTORY}/${program}.1.gz DESTINATION ${man1})
    man_page_links(${program})
    install(FILES ${MAN_PAGE_LINKS} DESTINATION ${man1})
  endif()
endforeach()
