# corvane_add_installer(<target> OUTPUT <setup.exe>
#                       [APP_FOLDER <folder> [APP_DEPENDS <target or file>...]]
#                       [RUNTIME <folder> [RUNTIME_DEPENDS <file>...] [RECORDING_SECONDS <n>]
#                        [TRAINING_OPTION <option>]]
#                       [SPLASH <image> [SPLASH_DEPENDS <target or file>...]]
#                       [JAVA_OPTIONS <options>]
#                       [CERTIFICATE <cert.pem> KEY <key.pem> [PASSWORD_FILE <file>]
#                        [TIMESTAMP_URL <url>] [SIGNING_DEPENDS <file>...]]
#                       [SIGNATURES <folder> [SIGNATURES_CA <ca.pem>]]
#                       [STANDARD_USER_STAND_IN]
#                       [VERSION <version>] [UPDATE_URL <feed> UPDATE_PUBLIC_KEY <key>
#                        [UPDATE_MACHINE ON|OFF]] [FAIL_BEFORE_SWITCH])
#
# Packs corvane.exe, the application's jars and, when RUNTIME names a folder
# holding bin\javaw.exe, that Java runtime into an NSIS setup program
# (installer/corvane.nsi), named and versioned from cmake/product.cmake.
#
# The application is APP_FOLDER, every file and folder of it (see
# installer/application_files.py for the class path, the ignore list .corvaneignore and
# what is refused; APP_DEPENDS names what makes them), or else the sample application's
# jar from the target corvane_app_jar, with its updates' and the updater's
# (corvane_app_updates_jar, corvane_update_jar) when the product has an updater
# (UPDATE_URL); the library from corvane_incoming_jar is added
# unless one of the class path's jars holds it. The class path's jars are listed in
# <current binary dir>/<target>/application.jars, every file packed in application.files.
#
# With a runtime whose release file allows it, the setup records a class-data
# archive at install time (installer/class_archive.nsh), bounded by
# RECORDING_SECONDS, with the application's TRAINING_OPTION: when not given the sample's
# -Dcorvane.training=true, or for APP_FOLDER the product's own training start
# (java/training), which needs nothing of the application; "none" records nothing.
#
# With SPLASH the setup installs that image and its scaled variants beside it
# (<name>@150pct.png, ...; see cmake/SplashImages.cmake) as <install>\splash and adds
# -splash: with its path to the boot file's default_options. The sample application's
# splash is drawn by corvane_add_sample_splash() below.
#
# JAVA_OPTIONS (options for the Java runtime, separated by blanks, without quotes) go
# first into the boot file's default_options, also for the recording of the archive.
#
# With a certificate every program the setup writes is signed: the launcher
# before it is packed (the signed copy is <current binary dir>/<target>/corvane.exe),
# the runtime's programs and libraries that carry no signature yet (a copy of the
# runtime is signed), the uninstaller while makensis writes it, and the setup
# program after. SIGNATURES instead attaches signatures made elsewhere (a
# release's, as installer/extract_signatures.sh takes them) to the same files,
# each only when it fits the bytes built here and its chain leads to a trusted
# authority (the system's, or SIGNATURES_CA). A copy of the uninstaller as packed
# (unsigned) is left as <current binary dir>/<target>/uninstall.exe, and of the
# signed one as signed-uninstall.exe.
#
# STANDARD_USER_STAND_IN, for test setups only: the setup takes itself for a standard
# user's until it runs as its own elevated second run (see installer/install_scope.nsh).
#
# VERSION, UPDATE_URL, UPDATE_PUBLIC_KEY and UPDATE_MACHINE take the place of the product's
# CORVANE_VERSION, CORVANE_UPDATE_URL, ... (cmake/product.cmake) for this setup alone: a
# test's setups of other versions of the same product. FAIL_BEFORE_SWITCH, for tests only,
# makes the setup stop with an error after the version's files are written, right before
# the switch, as a broken update would.
include(${CMAKE_CURRENT_LIST_DIR}/ClassArchive.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ProductIcon.cmake)

