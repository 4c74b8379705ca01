# Building the shipped launcher small: optimised for size, without exception
# handling, type information or unwind tables (it throws and catches nothing;
# lean_runtime.cpp ends the process where the library would throw), every
# function and datum in a section of its own so that the linker drops what is
# not called, and link-time optimisation across the whole program. The link
# map shows what is in it (tests/resources/check_size.py reads it).
#
# Data that the linker would take from a DLL without its being declared as
# imported ("auto-import") needs the runtime's pseudo-relocation code, which
# lean_runtime.cpp leaves out: such a reference is a link error here, so that
# no launcher is built that would end every start with code 3.

# The absolute paths of the sources of the given targets.
function(corvane_sources_of result)
  set(sources)
  foreach(target ${ARGN})
    get_target_property(directory ${target} SOURCE_DIR)
    get_target_property(target_sources ${target} SOURCES)
    foreach(source ${target_sources})
      if(IS_ABSOLUTE ${source})
        list(APPEND sources ${source})
      else()
        list(APPEND sources ${directory}/${source})
      endif()
    endforeach()
  endforeach()
  set(${result} ${sources} PARENT_SCOPE)
endfunction()

function(corvane_make_lean target map)
  set(lean_code_options -Os -flto -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
                        -ffunction-sections -fdata-sections)
  target_compile_options(${target} PRIVATE ${lean_code_options})
  # With link-time optimisation the code is made at the link, so the link
  # needs the same options.
  target_link_options(${target} PRIVATE ${lean_code_options} -Wl,--gc-sections -Wl,--disable-auto-import
                      -Wl,-Map=${map} -s)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/lean.cmake)
endfunction()
