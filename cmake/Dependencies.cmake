# Dependencies come from the system's packages (scripts/setup.sh installs them).
find_package(tinyxml2 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(CURL REQUIRED)
find_package(Threads REQUIRED)
find_path(SIMPLEINI_INCLUDE_DIR SimpleIni.h REQUIRED)

add_library(varn_deps INTERFACE)
target_link_libraries(varn_deps INTERFACE tinyxml2::tinyxml2 nlohmann_json::nlohmann_json fmt::fmt
  CURL::libcurl Threads::Threads)
target_include_directories(varn_deps SYSTEM INTERFACE ${SIMPLEINI_INCLUDE_DIR})
