# qx_add_library(<target> [SHARED] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Sources default to every .cpp/.h directly under the folder's src/ and include/.
function(qx_add_library target)
  cmake_parse_arguments(A "STATIC" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT A_SOURCES)
    # The sources lie in area folders under src/; private headers are included by their path under src/.
    file(GLOB_RECURSE A_SOURCES CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.h)
    # Public headers (under include/qx/...) are listed too, so moc sees those with Q_OBJECT.
    file(GLOB_RECURSE _headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/include/*.h)
    list(APPEND A_SOURCES ${_headers})
  endif()
  if(A_STATIC)
    add_library(${target} STATIC ${A_SOURCES})
  else()
    add_library(${target} SHARED ${A_SOURCES})
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()

# qx_test_build_options(<target>): how a test program is compiled. Tests run briefly and are read
# at the line a failure names: the test files build without optimisation and with line tables only,
# which halves their compile time; the libraries they test keep the build's own options.
function(qx_test_build_options target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-O0 -g1>)
endfunction()

# qx_add_test(<label> [SOURCES ...] LIBS ...)
# One GoogleTest executable per folder, registered with CTest under the folder's label.
# Sources default to every .cpp under the folder's tests/.
function(qx_add_test label)
  if(NOT QX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  endif()
  if(NOT A_SOURCES)
    return()
  endif()
  set(target test_${label})
  string(REPLACE "/" "_" target ${target})
  add_executable(${target} ${A_SOURCES})
  qx_test_build_options(${target})
  target_link_libraries(${target} PRIVATE ${A_LIBS} qx_testing GTest::gtest GTest::gmock)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests AUTOMOC ON
                                             INSTALL_RPATH "$ORIGIN/../dist")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QX_DIST_DIR=${QX_DIST_DIR}" TIMEOUT 300)
endfunction()

# qx_add_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program (built, not run as a test).
function(qx_add_bench name)
  if(NOT QX_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} qx_testing benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench INSTALL_RPATH "$ORIGIN/../dist")
endfunction()

# qx_add_tool(<target> SOURCES ... LIBS ...): a build-time helper program in build/tools.
function(qx_add_tool target)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools INSTALL_RPATH "$ORIGIN/../dist")
endfunction()
