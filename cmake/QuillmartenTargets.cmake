# Every layer is one static library whose sources are the files of its folder.
# quillmarten_add_layer(<Name> [EXCLUDE <files>...] [LINKS <targets>...])
#   creates Quillmarten<Name> (slashes dropped: Views/Main -> QuillmartenViewsMain); EXCLUDE names
#   files of the folder (relative to it) that belong to no library, such as a program's main.cpp
function(quillmarten_add_layer name)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;LINKS" ${ARGN})
    string(REPLACE "/" "" target "Quillmarten${name}")
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    foreach(excluded ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
    if(NOT sources MATCHES "\\.cpp")
        # A layer whose folder holds no sources yet still passes its links on to the layers above.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${target} INTERFACE ${ARG_LINKS})
    else()
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${target} PUBLIC ${ARG_LINKS})
    endif()
    set_property(GLOBAL APPEND PROPERTY QUILLMARTEN_LAYERS ${target})
endfunction()

# All layer libraries created so far, lowest first (for tests, benchmarks and fuzz targets).
function(quillmarten_layers out)
    get_property(layers GLOBAL PROPERTY QUILLMARTEN_LAYERS)
    set(${out} ${layers} PARENT_SCOPE)
endfunction()

# One QtTest executable per tst_*.cpp file of the calling folder, registered with ctest
# as <Folder>.<file name>. The executables run on the offscreen platform.
# quillmarten_add_tests(<Folder> [LINKS <targets>...])
function(quillmarten_add_tests folder)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    string(REPLACE "/" "" prefix "${folder}")
    foreach(file ${tests})
        get_filename_component(base ${file} NAME_WE)
        set(target ${prefix}_${base})
        add_executable(${target} ${file})
        target_link_libraries(${target} PRIVATE Qt6::Test QuillmartenTestSupport ${ARG_LINKS})
        add_test(NAME ${folder}.${base} COMMAND ${target})
        set_tests_properties(${folder}.${base} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUILLMARTEN_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUILLMARTEN_BINARY_DIR=${PROJECT_BINARY_DIR}"
            TIMEOUT 300)
    endforeach()
endfunction()
