# End-to-end tests in a real X server (Xvfb), driven by xdotool and checked by screenshots.
add_executable(window_probe ${CMAKE_SOURCE_DIR}/tests/e2e/window_probe.cpp)
target_compile_options(window_probe PRIVATE ${Q2_WARNINGS})
target_link_libraries(window_probe PRIVATE platform_app platform_ui)
# Sends a window the close request a window manager would (there is none under Xvfb).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
add_executable(close_request ${CMAKE_SOURCE_DIR}/tests/e2e/close_request.cpp)
target_compile_options(close_request PRIVATE ${Q2_WARNINGS})
target_link_libraries(close_request PRIVATE PkgConfig::X11)

# tests/e2e/<name>.sh: one test each, run with the build directory as its argument.
file(GLOB q2_e2e_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.sh)
list(FILTER q2_e2e_scripts EXCLUDE REGEX "/lib\\.sh$")
foreach(script ${q2_e2e_scripts})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e_${name} COMMAND bash ${script} ${CMAKE_BINARY_DIR})
  set_tests_properties(e2e_${name} PROPERTIES LABELS e2e RUN_SERIAL TRUE TIMEOUT 300)
endforeach()
# The story test plays every path through the choices to its ending, waiting for each page to
# turn and rest: longer than the rest, about seven minutes on two loaded cores.
if(TEST e2e_game_story)
  set_tests_properties(e2e_game_story PROPERTIES TIMEOUT 1200)
endif()
