# What the portable build makes of pickone (Portable.cmake links it): a
# check, right after each link, that the linker made a static-pie
# executable, and pickone-VERSION-ARCH-linux.tar.gz in the build folder,
# packed with every build, holding in one folder of that name the program
# (stripped), the manual page, LICENSE and README.md (from
# docs/tarball-README.md). Its own tests are in tests/portable/.
add_custom_command(TARGET pickone POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:pickone> -DREADELF=${CMAKE_READELF}
          -P ${CMAKE_CURRENT_LIST_DIR}/PortableCheck.cmake
  COMMENT "Checking that pickone is a static-pie executable"
  VERBATIM)

# The tarball's README.md is written for its user, whose links stay inside it.
configure_file(docs/tarball-README.md portable-readme/README.md COPYONLY)

# GNU tar, for the options that make its archive the same from every packer.
find_program(PICKONE_TAR NAMES tar gtar REQUIRED)
execute_process(COMMAND ${PICKONE_TAR} --version OUTPUT_VARIABLE pickone_tar_version)
if(NOT pickone_tar_version MATCHES "GNU tar")
  message(FATAL_ERROR "${PICKONE_TAR} is not GNU tar, which the portable tarball needs")
endif()

string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" pickone_processor)
set(PICKONE_PORTABLE_NAME pickone-${PROJECT_VERSION}-${pickone_processor}-linux)
set(PICKONE_PORTABLE_TARBALL ${PROJECT_BINARY_DIR}/${PICKONE_PORTABLE_NAME}.tar.gz)
# Packed afresh by every build: the time stamps follow SOURCE_DATE_EPOCH,
# which changes with each commit when no packed file does.
add_custom_target(pickone_tarball ALL
  COMMAND ${CMAKE_COMMAND} -DNAME=${PICKONE_PORTABLE_NAME} -DBINARY=$<TARGET_FILE:pickone>
          "-DFILES=${PROJECT_BINARY_DIR}/docs/pickone.1;${PROJECT_SOURCE_DIR}/LICENSE;${PROJECT_BINARY_DIR}/portable-readme/README.md"
          -DSTRIP=${CMAKE_STRIP} -DTAR=${PICKONE_TAR} -DGZIP=${GZIP_EXECUTABLE}
          -DWORK=${PROJECT_BINARY_DIR}/portable -DOUTPUT=${PICKONE_PORTABLE_TARBALL}
          -P ${CMAKE_CURRENT_LIST_DIR}/PortablePack.cmake
  BYPRODUCTS ${PICKONE_PORTABLE_TARBALL}
  COMMENT "Packing ${PICKONE_PORTABLE_NAME}.tar.gz"
  VERBATIM)
add_dependencies(pickone_tarball pickone)

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests/portable)
endif()
