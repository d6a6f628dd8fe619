# The static-only install of SDL2_ttf names its target SDL2_ttf::SDL2_ttf-static;
# the game links SDL2_ttf::SDL2_ttf.
include("${ONEMORE_WEB_LIBS}/lib/cmake/SDL2_ttf/SDL2_ttfConfig.cmake")
if(TARGET SDL2_ttf::SDL2_ttf-static AND NOT TARGET SDL2_ttf::SDL2_ttf)
  add_library(SDL2_ttf::SDL2_ttf INTERFACE IMPORTED)
  set_target_properties(SDL2_ttf::SDL2_ttf PROPERTIES INTERFACE_LINK_LIBRARIES SDL2_ttf::SDL2_ttf-static)
endif()
