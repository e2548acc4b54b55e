# Dependencies come from the system's packages (scripts/setup.sh installs them). The MinGW build
# finds tinyxml2 and libcurl in the static prefix scripts/build-windows.sh builds, and uses json,
# fmt and SimpleIni as headers only; a Windows build with vcpkg finds them all as packages.
find_package(tinyxml2 REQUIRED)
find_package(CURL REQUIRED)
find_package(Threads REQUIRED)
find_path(SIMPLEINI_INCLUDE_DIR SimpleIni.h REQUIRED)

add_library(varn_deps INTERFACE)
if(MINGW)
  find_path(JSON_INCLUDE_DIR nlohmann/json.hpp REQUIRED)
  find_path(FMT_INCLUDE_DIR fmt/format.h REQUIRED)
  target_include_directories(varn_deps SYSTEM INTERFACE ${JSON_INCLUDE_DIR} ${FMT_INCLUDE_DIR})
  target_compile_definitions(varn_deps INTERFACE FMT_HEADER_ONLY)
  target_link_libraries(varn_deps INTERFACE tinyxml2::tinyxml2 CURL::libcurl Threads::Threads)
else()
  find_package(nlohmann_json 3 REQUIRED)
  find_package(fmt REQUIRED)
  target_link_libraries(varn_deps INTERFACE tinyxml2::tinyxml2 nlohmann_json::nlohmann_json fmt::fmt
    CURL::libcurl Threads::Threads)
endif()
target_include_directories(varn_deps SYSTEM INTERFACE ${SIMPLEINI_INCLUDE_DIR})
