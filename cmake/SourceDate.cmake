# The one time that goes into what is built: SOURCE_DATE_EPOCH from the
# environment, or else the time of the last commit. Two builds of the same
# commit then stamp the same time, wherever and whenever they run.
#
# Sets CORVANE_SOURCE_DATE_EPOCH (seconds since 1970, UTC) and writes it to
# ${CMAKE_BINARY_DIR}/source-date-epoch, which is rewritten only when the time
# changes: rules whose output carries the time depend on that file. Sets
# CORVANE_SOURCE_COMMIT to the commit's id when the sources are a git clone.

find_package(Git QUIET)
set(CORVANE_SOURCE_COMMIT "")
set(commit_time "")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%H%n%ct
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE commit
    ERROR_VARIABLE git_error
    RESULT_VARIABLE git_result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(git_result EQUAL 0)
    string(REPLACE "\n" ";" commit "${commit}")
    list(GET commit 0 CORVANE_SOURCE_COMMIT)
    list(GET commit 1 commit_time)
    # A new commit or checkout moves HEAD, which git records in HEAD's log:
    # CMake then configures again and takes the new commit.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute --git-path logs/HEAD
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE head_log
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
    if(head_log AND EXISTS ${head_log})
      set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${head_log})
    endif()
  endif()
else()
  set(git_error "git is not installed")
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(CORVANE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
elseif(commit_time)
  set(CORVANE_SOURCE_DATE_EPOCH "${commit_time}")
else()
  message(FATAL_ERROR "The build takes its time from the last commit, and git could not tell it"
    " (${git_error}). Outside a git clone, set SOURCE_DATE_EPOCH to the commit's time"
    " (git log -1 --format=%ct).")
endif()
if(NOT CORVANE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a number of seconds, not '${CORVANE_SOURCE_DATE_EPOCH}'")
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/source-date-epoch CONTENT "${CORVANE_SOURCE_DATE_EPOCH}\n")