function(corvane_add_installer target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "STANDARD_USER_STAND_IN;FAIL_BEFORE_SWITCH"
    "OUTPUT;APP_FOLDER;RUNTIME;RECORDING_SECONDS;TRAINING_OPTION;SPLASH;JAVA_OPTIONS;CERTIFICATE;KEY;PASSWORD_FILE;TIMESTAMP_URL;SIGNATURES;SIGNATURES_CA;VERSION;UPDATE_URL;UPDATE_PUBLIC_KEY;UPDATE_MACHINE"
    "APP_DEPENDS;RUNTIME_DEPENDS;SPLASH_DEPENDS;SIGNING_DEPENDS")
  find_program(MAKENSIS makensis REQUIRED)
  foreach(value VERSION UPDATE_URL UPDATE_PUBLIC_KEY UPDATE_MACHINE)
    if(NOT DEFINED arg_${value})
      set(arg_${value} "${CORVANE_${value}}")
    endif()
  endforeach()
  if(NOT arg_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "corvane_add_installer: VERSION is four numbers: ${arg_VERSION}")
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(installer ${PROJECT_SOURCE_DIR}/installer)
  set(script ${installer}/corvane.nsi)
  corvane_product_icon(icon)
  set(sign sh ${installer}/sign.sh)
  get_target_property(incoming_jar corvane_incoming_jar JAR_FILE)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(bitmaps ${PROJECT_BINARY_DIR}/setup-bitmaps)
  # The script's concerns, one include each.
  file(GLOB script_includes CONFIGURE_DEPENDS ${installer}/*.nsh)

  # The application's folder, as an NSIS include; checked at every build.
  set(application ${work}/application.nsh)
  if(arg_APP_FOLDER)
    file(GLOB_RECURSE app_files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${arg_APP_FOLDER}/*)
    set(app_source --folder ${arg_APP_FOLDER})
    set(app_depends ${app_files} ${arg_APP_DEPENDS})
  else()
    get_target_property(app_jar corvane_app_jar JAR_FILE)
    set(app_source --jar ${app_jar})
    set(app_depends corvane_app_jar ${app_jar})
    # The sample of a product with an updater takes its updates' jar and the updater's.
    if(arg_UPDATE_URL)
      get_target_property(app_updates_jar corvane_app_updates_jar JAR_FILE)
      get_target_property(update_jar corvane_update_jar JAR_FILE)
      list(APPEND app_source ${app_updates_jar} ${update_jar})
      list(APPEND app_depends corvane_app_updates_jar ${app_updates_jar} corvane_update_jar ${update_jar})
    endif()
  endif()
  add_custom_command(OUTPUT ${application} ${work}/application.jars ${work}/application.files
    COMMAND ${CMAKE_COMMAND} -E make_directory ${work}
    COMMAND ${Python3_EXECUTABLE} ${installer}/application_files.py --output ${application}
            --list ${work}/application.jars --files ${work}/application.files
            --library ${incoming_jar} --main-class ${CORVANE_MAIN_CLASS} ${app_source}
    DEPENDS ${installer}/application_files.py corvane_incoming_jar ${incoming_jar} ${app_depends}
    COMMENT "Checking the application's files for ${target}"
    VERBATIM)

  set(launcher $<TARGET_FILE:corvane>)
  set(runtime ${arg_RUNTIME})
  set(packed ${arg_OUTPUT})
  set(defines -DUNINSTALLER_COPY=${work}/uninstall.exe)
  set(signing)
  set(training_depends)
  if(arg_CERTIFICATE)
    set(signing --certificate ${arg_CERTIFICATE} --key ${arg_KEY}
        --name ${CORVANE_PRODUCT_NAME} --url ${CORVANE_PRODUCT_URL})
    if(arg_PASSWORD_FILE)
      list(APPEND signing --password-file ${arg_PASSWORD_FILE})
    endif()
    if(arg_TIMESTAMP_URL)
      list(APPEND signing --timestamp ${arg_TIMESTAMP_URL})
    endif()
    set(signing_depends ${installer}/sign.sh ${arg_CERTIFICATE} ${arg_KEY} ${arg_SIGNING_DEPENDS})
  elseif(arg_SIGNATURES)
    set(signing --signatures ${arg_SIGNATURES})
    if(arg_SIGNATURES_CA)
      list(APPEND signing --ca-file ${arg_SIGNATURES_CA})
    endif()
    get_filename_component(setup_name ${arg_OUTPUT} NAME)
    set(signing_depends ${installer}/sign.sh ${arg_SIGNATURES}/corvane.exe.p7s
        ${arg_SIGNATURES}/uninstall.exe.p7s ${arg_SIGNATURES}/${setup_name}.p7s
        ${arg_SIGNATURES_CA} ${arg_SIGNING_DEPENDS})
  endif()

  if(signing)
    add_custom_command(OUTPUT ${work}/corvane.exe
      COMMAND ${sign} $<TARGET_FILE:corvane> ${work}/corvane.exe ${signing}
      DEPENDS corvane ${signing_depends}
      COMMENT "Signing corvane.exe for ${target}"
      VERBATIM)
    set(launcher ${work}/corvane.exe)
    set(packed ${work}/unsigned-setup.exe)

    if(arg_RUNTIME)
      set(runtime ${work}/runtime)
      add_custom_command(OUTPUT ${work}/runtime.signed
        COMMAND sh ${installer}/sign_runtime.sh ${arg_RUNTIME} ${runtime} ${signing}
        COMMAND ${CMAKE_COMMAND} -E touch ${work}/runtime.signed
        DEPENDS ${installer}/sign_runtime.sh ${installer}/executable_images.sh
                ${arg_RUNTIME_DEPENDS} ${signing_depends}
        COMMENT "Signing the runtime's programs for ${target}"
        VERBATIM)
      set(arg_RUNTIME_DEPENDS ${work}/runtime.signed)
    endif()

    # makensis signs the uninstaller as it writes it, before packing it, after the
    # unsigned copy (corvane.nsi), and leaves a copy of the signed one.
    list(JOIN signing "\" \"" quoted_signing)
    file(WRITE ${work}/sign-uninstaller.nsh
      "!uninstfinalize 'sh \"${installer}/sign.sh\" \"%1\" \"%1\" \"${quoted_signing}\" \"--signature-name\" \"uninstall.exe\"' = 0\n"
      "!uninstfinalize 'cp \"%1\" \"${work}/signed-uninstall.exe\"' = 0\n")
    list(APPEND defines -DSIGN_UNINSTALLER=${work}/sign-uninstaller.nsh)
  endif()

  corvane_document_types(${work} document_types document_types_depends)
  list(APPEND defines
    -DINSTANCE_GUID=${CORVANE_INSTANCE_GUID}
    -DPRODUCT=${CORVANE_PRODUCT_NAME} -DPUBLISHER=${CORVANE_PUBLISHER}
    -DVERSION=${arg_VERSION} -DPRODUCT_URL=${CORVANE_PRODUCT_URL}
    -DCOPYRIGHT=${CORVANE_COPYRIGHT} -DJAVA_VERSION=${CORVANE_JAVA_VERSION}
    -DDOCUMENT_TYPES=${document_types}
    -DLAUNCHER=${launcher} -DAPPLICATION=${application} -DICON=${icon}
    -DWIZARD_BITMAP=${bitmaps}/wizard.bmp -DHEADER_BITMAP=${bitmaps}/header.bmp
    -DOUTFILE=${packed})
  if(CORVANE_SETUP_IMAGE)
    list(APPEND defines -DWIZARD_BITMAP_200=${bitmaps}/wizard-200.bmp)
  endif()
  # What the launcher adds to a start, for the training start that runs the runtime itself.
  list(APPEND defines -DMAIN_CLASS=${CORVANE_MAIN_CLASS})
  if(NOT CORVANE_DATA_FOLDER STREQUAL ".corvane")
    list(APPEND defines -DDATA_FOLDER_OPTION=-Dcorvane.dataFolder=${CORVANE_DATA_FOLDER})
  endif()
  if(arg_UPDATE_URL)
    list(APPEND defines -DUPDATE_URL=${arg_UPDATE_URL} -DUPDATE_PUBLIC_KEY=${arg_UPDATE_PUBLIC_KEY})
    if(NOT arg_UPDATE_MACHINE)
      list(APPEND defines -DUPDATE_MACHINE_OFF)
    endif()
  endif()
  if(arg_FAIL_BEFORE_SWITCH)
    list(APPEND defines -DFAIL_BEFORE_SWITCH)
  endif()
  if(arg_RUNTIME)
    list(APPEND defines -DRUNTIME=${runtime})
    # The kind is the runtime's own, read from the release file it came with. A
    # shipper's application is recorded only with the training option it names: it
    # cannot be assumed to end by itself on the sample's.
    corvane_class_archive_kind(${arg_RUNTIME} archive)
    if(arg_TRAINING_OPTION STREQUAL "none")
      set(archive none)
    endif()
    if(NOT archive STREQUAL none)
      list(APPEND defines -DCLASS_ARCHIVE=${archive})
      if(arg_RECORDING_SECONDS)
        list(APPEND defines -DCLASS_ARCHIVE_SECONDS=${arg_RECORDING_SECONDS})
      endif()
      if(arg_TRAINING_OPTION)
        list(APPEND defines -DCLASS_ARCHIVE_TRAINING=${arg_TRAINING_OPTION})
      elseif(arg_APP_FOLDER)
        # An application of the shipper's without a training option of its own: the
        # product's training start, which needs none.
        get_target_property(training_jar corvane_training_jar JAR_FILE)
        list(APPEND defines -DCLASS_ARCHIVE_AGENT=${training_jar})
        list(APPEND training_depends corvane_training_jar ${training_jar})
      endif()
    endif()
  endif()
  set(splash_depends)
  if(arg_SPLASH)
    get_filename_component(splash_source_folder ${arg_SPLASH} DIRECTORY)
    get_filename_component(splash_stem ${arg_SPLASH} NAME_WLE)
    get_filename_component(splash_extension ${arg_SPLASH} LAST_EXT)
    file(GLOB splash_variants CONFIGURE_DEPENDS
      ${splash_source_folder}/${splash_stem}@*${splash_extension})
    set(splash_folder ${work}/splash)
    add_custom_command(OUTPUT ${work}/splash.laid-out
      COMMAND ${CMAKE_COMMAND} -DIMAGE=${arg_SPLASH} -DFOLDER=${splash_folder}
              -P ${PROJECT_SOURCE_DIR}/cmake/SplashImages.cmake
      COMMAND ${CMAKE_COMMAND} -E touch ${work}/splash.laid-out
      DEPENDS ${PROJECT_SOURCE_DIR}/cmake/SplashImages.cmake ${arg_SPLASH} ${splash_variants}
              ${arg_SPLASH_DEPENDS}
      COMMENT "Laying out the splash images for ${target}"
      VERBATIM)
    set(splash_depends ${work}/splash.laid-out)
    list(APPEND defines -DSPLASH_FOLDER=${splash_folder} -DSPLASH_IMAGE=splash${splash_extension})
  endif()
  if(arg_STANDARD_USER_STAND_IN)
    list(APPEND defines -DSTANDARD_USER_STAND_IN)
  endif()
  if(arg_JAVA_OPTIONS)
    if(arg_JAVA_OPTIONS MATCHES "[\"']")
      message(FATAL_ERROR "JAVA_OPTIONS are options separated by blanks, without quotes: ${arg_JAVA_OPTIONS}")
    endif()
    list(APPEND defines "-DJAVA_OPTIONS=${arg_JAVA_OPTIONS}")
  endif()
  set(uninstallers ${work}/uninstall.exe)
  if(signing)
    list(APPEND uninstallers ${work}/signed-uninstall.exe)
  endif()
  add_custom_command(OUTPUT ${packed}
    BYPRODUCTS ${uninstallers}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${work}
    COMMAND ${MAKENSIS} -V2 -WX -INPUTCHARSET UTF8 ${defines} ${script}
    DEPENDS ${script} ${script_includes} corvane_product_icon ${icon} corvane ${launcher} ${application}
            corvane_setup_bitmaps ${bitmaps}/wizard.bmp ${bitmaps}/header.bmp
            ${arg_RUNTIME_DEPENDS} ${splash_depends} ${signing_depends} ${document_types_depends}
            ${training_depends}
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

# The product's document types (cmake/product.cmake) as an NSIS include, <work>/document_types.nsh,
# for installer/document_type.nsh: each type's description in both languages and a macro that
# hands each type to another. A type with its own picture gets an icon made from it, packed
# into the setup. Sets <include> to the include and <depends> to what it needs.
function(corvane_document_types work include depends)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(draw ${PROJECT_SOURCE_DIR}/resources/icon/make_icon.py)
  set(nsh "; The product's document types, from cmake/product.cmake.\n")
  set(calls "")
  set(icons)
  set(extensions)
  foreach(n RANGE 1 ${CORVANE_DOCUMENT_TYPE_COUNT})
    set(extension ${CORVANE_DOCUMENT_TYPE_${n}_EXTENSION})
    string(APPEND nsh "LangString DocumentDescription${n} \${LANG_ENGLISH} \"${CORVANE_DOCUMENT_TYPE_${n}_ENGLISH}\"\n"
                      "LangString DocumentDescription${n} \${LANG_GERMAN} \"${CORVANE_DOCUMENT_TYPE_${n}_GERMAN}\"\n")
    set(packed_icon "")
    set(icon_name "")
    if(CORVANE_DOCUMENT_TYPE_${n}_ICON)
      string(SUBSTRING "${extension}" 1 -1 bare)
      set(icon_name ${bare}.ico)
      set(packed_icon ${work}/document-icons/${icon_name})
      add_custom_command(OUTPUT ${packed_icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${work}/document-icons
        COMMAND ${Python3_EXECUTABLE} ${draw} --artwork ${CORVANE_DOCUMENT_TYPE_${n}_ICON} --ico ${packed_icon}
        DEPENDS ${draw} ${PROJECT_SOURCE_DIR}/resources/icon/picture.py ${CORVANE_DOCUMENT_TYPE_${n}_ICON}
        COMMENT "Making the icon of ${extension}"
        VERBATIM)
      list(APPEND icons ${packed_icon})
    endif()
    string(APPEND calls "    !insertmacro \${ACTION} ${n} \"${extension}\" \"${CORVANE_DOCUMENT_TYPE_${n}_CLASS}\" \"${icon_name}\" \"${packed_icon}\"\n")
    list(APPEND extensions ${extension})
  endforeach()
  list(JOIN extensions ", " listed)
  if(CORVANE_DOCUMENT_TYPE_COUNT EQUAL 1)
    set(english "the document type ${listed}")
    set(german "der Dokumenttyp ${listed}")
  else()
    set(english "the document types ${listed}")
    set(german "die Dokumenttypen ${listed}")
  endif()
  string(APPEND nsh "!define DOCUMENT_EXTENSIONS \"${listed}\"\n"
                    "!define DOCUMENT_TYPES_ENGLISH \"${english}\"\n"
                    "!define DOCUMENT_TYPES_GERMAN \"${german}\"\n"
                    "!define DOCUMENT_TYPE_COUNT ${CORVANE_DOCUMENT_TYPE_COUNT}\n"
                    "!macro FOR_EACH_DOCUMENT_TYPE ACTION\n${calls}!macroend\n")
  file(CONFIGURE OUTPUT ${work}/document_types.nsh CONTENT "${nsh}" @ONLY)
  set(${include} ${work}/document_types.nsh PARENT_SCOPE)
  set(${depends} ${work}/document_types.nsh ${icons} PARENT_SCOPE)
endfunction()

# The pictures of the setup's pages, drawn once per build tree by
# resources/icon/make_icon.py: the Welcome and Finish pages' side picture (the product's
# CORVANE_SETUP_IMAGE, or else its icon on a dark ground) and the other pages' header
# picture (the icon on white). The icon is the raven, or the product's CORVANE_ICON.
function(corvane_add_setup_bitmaps)
  if(TARGET corvane_setup_bitmaps)
    return()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(folder ${PROJECT_BINARY_DIR}/setup-bitmaps)
  set(wizard ${folder}/wizard.bmp)
  set(header ${folder}/header.bmp)
  set(draw ${PROJECT_SOURCE_DIR}/resources/icon/make_icon.py)
  set(pictures)
  set(outputs ${wizard} ${header})
  if(CORVANE_ICON)
    list(APPEND pictures --artwork ${CORVANE_ICON})
  endif()
  if(CORVANE_SETUP_IMAGE)
    list(APPEND pictures --setup-image ${CORVANE_SETUP_IMAGE})
    list(APPEND outputs ${folder}/wizard-200.bmp)
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${Python3_EXECUTABLE} ${draw} --setup-bitmaps ${folder} ${pictures}
    DEPENDS ${draw} ${PROJECT_SOURCE_DIR}/resources/icon/picture.py ${CORVANE_ICON}
            ${CORVANE_SETUP_IMAGE}
    COMMENT "Drawing the setup's pictures"
    VERBATIM)
  add_custom_target(corvane_setup_bitmaps DEPENDS ${outputs})
endfunction()
corvane_add_setup_bitmaps()

# The sample application's splash, drawn once per build tree from the icon's artwork
# (resources/icon/make_splash.py) at 100%, 125%, 150% and 200%: <binary dir>/splash/splash.png
# and its variants. Its target is corvane_sample_splash.
function(corvane_add_sample_splash)
  if(TARGET corvane_sample_splash)
    return()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(folder ${PROJECT_BINARY_DIR}/splash)
  set(images ${folder}/splash.png ${folder}/splash@125pct.png ${folder}/splash@150pct.png
      ${folder}/splash@200pct.png)
  set(draw ${PROJECT_SOURCE_DIR}/resources/icon/make_splash.py)
  add_custom_command(OUTPUT ${images}
    COMMAND ${Python3_EXECUTABLE} ${draw} ${folder}
    DEPENDS ${draw} ${PROJECT_SOURCE_DIR}/resources/icon/make_icon.py
    COMMENT "Drawing the sample application's splash"
    VERBATIM)
  add_custom_target(corvane_sample_splash DEPENDS ${images})
endfunction()
corvane_add_sample_splash()
set(CORVANE_SAMPLE_SPLASH ${PROJECT_BINARY_DIR}/splash/splash.png)
