# Language level and code generation for everything, and the warnings for our own targets.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(WIN32)
    # Nothing but system DLLs is imported.
    add_link_options(-static)
    add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)
else()
    set(CMAKE_CXX_VISIBILITY_PRESET hidden)
    set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
endif()

if(KELCAM2_SANITIZERS)
    add_compile_options(-fsanitize=${KELCAM2_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${KELCAM2_SANITIZERS})
endif()

add_library(kelcam2_warnings INTERFACE)
target_compile_options(kelcam2_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wno-missing-field-initializers -Werror
    # GCC 12 reports overlaps that do not exist in optimised std::string concatenation.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
