# Builds the setup of a real application from Debian's packages, packed as a shipper packs
# theirs (scripts/package.sh --app FOLDER --main-class CLASS --runtime-bridge JDK
# --java-options ..., no training option), in a build tree of its own: jEdit, whose folder
# (/usr/share/jedit) holds its jar beside the folders it reads at its start (keymaps, modes,
# macros, properties, startup, doc). The folder is copied with its links followed, and its
# ignore list leaves out the shell script that starts it on Linux.
#   cmake -DSOURCE=<source> -DBUILD=<tree> -DJEDIT=<jEdit's folder> -DJAVA_HOME=<a JDK>
#         -DTOOLCHAIN=<file> -DGENERATOR=<name> -P real_application_build.cmake
# Files keep their times and are only written when they change, so that a second run has
# nothing to redo.
set(app ${BUILD}/app)
file(MAKE_DIRECTORY ${app})
execute_process(COMMAND cp -rLp --no-preserve=mode ${JEDIT}/. ${app}/ COMMAND_ERROR_IS_FATAL ANY)
file(CONFIGURE OUTPUT ${app}/.corvaneignore CONTENT "# Linux's way to start it.\njedit.sh\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G ${GENERATOR}
    --toolchain ${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release -DCORVANE_WITH_TESTS=OFF
    "-DCORVANE_PRODUCT_NAME=Shipped Editor"
    "-DCORVANE_PUBLISHER=Shipped Editor Makers"
    -DCORVANE_PRODUCT_URL=https://editor.example.org/
    -DCORVANE_VERSION=5.5.0.0
    -DCORVANE_INSTANCE_GUID=6F1D2A43-7C5B-4E89-9B20-3A6C4D8E1F57
    -DCORVANE_DATA_FOLDER=.shipped-editor
    -DCORVANE_MAIN_CLASS=org.gjt.sp.jedit.jEdit
    -DCORVANE_DOCUMENT_EXTENSION=.shippedtext
    -DCORVANE_APP_FOLDER=${app}
    -DCORVANE_RUNTIME_BRIDGE=${JAVA_HOME}
    "-DCORVANE_JAVA_OPTIONS=-Djedit.home={app}"
  OUTPUT_QUIET
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target corvane corvane_installer -j2
  OUTPUT_QUIET
  COMMAND_ERROR_IS_FATAL ANY)
