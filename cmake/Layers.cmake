# The libraries of the show, bottom up, and for each the libraries below it
# that it may include headers from and link (the whole set, not only the next
# layer down). Nothing may reach up: the emulated card (gf1) is at the bottom
# and links nothing; the platform over it, and the platform's back ends (the
# window and the audio device: sdl, none or web), which only the programs link;
# the shell and the music player over the platform; the sound driver over the
# music player, the port bus and the card's registers; the timeline over the
# shell and the sound; the 3D engine over the shell; the scenes and the titles
# over those; the show's composition (the script, start-up, the show's length),
# which names every subsystem, over all of them; app/ on top.
#
# A library is a folder: morvik_<name> is built from <name>/, and a back end
# morvik_platform_<name> from platform/<name>/.
set(MORVIK_LAYERS gf1 platform platform_sdl platform_none platform_web assets shell music gus timeline engine3d
    scenes text show)
set(MORVIK_MAY_USE_gf1 "")
set(MORVIK_MAY_USE_platform gf1)
set(MORVIK_MAY_USE_platform_sdl platform gf1)
set(MORVIK_MAY_USE_platform_none platform gf1)
set(MORVIK_MAY_USE_platform_web platform gf1)
set(MORVIK_MAY_USE_assets "")
set(MORVIK_MAY_USE_shell platform)
set(MORVIK_MAY_USE_music platform)
set(MORVIK_MAY_USE_gus music platform gf1)
set(MORVIK_MAY_USE_timeline shell gus music platform gf1)
set(MORVIK_MAY_USE_engine3d shell platform)
set(MORVIK_MAY_USE_scenes engine3d timeline shell gus music assets platform gf1)
set(MORVIK_MAY_USE_text scenes engine3d timeline shell gus music assets platform gf1)
set(MORVIK_MAY_USE_show text scenes engine3d timeline shell gus music assets platform gf1)

# morvik_layer_of(<path relative to the source root> <out>): the library a
# source or header belongs to; empty for files outside the libraries (app/,
# tests/, bench/, fuzz/, tools/).
function(morvik_layer_of path out)
  set(layer "")
  if(path MATCHES "^platform/(sdl|none|web)/")
    set(layer platform_${CMAKE_MATCH_1})
  elseif(path MATCHES "^([a-z0-9_]+)/")
    if(CMAKE_MATCH_1 IN_LIST MORVIK_LAYERS)
      set(layer ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# morvik_check_links(): fails the configuration when a library links one that
# is not below it. Called once every library is defined.
function(morvik_check_links)
  foreach(layer ${MORVIK_LAYERS})
    if(NOT TARGET morvik_${layer})
      continue()
    endif()
    get_target_property(libs morvik_${layer} LINK_LIBRARIES)
    if(NOT libs)
      continue()
    endif()
    foreach(lib ${libs})
      if(lib MATCHES "^morvik_(.+)$" AND NOT CMAKE_MATCH_1 IN_LIST MORVIK_MAY_USE_${layer})
        message(FATAL_ERROR "morvik_${layer} links ${lib}, which is not below it (cmake/Layers.cmake)")
      endif()
    endforeach()
  endforeach()
endfunction()
