# dorvane_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#                  [RESOURCE_LOCK <resources...>])
# Builds one GoogleTest executable and registers its cases with CTest.
# RESOURCE_LOCK keeps its cases from running beside other tests that lock the
# same resource.
# Label "concurrency" puts a test into the ThreadSanitizer run of CI;
# label "slow" keeps it out of the AddressSanitizer run.
function(dorvane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;RESOURCE_LOCK" ${ARGN})
  # Sanitizer builds compile only the tests they run.
  if(DORVANE_SANITIZE MATCHES "thread" AND NOT "concurrency" IN_LIST T_LABELS)
    return()
  endif()
  if(DORVANE_SANITIZE MATCHES "address" AND "slow" IN_LIST T_LABELS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE DORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}" RESOURCE_LOCK "${T_RESOURCE_LOCK}"
    DISCOVERY_TIMEOUT 60)
endfunction()
