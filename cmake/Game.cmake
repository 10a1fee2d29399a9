# The game executable, its data and manifest beside it in the build tree, the two fonts (from
# where Fonts.cmake finds them), and the window icon.

# data/ and manifest/ beside the executable; a file added to or removed from data/ re-runs the
# configure step through the glob, a changed file re-runs the copy.
file(GLOB_RECURSE q2_data_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/manifest/.stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DATA=${CMAKE_SOURCE_DIR}/data -DOUT_DIR=${CMAKE_BINARY_DIR}
          -DFONT_MINCHO=${Q2_FONT_MINCHO} -DFONT_PEN=${Q2_FONT_PEN}
          -P ${CMAKE_SOURCE_DIR}/cmake/GameData.cmake
  DEPENDS ${q2_data_files} ${Q2_FONT_MINCHO} ${Q2_FONT_PEN} ${CMAKE_SOURCE_DIR}/cmake/GameData.cmake
  COMMENT "Placing data/ and manifest/default.json beside the executable"
  VERBATIM)
add_custom_target(game_data ALL DEPENDS ${CMAKE_BINARY_DIR}/manifest/.stamp)

# The window icon, compiled into the executable from the PNG.
set(q2_icon_png ${CMAKE_SOURCE_DIR}/startup/icon/Quenda2.png)
set(q2_icon_cpp ${CMAKE_BINARY_DIR}/generated/IconData.cpp)
file(GLOB q2_icon_found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/startup/icon/Quenda2.png)
add_custom_command(
  OUTPUT ${q2_icon_cpp}
  COMMAND ${CMAKE_COMMAND} -DPNG=${q2_icon_png} -DOUT=${q2_icon_cpp}
          -P ${CMAKE_SOURCE_DIR}/cmake/EmbedIcon.cmake
  DEPENDS ${q2_icon_found} ${CMAKE_SOURCE_DIR}/cmake/EmbedIcon.cmake
  VERBATIM)

# main.cpp is the executable's own; the startup library is everything else of the folder.
get_target_property(q2_startup_sources startup SOURCES)
if(q2_startup_sources)
  list(FILTER q2_startup_sources EXCLUDE REGEX "/startup/main\\.cpp$")
  set_property(TARGET startup PROPERTY SOURCES ${q2_startup_sources})
endif()

add_executable(Quenda2 ${CMAKE_SOURCE_DIR}/startup/main.cpp ${q2_icon_cpp})
target_compile_options(Quenda2 PRIVATE ${Q2_WARNINGS})
target_link_libraries(Quenda2 PRIVATE startup)
add_dependencies(Quenda2 game_data)
if(WIN32)
  # A program of the window subsystem (no console window opens with it), with the icon group
  # in its resources; the two GPU-preference words are exported by main.cpp itself.
  set_target_properties(Quenda2 PROPERTIES WIN32_EXECUTABLE ON)
  target_sources(Quenda2 PRIVATE ${CMAKE_SOURCE_DIR}/startup/Quenda2.rc)
else()
  # The two GPU-preference words must reach the dynamic symbol table.
  set_target_properties(Quenda2 PROPERTIES ENABLE_EXPORTS ON)
endif()

# Tests that read the built manifest and data; on Windows every test, since the fonts they
# open are the build's copies.
set(q2_data_tests test_platform_assets test_platform_app test_startup test_screen)
if(WIN32)
  get_property(q2_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  list(FILTER q2_targets INCLUDE REGEX "^test_")
  set(q2_data_tests ${q2_targets})
endif()
foreach(t ${q2_data_tests})
  if(TARGET ${t})
    add_dependencies(${t} game_data)
  endif()
endforeach()
