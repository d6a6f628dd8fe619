# The static-only install of SDL2_mixer names its target SDL2_mixer::SDL2_mixer-static;
# the game links SDL2_mixer::SDL2_mixer.
include("${ONEMORE_WEB_LIBS}/lib/cmake/SDL2_mixer/SDL2_mixerConfig.cmake")
if(TARGET SDL2_mixer::SDL2_mixer-static AND NOT TARGET SDL2_mixer::SDL2_mixer)
  add_library(SDL2_mixer::SDL2_mixer INTERFACE IMPORTED)
  set_target_properties(SDL2_mixer::SDL2_mixer PROPERTIES INTERFACE_LINK_LIBRARIES SDL2_mixer::SDL2_mixer-static)
endif()
