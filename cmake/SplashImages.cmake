# The splash image and its scaled variants, laid out for the setup:
#   cmake -DIMAGE=<name.png> -DFOLDER=<folder> -P SplashImages.cmake
# IMAGE becomes FOLDER/splash.<ext>; each variant beside it that the Java launcher looks
# for on a scaled display (<name>@125pct.<ext>, @150pct, @200pct, @2x, ...) becomes
# FOLDER/splash@<scale>.<ext>. The launcher shows PNG, GIF and JPEG images.

get_filename_component(source_folder "${IMAGE}" DIRECTORY)
get_filename_component(stem "${IMAGE}" NAME_WLE)
get_filename_component(extension "${IMAGE}" LAST_EXT)
string(TOLOWER "${extension}" lower_extension)
if(NOT lower_extension MATCHES "^\\.(png|gif|jpg|jpeg)$")
  message(FATAL_ERROR "The splash ${IMAGE} is not a PNG, GIF or JPEG image")
endif()
if(NOT EXISTS "${IMAGE}")
  message(FATAL_ERROR "The splash ${IMAGE} does not exist")
endif()

file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
configure_file("${IMAGE}" "${FOLDER}/splash${extension}" COPYONLY)
file(GLOB variants LIST_DIRECTORIES false "${source_folder}/${stem}@*${extension}")
foreach(variant ${variants})
  get_filename_component(name "${variant}" NAME)
  string(LENGTH "${stem}@" prefix_length)
  string(SUBSTRING "${name}" ${prefix_length} -1 rest)
  string(REGEX REPLACE "\\${extension}$" "" scale "${rest}")
  if(scale MATCHES "^([0-9]+pct|[0-9]x)$")
    configure_file("${variant}" "${FOLDER}/splash@${scale}${extension}" COPYONLY)
  endif()
endforeach()
