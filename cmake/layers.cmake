# kelcam2_layer(<name> FOLDERS <folder>... [USES <target>...] [OBJECT])
#
# Makes the library kelcam2_<name> from the sources that lie directly in the folders.
function(kelcam2_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 layer "OBJECT" "" "FOLDERS;USES")
    list(TRANSFORM layer_FOLDERS APPEND /*.cpp OUTPUT_VARIABLE patterns)
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
    if(NOT sources)
        add_library(kelcam2_${name} INTERFACE)
        target_link_libraries(kelcam2_${name} INTERFACE ${layer_USES})
        return()
    endif()
    if(layer_OBJECT)
        add_library(kelcam2_${name} OBJECT ${sources})
    else()
        add_library(kelcam2_${name} STATIC ${sources})
    endif()
    target_include_directories(kelcam2_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kelcam2_${name} PUBLIC ${layer_USES} PRIVATE kelcam2_warnings)
endfunction()

# kelcam2_producer(<target> <output folder> [<source>...])
#
# Links a kelcam2_gige.cti. A function in the further sources takes the place of the one of the same
# name in the layers; the tests use that for the driver binding check.
function(kelcam2_producer target folder)
    set(api ${PROJECT_SOURCE_DIR}/src/producer/api)
    add_library(${target} MODULE ${ARGN})
    target_link_libraries(${target} PRIVATE kelcam2_api kelcam2_warnings)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME kelcam2_gige PREFIX "" SUFFIX .cti LIBRARY_OUTPUT_DIRECTORY ${folder})
    if(WIN32)
        target_sources(${target} PRIVATE ${api}/exports.def)
        # See entry_point.cpp.
        target_link_options(${target} PRIVATE LINKER:--entry=enterLibrary LINKER:--wrap=__imp_TlsAlloc)
    else()
        # Symbols are bound at load, because the unload waits for threads while the loader is locked.
        target_link_options(${target} PRIVATE LINKER:--version-script=${api}/exports.map LINKER:-z,now)
        set_target_properties(${target} PROPERTIES LINK_DEPENDS ${api}/exports.map)
        if(NOT KELCAM2_SANITIZERS)
            target_link_options(${target} PRIVATE LINKER:--no-undefined)
        endif()
    endif()
endfunction()
