# corvane_add_installer(<target> OUTPUT <setup.exe>
#                       [RUNTIME <folder> [RUNTIME_DEPENDS <file>...] [RECORDING_SECONDS <n>]
#                        [TRAINING_OPTION <option>]]
#                       [CERTIFICATE <cert.pem> KEY <key.pem> [PASSWORD_FILE <file>]
#                        [TIMESTAMP_URL <url>] [SIGNING_DEPENDS <file>...]]
#                       [SIGNATURES <folder> [SIGNATURES_CA <ca.pem>]])
#
# Packs corvane.exe, the application's jars and, when RUNTIME names a folder
# holding bin\javaw.exe, that Java runtime into an NSIS setup program
# (installer/corvane.nsi). With a certificate the launcher is signed before it
# is packed (the signed copy is <current binary dir>/<target>/corvane.exe) and
# the setup program after. SIGNATURES instead attaches signatures made
# elsewhere (a release's): <folder>/corvane.exe.p7s to the launcher and
# <folder>/<name of OUTPUT>.p7s to the setup, each only when it fits the bytes
# built here and its chain leads to a trusted authority (the system's, or
# SIGNATURES_CA). A copy of the uninstaller as packed (unsigned) is
# left as <current binary dir>/<target>/uninstall.exe.
# With a runtime whose release file allows it, the setup records
# a class-data archive at install time (installer/class_archive.nsh), bounded by
# RECORDING_SECONDS, with the application's TRAINING_OPTION.
#
# The jars come from the targets corvane_app_jar and corvane_incoming_jar.
include(${CMAKE_CURRENT_LIST_DIR}/ClassArchive.cmake)

function(corvane_add_installer target)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "OUTPUT;RUNTIME;RECORDING_SECONDS;TRAINING_OPTION;CERTIFICATE;KEY;PASSWORD_FILE;TIMESTAMP_URL;SIGNATURES;SIGNATURES_CA"
    "RUNTIME_DEPENDS;SIGNING_DEPENDS")
  find_program(MAKENSIS makensis REQUIRED)
  set(script ${PROJECT_SOURCE_DIR}/installer/corvane.nsi)
  set(icon ${PROJECT_SOURCE_DIR}/resources/corvane.ico)
  set(sign sh ${PROJECT_SOURCE_DIR}/installer/sign.sh)
  get_target_property(app_jar corvane_app_jar JAR_FILE)
  get_target_property(incoming_jar corvane_incoming_jar JAR_FILE)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${target})

  set(launcher $<TARGET_FILE:corvane>)
  set(packed ${arg_OUTPUT})
  set(signing)
  if(arg_CERTIFICATE)
    set(signing --certificate ${arg_CERTIFICATE} --key ${arg_KEY})
    if(arg_PASSWORD_FILE)
      list(APPEND signing --password-file ${arg_PASSWORD_FILE})
    endif()
    if(arg_TIMESTAMP_URL)
      list(APPEND signing --timestamp ${arg_TIMESTAMP_URL})
    endif()
    set(signing_depends ${PROJECT_SOURCE_DIR}/installer/sign.sh ${arg_CERTIFICATE} ${arg_KEY}
        ${arg_SIGNING_DEPENDS})
  elseif(arg_SIGNATURES)
    set(signing --signatures ${arg_SIGNATURES})
    if(arg_SIGNATURES_CA)
      list(APPEND signing --ca-file ${arg_SIGNATURES_CA})
    endif()
    get_filename_component(setup_name ${arg_OUTPUT} NAME)
    set(signing_depends ${PROJECT_SOURCE_DIR}/installer/sign.sh ${arg_SIGNATURES}/corvane.exe.p7s
        ${arg_SIGNATURES}/${setup_name}.p7s ${arg_SIGNATURES_CA} ${arg_SIGNING_DEPENDS})
  endif()
  if(signing)
    add_custom_command(OUTPUT ${work}/corvane.exe
      COMMAND ${sign} $<TARGET_FILE:corvane> ${work}/corvane.exe ${signing}
      DEPENDS corvane ${signing_depends}
      COMMENT "Signing corvane.exe for ${target}"
      VERBATIM)
    set(launcher ${work}/corvane.exe)
    set(packed ${work}/unsigned-setup.exe)
  endif()

  set(defines -DLAUNCHER=${launcher} -DAPP_JAR=${app_jar} -DINCOMING_JAR=${incoming_jar}
      -DICON=${icon} -DOUTFILE=${packed} -DUNINSTALLER_COPY=${work}/uninstall.exe)
  if(arg_RUNTIME)
    list(APPEND defines -DRUNTIME=${arg_RUNTIME})
    corvane_class_archive_kind(${arg_RUNTIME} archive)
    if(NOT archive STREQUAL none)
      list(APPEND defines -DCLASS_ARCHIVE=${archive})
    endif()
    if(arg_RECORDING_SECONDS)
      list(APPEND defines -DCLASS_ARCHIVE_SECONDS=${arg_RECORDING_SECONDS})
    endif()
    if(arg_TRAINING_OPTION)
      list(APPEND defines -DCLASS_ARCHIVE_TRAINING=${arg_TRAINING_OPTION})
    endif()
  endif()
  add_custom_command(OUTPUT ${packed}
    BYPRODUCTS ${work}/uninstall.exe
    COMMAND ${CMAKE_COMMAND} -E make_directory ${work}
    COMMAND ${MAKENSIS} -V2 -WX ${defines} ${script}
    DEPENDS ${script} ${PROJECT_SOURCE_DIR}/installer/class_archive.nsh ${icon} corvane ${launcher} corvane_app_jar corvane_incoming_jar
            ${app_jar} ${incoming_jar} ${arg_RUNTIME_DEPENDS}
    COMMENT "Packing ${arg_OUTPUT}"
    VERBATIM)

  if(signing)
    add_custom_command(OUTPUT ${arg_OUTPUT}
      COMMAND ${sign} ${packed} ${arg_OUTPUT} ${signing}
      DEPENDS ${packed} ${signing_depends}
      COMMENT "Signing ${arg_OUTPUT}"
      VERBATIM)
  endif()
  add_custom_target(${target} ALL DEPENDS ${arg_OUTPUT})
endfunction()
