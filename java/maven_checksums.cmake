# Writes <file>.sha1 beside every jar and POM in FOLDER, as a Maven repository holds them.
file(GLOB files ${FOLDER}/*.jar ${FOLDER}/*.pom)
foreach(file ${files})
  file(SHA1 ${file} sum)
  file(WRITE ${file}.sha1 ${sum})
endforeach()
