# The product as the shipped files name it, set here once: the launcher's version block
# (its product version and names; the launcher's own file version stays 1.0.0.0), the setup
# and its entry in the list of installed programs, and the signatures. Each value can also
# be given on the CMake command line (-DCORVANE_PRODUCT_NAME=...), which wins over this file.
macro(corvane_product_value name default)
  if(NOT DEFINED ${name})
    set(${name} "${default}")
  endif()
endmacro()

corvane_product_value(CORVANE_PRODUCT_NAME "Corvane")
corvane_product_value(CORVANE_PUBLISHER "Corvane")
corvane_product_value(CORVANE_COPYRIGHT "Copyright (C) 2026 Corvane")
corvane_product_value(CORVANE_PRODUCT_URL "https://corvane.example.com/")
# Four numbers of 0 to 65535 each: what a Windows version block holds.
corvane_product_value(CORVANE_VERSION "2.0.0.0")

# The product's identity: which running instance a start belongs to. Two products on one
# computer must differ in both. The GUID names the launcher's mutexes (and the setup's
# check that the application runs); the data folder is the folder in each user's
# application data under which the incoming folder lies (<folder>\system\incoming).
corvane_product_value(CORVANE_INSTANCE_GUID "6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8")
corvane_product_value(CORVANE_DATA_FOLDER ".corvane")

if(NOT CORVANE_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "CORVANE_VERSION must be four numbers, as 2.0.0.0: ${CORVANE_VERSION}")
endif()
foreach(part ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  if(part GREATER 65535)
    message(FATAL_ERROR "CORVANE_VERSION: each number is at most 65535: ${CORVANE_VERSION}")
  endif()
endforeach()
# CMake's regular expressions have no {n}: the groups of hex digits are written out.
set(hex "[0-9A-F]")
set(hex4 "${hex}${hex}${hex}${hex}")
if(NOT CORVANE_INSTANCE_GUID MATCHES "^${hex4}${hex4}-${hex4}-${hex4}-${hex4}-${hex4}${hex4}${hex4}$")
  message(FATAL_ERROR "CORVANE_INSTANCE_GUID must be a GUID in capitals without braces, "
                      "as 6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8: ${CORVANE_INSTANCE_GUID}")
endif()
if(NOT CORVANE_DATA_FOLDER MATCHES "^[A-Za-z0-9._-]+$" OR CORVANE_DATA_FOLDER MATCHES "^\\.+$")
  message(FATAL_ERROR "CORVANE_DATA_FOLDER must be one folder name of ASCII letters, digits, "
                      "'.', '_' and '-': ${CORVANE_DATA_FOLDER}")
endif()
