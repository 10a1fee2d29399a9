# The system's copies of the game's two fonts, from Debian's font packages. The build copies
# them into data/font/ under the names the game uses (Game.cmake); the text layer falls back
# to the first when no registered font loads; tests, harnesses and benchmarks that need a
# real font open them. Every one of them takes the path from here.
set(Q2_FONT_MINCHO /usr/share/fonts/truetype/bizud-mincho/BIZUDPMincho-Regular.ttf)
set(Q2_FONT_PEN /usr/share/fonts/truetype/fifthhorseman/dkg.ttf)
if(WIN32)
  # The build machine only copies them into the build's data/font/ (and says there which is
  # missing); the programs built for Windows open those copies, which go wherever the build
  # goes.
  set(Q2_FONT_DEFINITIONS Q2_FONT_MINCHO="${CMAKE_BINARY_DIR}/data/font/BIZUDPMincho-Regular.ttf"
                          Q2_FONT_PEN="${CMAKE_BINARY_DIR}/data/font/tarvikPen.ttf")
  return()
endif()
if(NOT EXISTS ${Q2_FONT_MINCHO})
  message(FATAL_ERROR "${Q2_FONT_MINCHO} is missing: install the Debian package "
                      "fonts-morisawa-bizud-mincho (scripts/setup does)")
endif()
if(NOT EXISTS ${Q2_FONT_PEN})
  message(FATAL_ERROR "${Q2_FONT_PEN} is missing: install the Debian package "
                      "fonts-dkg-handwriting (scripts/setup does)")
endif()
# For the C++ code that opens them (as a string literal each).
set(Q2_FONT_DEFINITIONS Q2_FONT_MINCHO="${Q2_FONT_MINCHO}" Q2_FONT_PEN="${Q2_FONT_PEN}")
