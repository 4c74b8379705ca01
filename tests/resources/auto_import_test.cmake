# Builds the auto-import fixture twice in the build tree: with the ordinary link it
# links (so it really brings auto-imported data in), with the shipped launcher's
# link options it must fail, naming the variable.
#   cmake -DBUILD=<build folder> -P auto_import_test.cmake
foreach(kind plain lean)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target corvane_auto_import_fixture_${kind}
                  RESULT_VARIABLE result_${kind} OUTPUT_VARIABLE output_${kind} ERROR_VARIABLE output_${kind})
endforeach()
if(NOT result_plain EQUAL 0)
  message(FATAL_ERROR "the fixture does not link even with the ordinary options:\n${output_plain}")
endif()
if(result_lean EQUAL 0)
  message(FATAL_ERROR "the fixture links with the launcher's options: auto-imported data is not refused")
endif()
if(NOT output_lean MATCHES "undefined reference to `_environ'")
  message(FATAL_ERROR "the launcher's link failed for another reason than the auto-imported datum:\n${output_lean}")
endif()
message(STATUS "auto-imported data is a link error for the launcher")
