# The static-only install of SDL2_image names its target SDL2_image::SDL2_image-static;
# the game links SDL2_image::SDL2_image.
# PNG is read by stb_image and written by miniz inside SDL2_image; its config asks for libpng all
# the same.
if(NOT TARGET PNG::PNG)
  add_library(PNG::PNG INTERFACE IMPORTED)
endif()
include("${ONEMORE_WEB_LIBS}/lib/cmake/SDL2_image/SDL2_imageConfig.cmake")
if(TARGET SDL2_image::SDL2_image-static AND NOT TARGET SDL2_image::SDL2_image)
  add_library(SDL2_image::SDL2_image INTERFACE IMPORTED)
  set_target_properties(SDL2_image::SDL2_image PROPERTIES INTERFACE_LINK_LIBRARIES SDL2_image::SDL2_image-static)
endif()
