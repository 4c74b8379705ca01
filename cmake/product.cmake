# The product as the shipped files name it, set here once: the launcher's version block
# (its product version and names; the launcher's own file version stays 1.0.0.0), the setup
# and its entry in the list of installed programs, and the signatures. The library's Maven
# artifact keeps its own coordinates and version (java/incoming/version.txt).
set(CORVANE_PRODUCT_NAME "Corvane")
set(CORVANE_PUBLISHER "Corvane")
set(CORVANE_COPYRIGHT "Copyright (C) 2026 Corvane")
set(CORVANE_PRODUCT_URL "https://corvane.example.com/")
# Four numbers of 0 to 65535 each: what a Windows version block holds.
set(CORVANE_VERSION "2.0.0.0")

if(NOT CORVANE_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "CORVANE_VERSION must be four numbers, as 2.0.0.0: ${CORVANE_VERSION}")
endif()
foreach(part ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  if(part GREATER 65535)
    message(FATAL_ERROR "CORVANE_VERSION: each number is at most 65535: ${CORVANE_VERSION}")
  endif()
endforeach()
