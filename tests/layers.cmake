# The layers hold by includes: a source of each layer includes only its own layer and the layers
# it links (see the libraries in the top CMakeLists.txt), and of the outside libraries only those
# its layer may use. Run by CTest as
#   cmake -DSRC=<the src folder> -P tests/layers.cmake
# and fails, naming the file and the include, when a layer includes one above it or a library not
# its own.
cmake_minimum_required(VERSION 3.25)
if(NOT SRC)
  message(FATAL_ERROR "layers.cmake: give -DSRC=<the src folder>")
endif()

# Each layer and what it may include.
set(LAYERS frontends/headless frontends/window engine driving game app)
set(MAY_INCLUDE_engine engine)
set(MAY_INCLUDE_driving engine driving)
set(MAY_INCLUDE_frontends/headless engine driving frontends/headless)
set(MAY_INCLUDE_game engine driving game)
set(MAY_INCLUDE_frontends/window engine driving frontends/window)

# The outside libraries only some layers reach: Bullet the engine and the driving package, SQLite
# the engine, SDL and OpenGL the window front end.
set(OUTSIDE bullet sqlite sdl_gl)
set(HEADERS_bullet "^(bt|BulletCollision/|BulletDynamics/|LinearMath/)")
set(HEADERS_sqlite "^sqlite3")
set(HEADERS_sdl_gl "^(SDL|GL/|GLES)")
set(MAY_USE_bullet engine driving)
set(MAY_USE_sqlite engine)
set(MAY_USE_sdl_gl frontends/window)

# The layer a path (relative to SRC) lies in, or "" outside every layer.
function(layer_of path out)
  foreach(l ${LAYERS})
    if(path MATCHES "^${l}/")
      set(${out} ${l} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(faults "")
set(checked 0)
foreach(layer engine driving frontends/headless game frontends/window)
  file(GLOB_RECURSE files "${SRC}/${layer}/*.cpp" "${SRC}/${layer}/*.h")
  foreach(f ${files})
    math(EXPR checked "${checked} + 1")
    file(RELATIVE_PATH rel "${SRC}" "${f}")
    file(STRINGS "${f}" system REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    foreach(line ${system})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>.*" "\\1" inc "${line}")
      foreach(lib ${OUTSIDE})
        if(inc MATCHES "${HEADERS_${lib}}" AND NOT layer IN_LIST MAY_USE_${lib})
          string(REPLACE ";" ", " allowed "${MAY_USE_${lib}}")
          string(APPEND faults "\n  src/${rel}: includes <${inc}>; only ${allowed} may")
        endif()
      endforeach()
    endforeach()
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" inc "${line}")
      layer_of("${inc}" to)
      if(to STREQUAL "")
        # Not written from src/: where it lands, relative to the including file.
        get_filename_component(dir "${f}" DIRECTORY)
        get_filename_component(target "${dir}/${inc}" ABSOLUTE)
        file(RELATIVE_PATH inc "${SRC}" "${target}")
        layer_of("${inc}" to)
      endif()
      if(NOT to STREQUAL "" AND NOT to IN_LIST MAY_INCLUDE_${layer})
        string(REPLACE ";" ", " allowed "${MAY_INCLUDE_${layer}}")
        string(APPEND faults "\n  src/${rel}: includes \"${inc}\" of ${to}; ${layer} may include only ${allowed}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "a layer includes a layer above it or a library not its own:${faults}")
endif()
message(STATUS "layers: ${checked} files include only their own layer, those below and their own libraries")
