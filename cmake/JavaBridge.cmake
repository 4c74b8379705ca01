# The bridge from a Windows-side javaw.exe to a Linux JDK on this machine, for trying and
# testing the launcher and the setup with a real Java under Wine (tests/tools/java_bridge.*).
#
# corvane_add_java_bridge(<target> JAVA_HOME <jdk> FOLDER <folder> [RUNTIME])
#   builds <target> as javaw.exe, which runs <jdk>/bin/java through java_bridge.sh. Without
#   RUNTIME both go into FOLDER. With RUNTIME, FOLDER is laid out as a Java runtime that a
#   setup can bundle: FOLDER/bin/javaw.exe and FOLDER/release (the JDK's own, which decides
#   the class-data archive), and the script goes beside it into FOLDER-bridge, so that the
#   runtime holds nothing else. The script's path is built into javaw.exe: the runtime
#   works wherever it is copied or installed, on this machine.
#
# corvane_find_java25(<variable>) sets <variable> to a Java 25 JDK's folder: JAVA25_HOME
# from the environment, else /usr/lib/jvm/temurin-25-jdk-amd64, when it holds bin/java and
# a release file; else to the empty string.
include_guard(GLOBAL)

function(corvane_add_java_bridge target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RUNTIME" "JAVA_HOME;FOLDER" "")
  if(NOT EXISTS ${arg_JAVA_HOME}/bin/java)
    message(FATAL_ERROR "${arg_JAVA_HOME} holds no bin/java")
  endif()
  set(program_folder ${arg_FOLDER})
  set(script_folder ${arg_FOLDER})
  if(arg_RUNTIME)
    if(NOT EXISTS ${arg_JAVA_HOME}/release)
      message(FATAL_ERROR "The JDK at ${arg_JAVA_HOME} has no release file")
    endif()
    set(program_folder ${arg_FOLDER}/bin)
    set(script_folder ${arg_FOLDER}-bridge)
    configure_file(${arg_JAVA_HOME}/release ${arg_FOLDER}/release COPYONLY)
  endif()
  set(JAVA_BRIDGE_JAVA ${arg_JAVA_HOME}/bin/java)
  configure_file(${PROJECT_SOURCE_DIR}/tests/tools/java_bridge.sh.in
    ${script_folder}/java_bridge.sh @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                     WORLD_READ WORLD_EXECUTE)
  add_executable(${target} WIN32 ${PROJECT_SOURCE_DIR}/tests/tools/java_bridge.cpp)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME javaw
    RUNTIME_OUTPUT_DIRECTORY ${program_folder})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE
    CORVANE_JAVA_BRIDGE_SCRIPT="${script_folder}/java_bridge.sh")
endfunction()

function(corvane_find_java25 variable)
  set(found "")
  foreach(candidate "$ENV{JAVA25_HOME}" /usr/lib/jvm/temurin-25-jdk-amd64)
    if(candidate AND EXISTS ${candidate}/bin/java AND EXISTS ${candidate}/release)
      file(STRINGS ${candidate}/release version REGEX "^JAVA_VERSION=\"25")
      if(version)
        set(found ${candidate})
        break()
      endif()
    endif()
  endforeach()
  set(${variable} "${found}" PARENT_SCOPE)
endfunction()
