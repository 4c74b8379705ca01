# Setups of the sample product at other versions than the build's CORVANE_VERSION, for tests
# that update one installation to the next: the same launcher, jars and runtime packed as
# another version, each into a version folder of its own.
#
#   corvane_add_versioned_setups(<prefix> VERSIONS <version>... [FAILING <version>...]
#                                ARGUMENTS <further arguments of corvane_add_installer>)
#
# writes <current binary dir>/<prefix>-<version>.exe for each version (target
# <prefix>_<version with _ for .>); a FAILING version's setup writes its version's files and
# then stops with an error right before the switch, as a broken update would (exit code 2).
# The targets are listed in <prefix>_TARGETS in the caller's scope.
function(corvane_add_versioned_setups prefix)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "VERSIONS;FAILING;ARGUMENTS")
  set(targets)
  foreach(version ${arg_VERSIONS} ${arg_FAILING})
    string(REPLACE "." "_" target "${prefix}_${version}")
    set(failing)
    if(version IN_LIST arg_FAILING)
      set(failing FAIL_BEFORE_SWITCH)
    endif()
    corvane_add_installer(${target} OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${prefix}-${version}.exe
      VERSION ${version} ${failing} ${arg_ARGUMENTS})
    list(APPEND targets ${target})
  endforeach()
  set(${prefix}_TARGETS ${targets} PARENT_SCOPE)
endfunction()
