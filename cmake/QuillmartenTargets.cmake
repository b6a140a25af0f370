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
        quillmarten_precompile_headers(${target})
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
    set(environment
        "QT_QPA_PLATFORM=offscreen;QUILLMARTEN_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUILLMARTEN_BINARY_DIR=${PROJECT_BINARY_DIR}")
    if(QUILLMARTEN_SANITIZE)
        list(APPEND environment ${QUILLMARTEN_SANITIZER_ENVIRONMENT})
    endif()
    set(donor "")
    foreach(file ${tests})
        get_filename_component(base ${file} NAME_WE)
        set(target ${prefix}_${base})
        add_executable(${target} ${file})
        target_link_libraries(${target} PRIVATE Qt6::Test QuillmartenTestSupport ${ARG_LINKS})
        # The tests of one folder link alike, so they share the first one's precompiled headers.
        quillmarten_precompile_headers(${target} REUSE "${donor}")
        if(NOT donor)
            set(donor ${target})
        endif()
        add_test(NAME ${folder}.${base} COMMAND ${target})
        set_tests_properties(${folder}.${base} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 300)
    endforeach()
endfunction()

# Every target and imported target that `target` links, directly or through others.
function(quillmarten_link_closure target out)
    set(seen "")
    set(pending ${target})
    while(pending)
        list(POP_FRONT pending current)
        if(NOT TARGET ${current} OR current IN_LIST seen)
            continue()
        endif()
        get_target_property(aliased ${current} ALIASED_TARGET)
        if(aliased)
            set(current ${aliased})
        endif()
        list(APPEND seen ${current})
        get_target_property(type ${current} TYPE)
        set(properties INTERFACE_LINK_LIBRARIES)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(imported ${current} IMPORTED)
            if(NOT imported)
                list(APPEND properties LINK_LIBRARIES)
            endif()
        endif()
        foreach(property ${properties})
            get_target_property(links ${current} ${property})
            if(links)
                foreach(link ${links})
                    # $<LINK_ONLY:x> still links x; other generator expressions are left out.
                    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
                    if(NOT link MATCHES "^\\$<" AND TARGET ${link})
                        list(APPEND pending ${link})
                    endif()
                endforeach()
            endif()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Precompiles the Qt, QCoro and standard headers that most sources of `target` include; the
# sanitizer build of the tests would otherwise parse them again for every file. What is
# precompiled follows what the target links (QtWidgets only where Qt6::Widgets is linked, QtTest
# only for tests), so a new layer or test gets the right set without being named here.
# With REUSE <donor>, `target` takes the donor's headers instead of making its own; the two must
# be compiled with the same definitions (the tests of one folder are).
# CMAKE_DISABLE_PRECOMPILE_HEADERS=ON turns all of it off.
function(quillmarten_precompile_headers target)
    cmake_parse_arguments(ARG "" "REUSE" "" ${ARGN})
    if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
        return() # a reuse would still make the target wait for its donor
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        # An executable's moc output, if any, goes into its own source file ("x.moc"), which leaves
        # the generated mocs_compilation.cpp empty: loading the headers there costs more than the
        # file compiles (seconds per test in the sanitizer build).
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    if(ARG_REUSE)
        target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE})
        return()
    endif()
    quillmarten_link_closure(${target} links)
    set(headers
        <algorithm> <chrono> <functional> <memory> <optional> <utility> <variant> <vector>
        <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument>
        <QJsonObject> <QJsonValue> <QList> <QObject> <QPointer> <QSet> <QString> <QStringList>
        <QTemporaryDir> <QUrl> <QVariant>)
    if(Qt6::Network IN_LIST links)
        list(APPEND headers <QNetworkAccessManager> <QNetworkReply>)
    endif()
    if(QCoro6::Core IN_LIST links)
        list(APPEND headers <QCoroTask>)
    endif()
    if(Qt6::Gui IN_LIST links)
        list(APPEND headers <QColor> <QFont> <QImage> <QPixmap>)
    endif()
    if(Qt6::Widgets IN_LIST links)
        list(APPEND headers <QApplication> <QLabel> <QLayout> <QWidget>)
    endif()
    if(Qt6::Test IN_LIST links)
        list(APPEND headers <QSignalSpy> <QTest>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
