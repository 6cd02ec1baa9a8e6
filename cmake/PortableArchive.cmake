# What the portable build makes of pickone (Portable.cmake links it): a
# check, right after each link, that the linker made a static executable
# for the target's processor, position-independent unless PICKONE_STATIC_PIE
# is off, and pickone-VERSION-ARCH-linux.tar.gz in the build folder,
# packed with every build, holding in one folder of that name the program
# (stripped), the manual page, CHANGELOG.md, LICENSE and README.md (from
# docs/tarball-README.md). ARCH is the name
# `uname -m` gives there (CMAKE_SYSTEM_PROCESSOR, from the toolchain file
# when cross-compiling). Its own tests are in tests/portable/.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" pickone_processor)

# The processor as readelf names it in an ELF header's Machine field.
set(pickone_elf_machine_x86_64 "Advanced Micro Devices X86-64")
set(pickone_elf_machine_aarch64 "AArch64")
set(pickone_elf_machine_armv7l "ARM")
set(pickone_elf_machine_i686 "Intel 80386")
set(PICKONE_ELF_MACHINE "${pickone_elf_machine_${pickone_processor}}")
if(NOT PICKONE_ELF_MACHINE)
  message(FATAL_ERROR "the portable build knows no ELF machine for ${pickone_processor}, "
                      "and could not check its program: add it in ${CMAKE_CURRENT_LIST_FILE}")
endif()

add_custom_command(TARGET pickone POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:pickone> -DREADELF=${CMAKE_READELF}
          -DMACHINE=${PICKONE_ELF_MACHINE} -DPIE=${PICKONE_STATIC_PIE}
          -P ${CMAKE_CURRENT_LIST_DIR}/PortableCheck.cmake
  COMMENT "Checking that pickone is a static executable for ${pickone_processor}"
  VERBATIM)

# The tarball's README.md is written for its user, whose links stay inside it.
configure_file(docs/tarball-README.md portable-readme/README.md COPYONLY)

# GNU tar, for the options that make its archive the same from every packer.
find_program(PICKONE_TAR NAMES tar gtar REQUIRED)
execute_process(COMMAND ${PICKONE_TAR} --version OUTPUT_VARIABLE pickone_tar_version)
if(NOT pickone_tar_version MATCHES "GNU tar")
  message(FATAL_ERROR "${PICKONE_TAR} is not GNU tar, which the portable tarball needs")
endif()

set(PICKONE_PORTABLE_NAME pickone-${PROJECT_VERSION}-${pickone_processor}-linux)
set(PICKONE_PORTABLE_TARBALL ${PROJECT_BINARY_DIR}/${PICKONE_PORTABLE_NAME}.tar.gz)
# Packed afresh by every build: the time stamps follow SOURCE_DATE_EPOCH,
# which changes with each commit when no packed file does.
add_custom_target(pickone_tarball ALL
  COMMAND ${CMAKE_COMMAND} -DNAME=${PICKONE_PORTABLE_NAME} -DBINARY=$<TARGET_FILE:pickone>
          "-DFILES=${PROJECT_BINARY_DIR}/docs/pickone.1;${PROJECT_SOURCE_DIR}/CHANGELOG.md;${PROJECT_SOURCE_DIR}/LICENSE;${PROJECT_BINARY_DIR}/portable-readme/README.md"
          -DSTRIP=${CMAKE_STRIP} -DTAR=${PICKONE_TAR} -DGZIP=${GZIP_EXECUTABLE}
          -DWORK=${PROJECT_BINARY_DIR}/portable -DOUTPUT=${PICKONE_PORTABLE_TARBALL}
          -P ${CMAKE_CURRENT_LIST_DIR}/PortablePack.cmake
  BYPRODUCTS ${PICKONE_PORTABLE_TARBALL}
  COMMENT "Packing ${PICKONE_PORTABLE_NAME}.tar.gz"
  VERBATIM)
add_dependencies(pickone_tarball pickone)

# The default build's suite runs one program by its path (PICKONE_BINARY);
# where this machine needs an emulator to run pickone, pickone-emulated in
# the build folder runs it under that.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/pickone-emulated
       CONTENT "#!/bin/sh\nexec '${CMAKE_CROSSCOMPILING_EMULATOR}' '$<TARGET_FILE:pickone>' \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
endif()

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests/portable)
endif()
