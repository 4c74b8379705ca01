# corvane_product_icon(<variable>)
#
# Sets <variable> to the product's .ico file: the committed drawing of the raven
# (resources/corvane.ico), or, when CORVANE_ICON names the product's own picture, the
# icon that resources/icon/make_icon.py makes from it in the build tree, with the same
# ten images. A picture it refuses (not a PNG, not square, smaller than 256 pixels)
# stops the build with the reason. Whatever packs the icon depends on the target
# corvane_product_icon.
function(corvane_product_icon variable)
  set(draw ${PROJECT_SOURCE_DIR}/resources/icon/make_icon.py)
  if(NOT CORVANE_ICON)
    set(icon ${PROJECT_SOURCE_DIR}/resources/corvane.ico)
  else()
    set(icon ${PROJECT_BINARY_DIR}/product-icon/product.ico)
  endif()
  set(${variable} ${icon} PARENT_SCOPE)
  if(TARGET corvane_product_icon)
    return()
  endif()
  if(NOT CORVANE_ICON)
    add_custom_target(corvane_product_icon)
    return()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/product-icon
    COMMAND ${Python3_EXECUTABLE} ${draw} --artwork ${CORVANE_ICON} --ico ${icon}
    DEPENDS ${draw} ${PROJECT_SOURCE_DIR}/resources/icon/picture.py ${CORVANE_ICON}
    COMMENT "Making the icon from ${CORVANE_ICON}"
    VERBATIM)
  add_custom_target(corvane_product_icon DEPENDS ${icon})
endfunction()
