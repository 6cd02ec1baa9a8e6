# PICKONE_SANITIZE (Options.cmake): AddressSanitizer and
# UndefinedBehaviorSanitizer for everything built here; any finding ends the
# program with a status of its own.
# Without the vptr check: it tells readable memory by writing it to a pipe
# of its own, and where pickone is given no descriptor to spare (the tests
# of `ulimit -n`) it then reports every stream call as a fault.
if(PICKONE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# How findings are reported (sanitizer_defaults.cpp): compiled in every
# build, so that the linters check it, and built into every program made
# from here on when sanitizing.
add_library(pickone_sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)
if(PICKONE_SANITIZE)
  link_libraries(pickone_sanitizer_defaults)
endif()
