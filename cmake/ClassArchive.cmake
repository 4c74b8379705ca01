# Which class-data archive the setup records for a bundled Java runtime, from the
# runtime's "release" file (its JAVA_VERSION line):
#   none     below 13, or no release file or version: nothing is recorded
#   dynamic  13 to 24: -XX:ArchiveClassesAtExit at the recording, -XX:SharedArchiveFile after
#   aot      25 and up: -XX:AOTCacheOutput at the recording, -XX:AOTCache after
# 24 has an AOT cache too, but makes it in a second run without the application; the
# dynamic archive is recorded in the one run through the launcher, like the others.
#
# Included: corvane_class_archive_kind(<runtime folder> <variable>).
# Run as a script: cmake -DRUNTIME=<folder> -P ClassArchive.cmake prints the kind.

function(corvane_class_archive_kind runtime variable)
  set(kind none)
  set(release "${runtime}/release")
  if(EXISTS "${release}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${release}")
    file(STRINGS "${release}" version_lines REGEX "^JAVA_VERSION=")
    # JAVA_VERSION="17.0.9", "21", "25-ea", or "1.8.0_392" before Java 9.
    if(version_lines MATCHES "^JAVA_VERSION=\"?(1\\.)?([0-9]+)")
      set(feature ${CMAKE_MATCH_2})
      if(feature GREATER_EQUAL 25)
        set(kind aot)
      elseif(feature GREATER_EQUAL 13)
        set(kind dynamic)
      endif()
    endif()
  endif()
  set(${variable} ${kind} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  corvane_class_archive_kind("${RUNTIME}" kind)
  message(NOTICE "${kind}")
endif()
