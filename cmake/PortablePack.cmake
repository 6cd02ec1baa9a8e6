# Run by the portable build (cmake -D... -P): packs OUTPUT, a gzip-compressed
# tar of one folder NAME holding BINARY as `pickone`, stripped, and each of
# FILES (a list), staged in WORK. The same inputs give the same bytes: every
# entry owned by 0:0, modes 0755 for the folder and the program and 0644 for
# the rest whatever the umask, names in byte order, all time stamps
# SOURCE_DATE_EPOCH (which ./dev portable sets from the last commit; the
# time of packing when it is unset), no name or time in the gzip header.
set(stage ${WORK}/${NAME})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${stage})
file(COPY_FILE ${BINARY} ${stage}/pickone)
execute_process(COMMAND ${STRIP} ${stage}/pickone COMMAND_ERROR_IS_FATAL ANY)
foreach(path IN LISTS FILES)
  file(COPY ${path} DESTINATION ${stage})
endforeach()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  string(TIMESTAMP epoch %s UTC)
endif()

execute_process(
  COMMAND ${TAR} --create --format=ustar --sort=name --owner=0 --group=0 --numeric-owner
          --mode=u=rwX,go=rX --mtime=@${epoch} --directory=${WORK} ${NAME}
  COMMAND ${GZIP} -9n
  OUTPUT_FILE ${OUTPUT}.part
  RESULTS_VARIABLE results)
if(NOT results STREQUAL "0;0")
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "packing ${OUTPUT} failed: tar and gzip ended with ${results}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
