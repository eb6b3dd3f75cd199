# The libraries of the phone build, as the targets the desktop build gets from find_package, and the
# two web programs: the game for the browser and the scenario runner for node.
set(BUSLINE_WEB_PREFIX "" CACHE PATH "Where scripts/web.sh installed the WebAssembly libraries")
if(NOT EXISTS "${BUSLINE_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "BUSLINE_WEB_PREFIX (${BUSLINE_WEB_PREFIX}) holds no libraries: build with scripts/web.sh")
endif()
set(P "${BUSLINE_WEB_PREFIX}")
# Header-only libraries come from the desktop's Debian packages, copied beside the others.
set(BULLET_INCLUDE_DIRS "${P}/include/bullet")
set(BULLET_LIBRARIES "${P}/lib/libBulletDynamics.a" "${P}/lib/libBulletCollision.a" "${P}/lib/libLinearMath.a")
add_library(SQLite::SQLite3 INTERFACE IMPORTED)
target_include_directories(SQLite::SQLite3 INTERFACE "${P}/include")
target_link_libraries(SQLite::SQLite3 INTERFACE "${P}/lib/libsqlite3.a")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${P}/include")
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm INTERFACE "${P}/include")
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE "${P}/include/SDL2")
target_link_libraries(PkgConfig::SDL2 INTERFACE "${P}/lib/libSDL2_ttf.a" "${P}/lib/libSDL2_mixer.a"
  "${P}/lib/libSDL2.a" "${P}/lib/libfreetype.a")
add_library(OpenGL::GL INTERFACE IMPORTED)

# C++ exceptions are off by default in emscripten; the engine reports errors with them.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=4MB)

function(busline_web_targets)
  # The library headers nearly every source includes, parsed once per target instead of once per
  # file: most of a cold build's compile time went to them.
  foreach(t busline_engine busline_driving busline_headless busline_game busline_window)
    target_precompile_headers(${t} PRIVATE <nlohmann/json.hpp> <glm/glm.hpp> <glm/gtc/quaternion.hpp>
      <glm/gtc/matrix_transform.hpp> <algorithm> <filesystem> <functional> <map> <memory> <optional>
      <string> <vector>)
  endforeach()
  # The game in the browser: one frame per animation frame, the scene files preloaded, saves on IndexedDB.
  target_link_options(busline PRIVATE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sENVIRONMENT=web
    -lidbfs.js -sEXPORTED_RUNTIME_METHODS=[FS,ccall,cwrap,UTF8ToString] -sEXPORTED_FUNCTIONS=[_main,_malloc,_free]
    "--preload-file=${CMAKE_SOURCE_DIR}/data@/data"
    "--preload-file=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    "--preload-file=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
    "--js-library=${CMAKE_SOURCE_DIR}/web/platform.js" "--pre-js=${CMAKE_SOURCE_DIR}/web/pre.js")
  set_target_properties(busline PROPERTIES LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/platform.js;${CMAKE_SOURCE_DIR}/web/pre.js")
  target_compile_definitions(busline PRIVATE BUSLINE_WEB_DATA_DIR="/data")
  # The scenario runner under node, reading the scenario files and scene files where they lie.
  add_executable(busline_node src/app/main.cpp)
  target_link_libraries(busline_node PRIVATE busline_game busline_headless busline_driving busline_engine)
  target_compile_options(busline_node PRIVATE ${BUSLINE_WARNINGS})
  # Linked at -O1: the test runner skips the whole-program pass over the wasm that the game gets.
  target_link_options(busline_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
    -sWASM_ASYNC_COMPILATION=0 "--pre-js=${CMAKE_SOURCE_DIR}/web/node_env.js" -O1)
  set_target_properties(busline_node PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/node_env.js)
endfunction()
