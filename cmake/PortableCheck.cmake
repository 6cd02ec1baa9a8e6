# Run on the portable pickone (cmake -DBINARY=... -DREADELF=... -P): fails,
# and removes the file so that the next build links it again, unless the
# linker made what the portable build promises. A toolchain can quietly
# make something else of -static-pie: a dynamically linked executable that
# needs the shared C library, or one with no interpreter to load it.
#
# static-pie: position-independent (ELF type DYN), no program interpreter,
#             no shared library needed;
# hardened:   read-only relocations (GNU_RELRO), bound at start (BIND_NOW).
foreach(what IN ITEMS -h -l -d)
  execute_process(COMMAND ${READELF} -W ${what} ${BINARY}
                  OUTPUT_VARIABLE readelf${what} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(faults)
if(NOT readelf-h MATCHES "Type: +DYN ")
  list(APPEND faults "not position-independent (ELF type is not DYN)")
endif()
if(readelf-l MATCHES "Requesting program interpreter: ([^]\n]*)")
  list(APPEND faults "it asks for a program interpreter, ${CMAKE_MATCH_1}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]\n]*\\]" needed "${readelf-d}")
if(needed)
  list(JOIN needed ", " needed)
  list(APPEND faults "it needs shared libraries: ${needed}")
endif()
if(NOT readelf-l MATCHES "GNU_RELRO")
  list(APPEND faults "no read-only relocations (GNU_RELRO)")
endif()
if(NOT readelf-d MATCHES "BIND_NOW")
  list(APPEND faults "relocations not bound at start (no BIND_NOW)")
endif()

if(faults)
  file(REMOVE ${BINARY})
  list(JOIN faults "; " faults)
  message(FATAL_ERROR "${BINARY} is not a hardened static-pie executable: ${faults}")
endif()
