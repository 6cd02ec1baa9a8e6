# The tables of src/unicode.cpp, generated from the files of the Unicode
# Character Database at build time by cmake/unicode_tables.awk, so that a
# new version of Unicode changes data, not code. The files are text, the
# same for every processor, so a cross build reads them as a native one.
#
# PICKONE_UNICODE_DIR  where the files are: Debian's unicode-data has them
#                      in /usr/share/unicode; elsewhere, the folder that
#                      the database's UCD.zip unpacks to, with emoji/ beside
#                      its own files.
# Sets PICKONE_UNICODE_TABLES, the header, for the sources of the target
# that includes it, PICKONE_UNICODE_TABLES_DIR, the folder it is in, and
# PICKONE_UNICODE_VERSION, the version of the files, for the manual page.
set(PICKONE_UNICODE_DIR /usr/share/unicode
    CACHE PATH "Where the Unicode Character Database's files are (Debian: unicode-data)")

# In the order the generator reads them: UnicodeData.txt last.
set(pickone_unicode_files
  DerivedCoreProperties.txt PropList.txt DerivedNormalizationProps.txt
  extracted/DerivedJoiningType.txt auxiliary/GraphemeBreakProperty.txt emoji/emoji-data.txt
  Blocks.txt StandardizedVariants.txt emoji/emoji-variation-sequences.txt UnicodeData.txt)
set(pickone_unicode_inputs)
foreach(file IN LISTS pickone_unicode_files)
  if(NOT EXISTS ${PICKONE_UNICODE_DIR}/${file})
    message(FATAL_ERROR "${PICKONE_UNICODE_DIR}/${file} not found: pickone's tables come from "
                        "the Unicode Character Database (Debian: unicode-data; or set "
                        "PICKONE_UNICODE_DIR)")
  endif()
  list(APPEND pickone_unicode_inputs ${PICKONE_UNICODE_DIR}/${file})
endforeach()

# The version, from the first line of a file: "# DerivedCoreProperties-15.0.0.txt".
file(STRINGS ${PICKONE_UNICODE_DIR}/DerivedCoreProperties.txt pickone_unicode_first
     LIMIT_COUNT 1)
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" PICKONE_UNICODE_VERSION "${pickone_unicode_first}")

find_program(AWK_EXECUTABLE awk REQUIRED)
set(PICKONE_UNICODE_TABLES_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(PICKONE_UNICODE_TABLES ${PICKONE_UNICODE_TABLES_DIR}/unicode_tables.h)
set(pickone_unicode_script ${CMAKE_CURRENT_LIST_DIR}/unicode_tables.awk)
add_custom_command(
  OUTPUT ${PICKONE_UNICODE_TABLES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PICKONE_UNICODE_TABLES_DIR}
  COMMAND ${AWK_EXECUTABLE} -f ${pickone_unicode_script} ${pickone_unicode_inputs}
          > ${PICKONE_UNICODE_TABLES}.new
  COMMAND ${CMAKE_COMMAND} -E rename ${PICKONE_UNICODE_TABLES}.new ${PICKONE_UNICODE_TABLES}
  DEPENDS ${pickone_unicode_script} ${pickone_unicode_inputs}
  COMMENT "Generating the Unicode tables from ${PICKONE_UNICODE_DIR}"
  VERBATIM)
