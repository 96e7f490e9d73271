# The libraries of the show, bottom up, and for each the libraries below it
# that it may include headers from and link (the whole set, not only the next
# layer down). Nothing may reach up: the platform is at the bottom; the shell
# and the music player over it; the sound driver over the music player and the
# port bus; the timeline over the shell and the sound; the 3D engine over the
# shell; the scenes and the titles over those; the script and start-up, which
# name every subsystem, over all of them; app/ on top.
#
# A library is a folder, except the script (timeline/script.*) and start-up
# (shell/startup.*), which sit in their subsystem's folder but above everything.
set(MORVIK_LAYERS platform assets shell music gus timeline engine3d scenes text script startup)
set(MORVIK_MAY_USE_platform "")
set(MORVIK_MAY_USE_assets "")
set(MORVIK_MAY_USE_shell platform)
set(MORVIK_MAY_USE_music platform)
set(MORVIK_MAY_USE_gus music platform)
set(MORVIK_MAY_USE_timeline shell gus music platform)
set(MORVIK_MAY_USE_engine3d shell platform)
set(MORVIK_MAY_USE_scenes engine3d timeline shell gus music assets platform)
set(MORVIK_MAY_USE_text scenes engine3d timeline shell gus music assets platform)
set(MORVIK_MAY_USE_script text scenes engine3d timeline shell gus music assets platform)
set(MORVIK_MAY_USE_startup script text scenes engine3d timeline shell gus music assets platform)

# morvik_layer_of(<path relative to the source root> <out>): the library a
# source or header belongs to; empty for files outside the libraries (app/,
# tests/, bench/, fuzz/, tools/).
function(morvik_layer_of path out)
  set(layer "")
  if(path MATCHES "^shell/startup\\.")
    set(layer startup)
  elseif(path MATCHES "^timeline/script\\.")
    set(layer script)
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
