# Builds "Tiny Notes", a product of its own, in a build tree beside the main one: its
# pictures (pictures.py), then only the launcher and the setup, configured with the
# product's values on the command line as a shipper gives them.
#   cmake -DSOURCE=<source> -DBUILD=<tree> -DPICTURES=<folder> -DAPP=<jar folder>
#         -DRUNTIME=<folder> -DSTANDIN=<standin_javaw.exe> -DTOOLCHAIN=<file>
#         -DGENERATOR=<name> -DPYTHON=<python> -P other_product_build.cmake
# Files are only written when they change, so that a second run has nothing to redo.
execute_process(COMMAND ${PYTHON} ${SOURCE}/tests/product/pictures.py ${PICTURES}
  COMMAND_ERROR_IS_FATAL ANY)
# Its Java is the recording stand-in, as a Java 17 (tests/installer/recorded_java.h).
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${STANDIN} ${RUNTIME}/bin/javaw.exe
  COMMAND_ERROR_IS_FATAL ANY)
file(CONFIGURE OUTPUT ${RUNTIME}/release CONTENT "JAVA_VERSION=\"17\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G ${GENERATOR}
    --toolchain ${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release -DCORVANE_WITH_TESTS=OFF
    "-DCORVANE_PRODUCT_NAME=Tiny Notes"
    "-DCORVANE_PUBLISHER=Tiny Makers"
    "-DCORVANE_COPYRIGHT=Copyright (C) 2026 Tiny Makers"
    -DCORVANE_PRODUCT_URL=https://tiny-notes.example.org/
    -DCORVANE_VERSION=1.2.3.4
    -DCORVANE_INSTANCE_GUID=0B5E7C21-9D4A-4F36-8A1E-52C3D7F9B604
    -DCORVANE_DATA_FOLDER=.tinynotes
    -DCORVANE_ICON=${PICTURES}/tiny-notes-icon.png
    -DCORVANE_SETUP_IMAGE=${PICTURES}/tiny-notes-setup.png
    -DCORVANE_MAIN_CLASS=org.tiny.notes.TinyNotes
    "-DCORVANE_DOCUMENT_TYPES=.tnote|Tiny note|Tiny-Notiz;.tnotes-archive|Tiny Notes archive|Tiny-Notes-Archiv|${PICTURES}/tiny-notes-icon.png"
    -DCORVANE_APP_FOLDER=${APP}
    -DCORVANE_BUNDLED_RUNTIME=${RUNTIME}
  OUTPUT_QUIET
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target corvane corvane_installer -j2
  OUTPUT_QUIET
  COMMAND_ERROR_IS_FATAL ANY)
