# Helpers shared by the folders' CMakeLists.

# tovi_library(name folder-glob-root ...) : one static library per folder, every .cpp in it.
function(tovi_library name)
    file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# tovi_test(name SOURCES ... LIBS ...) : one gtest program; each test case becomes a ctest test,
# discovered when ctest runs, so that ctest -j spreads the cases over the cores.
# RESOURCE_LOCK name: cases of programs that share the name never run at the same time.
# RUN_SERIAL: each case runs with no other test beside it (timing tests against the real clock).
function(tovi_test name)
    cmake_parse_arguments(T "QT;RUN_SERIAL" "RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Threads::Threads)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    # A sanitizer build runs several times slower (the tests' own waits grow likewise, see
    # tests/support/WaitBounds.h); so may a case before it is taken for hung.
    if(TOVI_SANITIZE)
        set(_props TIMEOUT 900)
    else()
        set(_props TIMEOUT 300)
    endif()
    if(T_QT)
        # One value only: test discovery passes the properties on as a flat list, so a list
        # value would swallow the properties after it. TApplication sets QT_NO_GLIB itself.
        list(APPEND _props ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    endif()
    if(T_RUN_SERIAL)
        list(APPEND _props RUN_SERIAL TRUE)
    endif()
    if(T_RESOURCE_LOCK)
        list(APPEND _props RESOURCE_LOCK ${T_RESOURCE_LOCK})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${_props})
endfunction()
