# Also run on its own as a script (cmake -P, by the tests of its refusals): the same
# policies as the build's.
cmake_policy(VERSION 3.20)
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
# A GUID of one's own, in capitals:
#   python3 -c 'import uuid; print(str(uuid.uuid4()).upper())'
corvane_product_value(CORVANE_INSTANCE_GUID "6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8")
corvane_product_value(CORVANE_DATA_FOLDER ".corvane")

# The name becomes folder, shortcut, registry key and file names, and it stands in the
# setup's script: it must be a name that Windows can give a file, with no "$" (which the
# setup would read as one of its variables).
function(corvane_check_product_name name)
  set(refusal "")
  string(ASCII 1 first_control)
  string(ASCII 31 last_control)
  string(ASCII 127 delete)
  string(TOUPPER "${name}" upper)
  if(name STREQUAL "")
    set(refusal "it is empty")
  elseif(name MATCHES "[\\/:*?\"<>|$]")
    set(refusal "it holds '${CMAKE_MATCH_0}', which Windows or the setup cannot take in a name")
  elseif(name MATCHES "[${first_control}-${last_control}${delete}]")
    set(refusal "it holds a control character")
  elseif(name MATCHES "^[ .]" OR name MATCHES "[ .]$")
    set(refusal "it begins or ends with a blank or a dot")
  elseif(upper MATCHES "^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])( *\\..*)?$")
    set(refusal "${CMAKE_MATCH_1} is a device's name on Windows")
  endif()
  if(refusal)
    message(FATAL_ERROR "CORVANE_PRODUCT_NAME cannot be used as a folder, shortcut and registry "
                        "key name: \"${name}\": ${refusal}")
  endif()
endfunction()
corvane_check_product_name("${CORVANE_PRODUCT_NAME}")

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
# document type the setup registers, opened with the launcher's -I, described as
# "<product> document". CORVANE_DOCUMENT_TYPES, for more than one type or one with its own
# words or icon: a list of types, each "<.ext>|<English description>|<German
# description>|<icon>", where the descriptions may be empty (then as above) and the icon,
# a PNG as CORVANE_ICON, may be left out (then the product's icon), as
#   .tnote|Tiny note|Tiny-Notiz;.tnotes-archive|Tiny Notes archive|Tiny-Notes-Archiv|archive.png
# The first type's extension then is CORVANE_DOCUMENT_EXTENSION.
corvane_product_value(CORVANE_ICON "")
corvane_product_value(CORVANE_SETUP_IMAGE "")
corvane_product_value(CORVANE_MAIN_CLASS "com.qel.corvane.Corvane")
corvane_product_value(CORVANE_DOCUMENT_EXTENSION ".corvanedoc")
corvane_product_value(CORVANE_DOCUMENT_TYPES "${CORVANE_DOCUMENT_EXTENSION}")
# The oldest Java the application runs on, named on the setup's "Java Runtime Needed"
# page when the setup bundles no runtime and finds none. The library needs 11.
corvane_product_value(CORVANE_JAVA_VERSION "11")

