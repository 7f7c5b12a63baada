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
  qx_discover_tests(${target} ${label})
endfunction()

# The longest tests, each with the seconds it took in a run of the whole suite: CTest starts the
# tests of highest cost first, and a fresh build folder has no costs of its own yet (CTest keeps
# them in Testing/Temporary/CTestCostData.txt after each run, and those rule from then on), so that
# a first run would start the longest last and end waiting for them. Remade from a run's costs
# with scripts/test-costs.
set(QX_TEST_COSTS ${CMAKE_SOURCE_DIR}/testing/test-costs.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QX_TEST_COSTS})

# What every test of the project carries: the offscreen platform and the program folder it reads,
# and a time limit after which CTest stops a test that hangs.
set(QX_TEST_TIMEOUT 300)

function(qx_test_environment out)
  set(${out} "QT_QPA_PLATFORM=offscreen;QX_DIST_DIR=${QX_DIST_DIR}" PARENT_SCOPE)
endfunction()

# qx_test_defaults(<test>...): the environment, time limit and cost of tests added one by one.
function(qx_test_defaults)
  qx_test_environment(env)
  set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${QX_TEST_TIMEOUT})
  file(STRINGS ${QX_TEST_COSTS} costs REGEX "^[^# ]+ +[0-9.]+$")
  foreach(cost IN LISTS costs)
    string(REGEX MATCH "^([^ ]+) +([0-9.]+)$" cost "${cost}")
    if(CMAKE_MATCH_1 IN_LIST ARGN)
      set_tests_properties(${CMAKE_MATCH_1} PROPERTIES COST ${CMAKE_MATCH_2})
    endif()
  endforeach()
endfunction()

# qx_discover_tests(<target> <label>): registers the GoogleTest cases of <target> under <label>,
# with the environment and time limit of qx_test_defaults, each entry named `<label>.` and its
# cases (a label is one program's: names stay unique across programs, and qx_discover_tests
# refuses a label given twice). Right after the
# program links, cmake/qx_test_entries.py lists its cases and writes its CTest entries: the small
# cases of a suite run a few to a process, since a process's start costs more than most cases;
# a case testing/test-costs.txt names keeps an entry of its own (that script says how). Every
# entry runs its program through qx_test_runner (testing/runner), which names the cases of the
# entry that did not run when the program ends before its cases do. The
# entries are written within the build's parallel steps: written before the tests instead, the
# first CTest of a fresh build folder would start every program in turn.
# A value-parameterised case is named by its suite's name generator, never by the printed value:
# a value GoogleTest cannot print is shown as its raw bytes, pointers among them, which change
# with every build, and CTest keeps a test's cost (by which it starts the longest first) under
# its name.
function(qx_discover_tests target label)
  get_property(labels GLOBAL PROPERTY QX_TEST_LABELS)
  if(label IN_LIST labels OR NOT label MATCHES "^[A-Za-z0-9_]+$")
    message(FATAL_ERROR "qx_discover_tests: the label '${label}' of ${target} is given twice or is no plain word")
  endif()
  set_property(GLOBAL APPEND PROPERTY QX_TEST_LABELS ${label})
  qx_test_environment(env)
  set(env_args)
  foreach(entry IN LISTS env)
    list(APPEND env_args --env ${entry})
  endforeach()
  set(entries ${CMAKE_CURRENT_BINARY_DIR}/${target}_entries.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND python3 ${CMAKE_SOURCE_DIR}/cmake/qx_test_entries.py --program $<TARGET_FILE:${target}>
            --runner $<TARGET_FILE:qx_test_runner> --out ${entries} --label ${label} ${env_args}
            --timeout ${QX_TEST_TIMEOUT} --costs ${QX_TEST_COSTS} --workdir ${CMAKE_CURRENT_BINARY_DIR}
    BYPRODUCTS ${entries}
    VERBATIM)
  add_dependencies(${target} qx_test_runner)
  # The entries are written again when the script or the costs change.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/qx_test_entries.py ${QX_TEST_COSTS})
  # A program not built yet has no entries: CTest then lists one that fails and says so.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${script}
    "if(EXISTS \"${entries}\")\n"
    "  include(\"${entries}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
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
  set_property(GLOBAL APPEND PROPERTY QX_BY_HAND ${name})
endfunction()

# qx_add_tool(<target> [BY_HAND] SOURCES ... LIBS ...): a helper program in build/tools. BY_HAND
# marks a program a person starts (pictures, the random run), which no test and no other build
# step runs: the tests' build (qx_tests) leaves it out.
function(qx_add_tool target)
  cmake_parse_arguments(A "BY_HAND" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools INSTALL_RPATH "$ORIGIN/../dist")
  if(A_BY_HAND)
    set_property(GLOBAL APPEND PROPERTY QX_BY_HAND ${target})
  endif()
endfunction()

# qx_add_tests_target(): the target qx_tests, everything the tests need: every target the whole
# build makes but the benchmarks and the programs started by hand (QX_BY_HAND), which no test
# runs. scripts/test builds it; scripts/build builds everything.
function(qx_add_tests_target)
  get_property(by_hand GLOBAL PROPERTY QX_BY_HAND)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(needed)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(excluded ${t} EXCLUDE_FROM_ALL)
      get_target_property(type ${t} TYPE)
      if(NOT excluded AND NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT t IN_LIST by_hand)
        list(APPEND needed ${t})
      endif()
    endforeach()
  endwhile()
  add_custom_target(qx_tests)
  add_dependencies(qx_tests ${needed})
endfunction()
