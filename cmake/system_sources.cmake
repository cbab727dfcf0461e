# Source lists taken from the libraries of gor's own build, for a program
# that compiles the same sources again for another machine (GOR.EXE; the
# page builds gor's libraries themselves, with emscripten's toolchain): a
# source added to a library reaches every program alike.

# gor_sources_of(<variable> <library>...): the C++ sources of the libraries.
function(gor_sources_of variable)
  set(sources)
  foreach(library IN LISTS ARGN)
    get_target_property(library_sources ${library} SOURCES)
    get_target_property(library_dir ${library} SOURCE_DIR)
    foreach(source IN LISTS library_sources)
      if(source MATCHES "\\.cpp$")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${library_dir})
        list(APPEND sources ${source})
      endif()
    endforeach()
  endforeach()
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()

# gor_system_sources(<variable>): the system's own code, numerology/, screen/
# and app/.
function(gor_system_sources variable)
  gor_sources_of(sources gor_numerology gor_screen gor_app)
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()