foreach(picture CORVANE_ICON CORVANE_SETUP_IMAGE)
  if(${picture})
    get_filename_component(${picture} "${${picture}}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT EXISTS "${${picture}}")
      message(FATAL_ERROR "${picture}: there is no ${${picture}}")
    endif()
  endif()
endforeach()
if(NOT CORVANE_JAVA_VERSION MATCHES "^[1-9][0-9]*$" OR CORVANE_JAVA_VERSION LESS 11)
  message(FATAL_ERROR "CORVANE_JAVA_VERSION must be a Java feature version of 11 or more, "
                      "as 17: ${CORVANE_JAVA_VERSION}")
endif()
# A Java class's binary name, in ASCII: it goes into the launcher as a constant and onto
# its command line.
set(java_name "[A-Za-z_$][A-Za-z0-9_$]*")
if(NOT CORVANE_MAIN_CLASS MATCHES "^${java_name}(\\.${java_name})*$")
  message(FATAL_ERROR "CORVANE_MAIN_CLASS must be a Java class name of ASCII letters, digits, "
                      "'_' and '$', its packages separated by '.', as com.example.notes.Notes: "
                      "${CORVANE_MAIN_CLASS}")
endif()
# The document types' programmatic names in the registry start with the product's name in
# ASCII letters and digits, so that two products' types stay apart: the first type's is
# <Name>.Document, each further one's <Name>.<extension without its dot>.
string(REGEX REPLACE "[^A-Za-z0-9]" "" document_class_stem "${CORVANE_PRODUCT_NAME}")
if(NOT document_class_stem MATCHES "^[A-Za-z]")
  string(SUBSTRING "${CORVANE_INSTANCE_GUID}" 0 8 guid_start)
  set(document_class_stem "Application${guid_start}${document_class_stem}")
endif()
# Each type as its fields: CORVANE_DOCUMENT_TYPE_<n>_{EXTENSION,CLASS,ENGLISH,GERMAN,ICON},
# n from 1 to CORVANE_DOCUMENT_TYPE_COUNT.
set(CORVANE_DOCUMENT_TYPE_COUNT 0)
set(document_extensions)
foreach(type IN LISTS CORVANE_DOCUMENT_TYPES)
  math(EXPR CORVANE_DOCUMENT_TYPE_COUNT "${CORVANE_DOCUMENT_TYPE_COUNT} + 1")
  set(n ${CORVANE_DOCUMENT_TYPE_COUNT})
  string(REPLACE "|" ";" fields "${type}")
  list(LENGTH fields field_count)
  if(field_count GREATER 4)
    message(FATAL_ERROR "CORVANE_DOCUMENT_TYPES: a type is <.ext>|<English>|<German>|<icon>: ${type}")
  endif()
  list(APPEND fields "" "" "")
  list(GET fields 0 extension)
  list(GET fields 1 english)
  list(GET fields 2 german)
  list(GET fields 3 icon)
  # Explorer compares extensions without regard to case.
  string(TOLOWER "${extension}" extension)
  if(NOT extension MATCHES "^\\.[a-z0-9][a-z0-9_-]*$")
    message(FATAL_ERROR "A document extension must be a dot and ASCII letters, digits, '_' or "
                        "'-', as .notes: ${extension}")
  endif()
  if(extension IN_LIST document_extensions)
    message(FATAL_ERROR "CORVANE_DOCUMENT_TYPES names ${extension} twice")
  endif()
  list(APPEND document_extensions ${extension})
  if(english MATCHES "[\"$\r\n]" OR german MATCHES "[\"$\r\n]")
    message(FATAL_ERROR "A document type's description is one line without '\"' or '$': ${type}")
  endif()
  if(NOT english)
    set(english "${CORVANE_PRODUCT_NAME} document")
  endif()
  if(NOT german)
    set(german "${CORVANE_PRODUCT_NAME}-Dokument")
  endif()
  if(icon)
    get_filename_component(icon "${icon}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT EXISTS "${icon}")
      message(FATAL_ERROR "The icon of ${extension}: there is no ${icon}")
    endif()
  endif()
  if(n EQUAL 1)
    set(CORVANE_DOCUMENT_EXTENSION ${extension})
    set(class "${document_class_stem}.Document")
  else()
    string(SUBSTRING "${extension}" 1 -1 bare)
    set(class "${document_class_stem}.${bare}")
  endif()
  foreach(field EXTENSION CLASS ENGLISH GERMAN ICON)
    string(TOLOWER ${field} local)
    set(CORVANE_DOCUMENT_TYPE_${n}_${field} "${${local}}")
  endforeach()
endforeach()
if(CORVANE_DOCUMENT_TYPE_COUNT EQUAL 0)
  message(FATAL_ERROR "CORVANE_DOCUMENT_TYPES names no document type")
endif()
set(CORVANE_DOCUMENT_CLASS "${CORVANE_DOCUMENT_TYPE_1_CLASS}")

# The setup's file name: the product's name in small ASCII letters and digits, words joined
# by '-' (Corvane: corvane-setup.exe, Tiny Notes: tiny-notes-setup.exe). The winget
# manifest's download address ends in it.
string(TOLOWER "${CORVANE_PRODUCT_NAME}" setup_stem)
string(REGEX REPLACE "[^a-z0-9]+" "-" setup_stem "${setup_stem}")
string(REGEX REPLACE "^-+|-+$" "" setup_stem "${setup_stem}")
if(setup_stem STREQUAL "")
  string(SUBSTRING "${CORVANE_INSTANCE_GUID}" 0 8 guid_start)
  string(TOLOWER "application-${guid_start}" setup_stem)
endif()
corvane_product_value(CORVANE_SETUP_FILE "${setup_stem}-setup.exe")
if(NOT CORVANE_SETUP_FILE MATCHES "^[A-Za-z0-9._-]+\\.exe$")
  message(FATAL_ERROR "CORVANE_SETUP_FILE must be a file name of ASCII letters, digits, '.', '_' "
                      "and '-' ending in .exe: ${CORVANE_SETUP_FILE}")
endif()

# What the winget manifest says of the product: its licence and a line that describes it.
corvane_product_value(CORVANE_LICENSE "Proprietary")
corvane_product_value(CORVANE_SHORT_DESCRIPTION "${CORVANE_PRODUCT_NAME}, a Java desktop application for Windows")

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
