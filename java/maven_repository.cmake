# The library as a Maven artifact, com.qel.corvane:corvane-incoming:<its own version>, in
# a repository folder laid out as "mvn install" lays out a local repository:
#   build/<preset>/maven-repository/com/qel/corvane/corvane-incoming/<version>/
#       corvane-incoming-<version>.jar, -sources.jar, -javadoc.jar, .pom
# each with a .sha1 beside it, so that Maven and Gradle can also use the folder as a
# remote repository (file://...) without checksum warnings.
set(maven_repository ${CMAKE_BINARY_DIR}/maven-repository)
set(artifact_folder ${maven_repository}/com/qel/corvane/corvane-incoming/${CORVANE_INCOMING_VERSION})
set(artifact ${artifact_folder}/corvane-incoming-${CORVANE_INCOMING_VERSION})
set(maven_work ${CMAKE_CURRENT_BINARY_DIR}/maven)
get_target_property(incoming_jar corvane_incoming_jar JAR_FILE)

# Every entry carries the commit's time, as in the other jars.
find_program(STRIP_NONDETERMINISM strip-nondeterminism REQUIRED)

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/incoming/pom.xml.in ${maven_work}/pom.xml @ONLY)

# Javadoc for every public type and member, without a single warning.
add_custom_command(OUTPUT ${artifact}.jar ${artifact}-sources.jar ${artifact}-javadoc.jar
                          ${artifact}.pom
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${maven_work}/javadoc
  COMMAND ${Java_JAVADOC_EXECUTABLE} -Xdoclint:all -Werror --release 11 -encoding UTF-8 -quiet
          -notimestamp -d ${maven_work}/javadoc
          -sourcepath ${CMAKE_CURRENT_SOURCE_DIR}/incoming/src com.qel.corvane.incoming
  # Only this version: a folder of another one would be taken for a release of it.
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${maven_repository}/com/qel/corvane/corvane-incoming
  COMMAND ${CMAKE_COMMAND} -E make_directory ${artifact_folder}
  COMMAND ${CMAKE_COMMAND} -E copy ${incoming_jar} ${artifact}.jar
  COMMAND ${CMAKE_COMMAND} -E copy ${maven_work}/pom.xml ${artifact}.pom
  COMMAND ${Java_JAR_EXECUTABLE} --create --file ${artifact}-sources.jar
          -C ${CMAKE_CURRENT_SOURCE_DIR}/incoming/src .
  COMMAND ${Java_JAR_EXECUTABLE} --create --file ${artifact}-javadoc.jar -C ${maven_work}/javadoc .
  COMMAND ${STRIP_NONDETERMINISM} --type jar --timestamp ${CORVANE_SOURCE_DATE_EPOCH}
          ${artifact}-sources.jar ${artifact}-javadoc.jar
  COMMAND ${CMAKE_COMMAND} -DFOLDER=${artifact_folder}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/maven_checksums.cmake
  DEPENDS corvane_incoming_jar ${incoming_jar} ${incoming_sources} ${maven_work}/pom.xml
          ${CMAKE_CURRENT_SOURCE_DIR}/maven_checksums.cmake ${CMAKE_BINARY_DIR}/source-date-epoch
  COMMENT "Laying out corvane-incoming ${CORVANE_INCOMING_VERSION} in ${maven_repository}"
  VERBATIM)
add_custom_target(corvane_incoming_maven ALL DEPENDS ${artifact}.jar)
