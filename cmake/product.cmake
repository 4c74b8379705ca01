# The product as the shipped files name it, set here once: the launcher's version block
# (its product version and names; the launcher's own file version stays 1.0.0.0), the setup
# and its entry in the list of installed programs, and the signatures. The library's Maven
# artifact keeps its own coordinates and version (java/incoming/version.txt). Each value can also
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
# CMake's expressions have no counted repetition: the GUID's form spelt out.
string(REPEAT "[0-9A-F]" 4 hex4)
if(NOT CORVANE_INSTANCE_GUID MATCHES "^${hex4}${hex4}-${hex4}-${hex4}-${hex4}-${hex4}${hex4}${hex4}$")
  message(FATAL_ERROR "CORVANE_INSTANCE_GUID must be a GUID in capitals without braces, "
                      "as 6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8: ${CORVANE_INSTANCE_GUID}")
endif()
if(NOT CORVANE_DATA_FOLDER MATCHES "^[A-Za-z0-9._-]+$" OR CORVANE_DATA_FOLDER MATCHES "^\\.+$")
  message(FATAL_ERROR "CORVANE_DATA_FOLDER must be one folder name of ASCII letters, digits, "
                      "'.', '_' and '-': ${CORVANE_DATA_FOLDER}")
endif()

# The product's own face and entry point. CORVANE_ICON: a square PNG of at least 256
# pixels, from which the build makes the launcher's icon, the setup's and the
# uninstaller's (empty: the Corvane raven of resources/icon/make_icon.py).
# CORVANE_SETUP_IMAGE: the picture of the setup's Welcome and Finish pages, a PNG shaped
# as 164 by 314 and at least twice that (empty: the icon on a dark ground). A path that is
# not absolute is taken from the source folder. CORVANE_MAIN_CLASS: the class the launcher
# starts, which one of the application's jars must hold. CORVANE_DOCUMENT_EXTENSION: the
# document type the setup registers, opened with the launcher's -I.
corvane_product_value(CORVANE_ICON "")
corvane_product_value(CORVANE_SETUP_IMAGE "")
corvane_product_value(CORVANE_MAIN_CLASS "com.qel.corvane.Corvane")
corvane_product_value(CORVANE_DOCUMENT_EXTENSION ".corvanedoc")

foreach(picture CORVANE_ICON CORVANE_SETUP_IMAGE)
  if(${picture})
    get_filename_component(${picture} "${${picture}}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT EXISTS "${${picture}}")
      message(FATAL_ERROR "${picture}: there is no ${${picture}}")
    endif()
  endif()
endforeach()
# A Java class's binary name, in ASCII: it goes into the launcher as a constant and onto
# its command line.
set(java_name "[A-Za-z_$][A-Za-z0-9_$]*")
if(NOT CORVANE_MAIN_CLASS MATCHES "^${java_name}(\\.${java_name})*$")
  message(FATAL_ERROR "CORVANE_MAIN_CLASS must be a Java class name of ASCII letters, digits, "
                      "'_' and '$', its packages separated by '.', as com.example.notes.Notes: "
                      "${CORVANE_MAIN_CLASS}")
endif()
if(NOT CORVANE_DOCUMENT_EXTENSION MATCHES "^\\.[A-Za-z0-9]+$")
  message(FATAL_ERROR "CORVANE_DOCUMENT_EXTENSION must be a dot and ASCII letters or digits, "
                      "as .notes: ${CORVANE_DOCUMENT_EXTENSION}")
endif()
# The document type's programmatic name in the registry: the product's name in ASCII
# letters and digits, so that two products' types stay apart.
string(REGEX REPLACE "[^A-Za-z0-9]" "" CORVANE_DOCUMENT_CLASS "${CORVANE_PRODUCT_NAME}")
if(NOT CORVANE_DOCUMENT_CLASS MATCHES "^[A-Za-z]")
  string(SUBSTRING "${CORVANE_INSTANCE_GUID}" 0 8 guid_start)
  set(CORVANE_DOCUMENT_CLASS "Application${guid_start}${CORVANE_DOCUMENT_CLASS}")
endif()
set(CORVANE_DOCUMENT_CLASS "${CORVANE_DOCUMENT_CLASS}.Document")

# The application's updater (installer/update_mode.nsh, the updater library): the feed's
# address and the Ed25519 public key that its signature is checked with, the base64 of its
# X.509 SubjectPublicKeyInfo (the body of `openssl pkey -pubout`, without its armour lines
# and line breaks). Both empty: no updater. CORVANE_UPDATE_MACHINE OFF: a machine
# installation does not update itself (a fleet is updated by its administrator's tools).
corvane_product_value(CORVANE_UPDATE_URL "")
corvane_product_value(CORVANE_UPDATE_PUBLIC_KEY "")
corvane_product_value(CORVANE_UPDATE_MACHINE ON)
if(CORVANE_UPDATE_URL OR CORVANE_UPDATE_PUBLIC_KEY)
  if(NOT CORVANE_UPDATE_URL OR NOT CORVANE_UPDATE_PUBLIC_KEY)
    message(FATAL_ERROR "CORVANE_UPDATE_URL and CORVANE_UPDATE_PUBLIC_KEY are given together, "
                        "or neither: URL '${CORVANE_UPDATE_URL}', key '${CORVANE_UPDATE_PUBLIC_KEY}'")
  endif()
  # HTTPS; plain HTTP only to the loopback, for tests. No blank, quote or $: the value goes
  # into the setup's script and update.properties as it is.
  if(NOT CORVANE_UPDATE_URL MATCHES "^(https://[^/?#]+|http://(127\\.0\\.0\\.1|localhost)(:[0-9]+)?)(/[^ \"'$`]*)?$")
    message(FATAL_ERROR "CORVANE_UPDATE_URL must be an https:// address (http:// only to "
                        "127.0.0.1 or localhost) without blanks or quotes: ${CORVANE_UPDATE_URL}")
  endif()
  # An Ed25519 SubjectPublicKeyInfo is 44 bytes: 60 characters of base64, starting MCowBQYDK2Vw.
  if(NOT CORVANE_UPDATE_PUBLIC_KEY MATCHES "^MCowBQYDK2VwAyEA[A-Za-z0-9+/]+=*$")
    message(FATAL_ERROR "CORVANE_UPDATE_PUBLIC_KEY must be an Ed25519 public key, the base64 "
                        "body of `openssl pkey -pubout` on one line (MCowBQYDK2VwAyEA...): "
                        "${CORVANE_UPDATE_PUBLIC_KEY}")
  endif()
  string(LENGTH "${CORVANE_UPDATE_PUBLIC_KEY}" key_length)
  if(NOT key_length EQUAL 60)
    message(FATAL_ERROR "CORVANE_UPDATE_PUBLIC_KEY is 60 characters of base64 for an Ed25519 "
                        "key, not ${key_length}: ${CORVANE_UPDATE_PUBLIC_KEY}")
  endif()
endif()
if(NOT CORVANE_UPDATE_MACHINE MATCHES "^(ON|OFF|TRUE|FALSE|YES|NO|1|0)$")
  message(FATAL_ERROR "CORVANE_UPDATE_MACHINE is ON or OFF: ${CORVANE_UPDATE_MACHINE}")
endif()
