# One library target per layer folder: varmet_<layer>, built from every .cpp of the folder.
# A layer with no source yet is an INTERFACE library, so targets above can already link it.
# usage: varmet_add_layer(<layer> [QT])  (QT: run moc/rcc on the layer's sources)
function(varmet_add_layer layer)
    cmake_parse_arguments(ARG "QT" "" "" ${ARGN})
    file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
    # A folder named main/ holds an executable's entry point, not library code.
    list(FILTER _sources EXCLUDE REGEX "/main/[^/]*$")
    set(_target varmet_${layer})
    if(_sources)
        add_library(${_target} STATIC ${_sources})
        target_include_directories(${_target} PUBLIC "${CMAKE_SOURCE_DIR}")
        # The layers also go into a loadable module (varmet-cli's commands): position-independent
        # code, without semantic interposition so that calls inside a layer stay as fast as in
        # an executable.
        set_target_properties(${_target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
            target_compile_options(${_target} PRIVATE -fno-semantic-interposition)
        endif()
        if(ARG_QT)
            set_target_properties(${_target} PROPERTIES AUTOMOC ON AUTORCC ON)
        endif()
        set(_scope PUBLIC)
    else()
        add_library(${_target} INTERFACE)
        target_include_directories(${_target} INTERFACE "${CMAKE_SOURCE_DIR}")
        set(_scope INTERFACE)
    endif()
    set(VARMET_LAYER_SCOPE ${_scope} PARENT_SCOPE)
    add_library(varmet::${layer} ALIAS ${_target})
endfunction()

# Links a layer target, choosing PUBLIC or INTERFACE as the layer's kind allows.
# usage: varmet_layer_link(<layer> PUBLIC <libs...> PRIVATE <libs...>)
function(varmet_layer_link layer)
    cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
    set(_target varmet_${layer})
    get_target_property(_type ${_target} TYPE)
    if(_type STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(${_target} INTERFACE ${ARG_PUBLIC} ${ARG_PRIVATE})
    else()
        if(ARG_PUBLIC)
            target_link_libraries(${_target} PUBLIC ${ARG_PUBLIC})
        endif()
        if(ARG_PRIVATE)
            target_link_libraries(${_target} PRIVATE ${ARG_PRIVATE})
        endif()
    endif()
endfunction()

# One GoogleTest executable per layer: test_<layer>, from every .cpp of tests/<layer>.
# usage: varmet_add_layer_tests(<layer> LIBS <libs...> [QT])
function(varmet_add_layer_tests layer)
    cmake_parse_arguments(ARG "QT" "" "LIBS" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*.cpp")
    if(NOT _sources)
        return()
    endif()
    set(_target test_${layer})
    add_executable(${_target} ${_sources})
    set_target_properties(${_target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    target_link_libraries(${_target} PRIVATE ${ARG_LIBS} varmet_testsupport GTest::gtest GTest::gmock)
    # Qt suites choose the offscreen platform in their main() (varmet_testsupport_qt).
    if(ARG_QT)
        set_target_properties(${_target} PROPERTIES AUTOMOC ON)
        target_link_libraries(${_target} PRIVATE Qt6::Test)
    else()
        target_link_libraries(${_target} PRIVATE GTest::gtest_main)
    endif()
    # One variable at most: a list here would be split into separate properties.
    set(_env "")
    if(VARMET_SANITIZE)
        # Process-lifetime allocations of system libraries (Firebird client) are not our leaks.
        set(_env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
    endif()
    # An empty ENVIRONMENT value would swallow the next property name (LABELS).
    set(_props LABELS ${layer})
    if(_env)
        list(PREPEND _props ENVIRONMENT "${_env}")
    endif()
    gtest_discover_tests(${_target}
        DISCOVERY_TIMEOUT 60
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ${_props})
endfunction()
