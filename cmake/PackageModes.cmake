# Run by cpack on the staged tree, before it is packed (CPACK_PRE_BUILD_SCRIPTS).
# cpack and the install rules create the directories there with the modes
# the packer's umask leaves (0700 under umask 077); in the package they are
# 0755 whoever packs it. Files have their modes from install() already.
file(GLOB_RECURSE pickone_directories LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(directory IN LISTS pickone_directories)
  if(IS_DIRECTORY "${directory}" AND NOT IS_SYMLINK "${directory}")
    file(CHMOD "${directory}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
