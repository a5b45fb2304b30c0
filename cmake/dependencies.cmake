# Everything comes from the distribution's packages.
find_package(Threads REQUIRED)

set(ZLIB_USE_STATIC_LIBS ${WIN32})
find_package(ZLIB REQUIRED)

# Boost.PropertyTree and nlohmann-json are headers only and serve both platforms. A folder of links
# lets the cross compiler see just them, and none of the build machine's other headers.
set(header_links ${PROJECT_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${header_links})
find_path(BOOST_HEADERS boost/property_tree/ptree.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(JSON_HEADERS nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(CREATE_LINK ${BOOST_HEADERS}/boost ${header_links}/boost SYMBOLIC)
file(CREATE_LINK ${JSON_HEADERS}/nlohmann ${header_links}/nlohmann SYMBOLIC)

add_library(kelcam2_header_only INTERFACE)
target_include_directories(kelcam2_header_only SYSTEM INTERFACE ${header_links})
target_compile_definitions(kelcam2_header_only INTERFACE BOOST_BIND_GLOBAL_PLACEHOLDERS)
