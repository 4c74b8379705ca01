# The kind of class-data archive chosen for a bundled runtime, from its release file.
# Run: cmake -DWORK=<scratch folder> -P class_archive_kind_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ClassArchive.cmake)

# Each case: a name, the release file's text ("-" for no release file), the kind.
set(cases
  "Java 8's two-part version|JAVA_VERSION=\"1.8.0_392\"|none"
  "Java 11|JAVA_VERSION=\"11.0.21\"|none"
  "12, the last without a dynamic archive|JAVA_VERSION=\"12.0.2\"|none"
  "13, the first with one|JAVA_VERSION=\"13\"|dynamic"
  "the host's kind of release file|IMPLEMENTOR=\"Debian\"\nJAVA_RUNTIME_VERSION=\"17.0.15+6\"\nJAVA_VERSION=\"17.0.15\"\nLIBC=\"gnu\"|dynamic"
  "24, whose AOT cache needs a second run|JAVA_VERSION=\"24.0.1\"|dynamic"
  "25, the first with the one-step AOT cache|JAVA_VERSION=\"25\"|aot"
  "an early-access build|JAVA_VERSION=\"26-ea\"|aot"
  "a version without quotes|JAVA_VERSION=21.0.2|dynamic"
  "no JAVA_VERSION line|IMPLEMENTOR=\"Someone\"|none"
  "a version that is no number|JAVA_VERSION=\"unknown\"|none"
  "no release file|-|none")

set(failures 0)
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 release)
  list(GET fields 2 expected)
  math(EXPR index "${index} + 1")
  set(runtime "${WORK}/runtime-${index}")
  file(REMOVE_RECURSE "${runtime}")
  file(MAKE_DIRECTORY "${runtime}")
  if(NOT release STREQUAL "-")
    string(REPLACE "\\n" "\n" release "${release}")
    file(WRITE "${runtime}/release" "${release}\n")
  endif()
  corvane_class_archive_kind("${runtime}" kind)
  if(NOT kind STREQUAL expected)
    message(SEND_ERROR "${name}: ${kind}, expected ${expected}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
list(LENGTH cases total)
math(EXPR passed "${total} - ${failures}")
message(NOTICE "${passed} passed, ${failures} failed")
