include(GoogleTest)

# qv_add_test(name SOURCES ... LIBS ...): one GoogleTest executable per area,
# sharing the harness main of tests/common.
#
# The harness main sets the tests' environment itself (zone, locale, offscreen
# Qt, a private home): gtest_discover_tests cannot hand a test a list, such as
# several variables, in its properties.
function(qv_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE qv_testmain ${T_LIBS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()
