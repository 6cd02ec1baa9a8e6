# Run on the portable pickone (cmake -DBINARY=... -DREADELF=... -DMACHINE=...
# -DPIE=ON|OFF -P): fails, and removes the file so that the next build links
# it again, unless the linker made what the portable build promises. A
# toolchain can quietly make something else of -static-pie: a dynamically
# linked executable that needs the shared C library, one with no
# interpreter to load it, or one for the build machine's processor.
#
# static:     no program interpreter, no shared library needed, for MACHINE
#             (as readelf names it in the ELF header);
# PIE=ON:     position-independent (ELF type DYN);
# hardened:   read-only relocations (GNU_RELRO), and bound at start
#             (BIND_NOW) where there is a dynamic section to say so: a
#             plain -static program has none, and nothing to bind.
foreach(what IN ITEMS -h -l -d)
  execute_process(COMMAND ${READELF} -W ${what} ${BINARY}
                  OUTPUT_VARIABLE readelf${what} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(faults)
if(NOT readelf-h MATCHES "Machine: +${MACHINE}\n")
  string(REGEX MATCH "Machine: +[^\n]*" machine "${readelf-h}")
  list(APPEND faults "not for ${MACHINE} (${machine})")
endif()
if(PIE AND NOT readelf-h MATCHES "Type: +DYN ")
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
if(NOT readelf-d MATCHES "no dynamic section" AND NOT readelf-d MATCHES "BIND_NOW")
  list(APPEND faults "relocations not bound at start (no BIND_NOW)")
endif()

if(faults)
  file(REMOVE ${BINARY})
  list(JOIN faults "; " faults)
  if(PIE)
    set(promise "a hardened static-pie executable")
  else()
    set(promise "a hardened static executable")
  endif()
  message(FATAL_ERROR "${BINARY} is not ${promise}: ${faults}")
endif()
