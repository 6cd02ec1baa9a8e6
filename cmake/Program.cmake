# How the shipped program is built: hardened, lean to start, and optimised
# at link time. Every option is checked with the compiler and linker in use,
# so that a toolchain without one still builds, and each is added after the
# flags from the environment (CXXFLAGS, LDFLAGS, as dpkg-buildflags gives
# them), which CMake reads into CMAKE_CXX_FLAGS and CMAKE_EXE_LINKER_FLAGS.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)
include(CMakePushCheckState)

# Adds to the interface of TARGET each link option that the linker takes.
function(pickone_link_options_if_supported target)
  foreach(option IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "PICKONE_LINKS_${option}" supported)
    check_linker_flag(CXX "${option}" ${supported})
    if(${supported})
      target_link_options(${target} INTERFACE "${option}")
    endif()
  endforeach()
endfunction()

# pickone::hardening, for the program's own code: position-independent,
# stack protector, fortified libc calls, read-only relocations bound at
# start.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(LANGUAGES CXX)
add_library(pickone_hardening INTERFACE)
add_library(pickone::hardening ALIAS pickone_hardening)
check_cxx_compiler_flag(-fstack-protector-strong PICKONE_HAS_STACK_PROTECTOR)
if(PICKONE_HAS_STACK_PROTECTOR)
  target_compile_options(pickone_hardening INTERFACE -fstack-protector-strong)
endif()
# Fortification needs an optimised build. A level chosen in CXXFLAGS, or
# one the compiler sets by itself (as Ubuntu's does), is left as it is.
cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_FLAGS -O2)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("
#ifndef _FORTIFY_SOURCE
#error _FORTIFY_SOURCE is not set
#endif
int main() { return 0; }" PICKONE_FORTIFY_PRESET)
cmake_pop_check_state()
if(NOT PICKONE_FORTIFY_PRESET)
  target_compile_definitions(pickone_hardening INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
pickone_link_options_if_supported(pickone_hardening LINKER:-z,relro,-z,now)

# pickone::lean, start-up speed (bench/ measures it). Loading and relocating
# libstdc++.so took about a third of a start; linking the C++ runtime in
# saves that, and dropping its unused sections halves what is left to map.
# ncurses and libc stay shared. A distribution that keeps one shared C++
# runtime for all its programs turns PICKONE_STATIC_RUNTIME off. The
# benchmark's curses floor is built the same way.
add_library(pickone_lean INTERFACE)
add_library(pickone::lean ALIAS pickone_lean)
if(PICKONE_STATIC_RUNTIME)
  pickone_link_options_if_supported(pickone_lean -static-libstdc++ -static-libgcc)
endif()
pickone_link_options_if_supported(pickone_lean LINKER:--gc-sections LINKER:--as-needed LINKER:-O1
  LINKER:-z,pack-relative-relocs)
# Every symbol is bound at start (-z now) by a search through the shared
# libraries in the order they are needed, and most are the C library's,
# wanted by the program and by ncurses alike: with it first, each search
# ends at once. Named by its file, since -lc is the linker script that g++
# adds after everything else, and only for glibc's dynamic link; the
# sanitizers' runtimes must come first themselves.
if(NOT PICKONE_PORTABLE AND NOT PICKONE_SANITIZE)
  check_linker_flag(CXX "-l:libc.so.6" PICKONE_LINKS_LIBC_FIRST)
  if(PICKONE_LINKS_LIBC_FIRST)
    target_link_libraries(pickone_lean INTERFACE -l:libc.so.6)
  endif()
endif()

# Link-time optimisation, for every target alike: a static library of
# clang's bitcode cannot be linked into a program built without it. On
# where the toolchain supports it; -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF
# turns it off.
if(NOT DEFINED CMAKE_INTERPROCEDURAL_OPTIMIZATION)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT PICKONE_IPO_SUPPORTED LANGUAGES CXX)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ${PICKONE_IPO_SUPPORTED}
      CACHE BOOL "Optimise at link time (on where the toolchain supports it)")
endif()
