# Packages made with CPack from the install rules (cmake/Install.cmake): a Debian package of the
# Linux programs, and a zip of the Windows programs from the MinGW-w64 cross-build.
# `cmake --workflow --preset package` (or package-windows) builds and packs them.

set(CPACK_PACKAGE_NAME ${PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Seed 0fbf92a2 maintainers")
set(CPACK_PACKAGE_CONTACT "Seed 0fbf92a2 maintainers <maintainers@users.noreply.c-seed-0fbf92a2.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "exact console benchmarks of file-system, processor and memory speed")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Stripping drops symbols and debug sections only; the code the benchmarks time stays byte for
# byte what was built (the package test compares it).
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # benchlog history loads libpq only when a server is named, so dpkg-shlibdeps cannot see it;
  # CPack adds what it finds after this.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpq5")
  # Everything `cmake --install` installs, and the lintian overrides that only the package needs.
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
      "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")
  # Below the synopsis (the summary above); CPack indents the lines and dots the empty one as
  # dpkg wants them.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"orvane measures file-system throughput on one drive: for six record sizes
it writes and reads a scratch file sequentially and in a fixed
pseudo-random order, and reports the seconds of all 24 passes and the
transfer rates. veskar measures processor and memory speed: counting,
addition, multiplication and floating-point loops, then fills, copies and
random moves of 512-byte string records.

Every timed span holds only the work it names. Each program comes in
several builds with different code-generation settings. benchlog reads
their reports back as CSV or JSON, compares runs with a significance
test, repeats runs with the machine's facts and draws charts, and keeps
a history of sessions in SQLite or PostgreSQL whose changes it finds.")
endif()

include(CPack)
