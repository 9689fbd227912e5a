include(GoogleTest)

# seconds, a test's time limit in the plain test tree, as this tree's limit:
# the sanitizers run every test several times slower.
function(qv_test_timeout seconds out)
  if(QV_SANITIZE)
    math(EXPR seconds "${seconds} * 2")
  endif()
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

# Qt WebEngine deletes some of its own objects as a type of another size than
# it made them, which AddressSanitizer stops at. In a QV_SANITIZE tree the
# tests that open the engine leave that one check off; every other test keeps it.
set(QV_WEBENGINE_TEST_PROPERTIES "")
if(QV_SANITIZE)
  set(QV_WEBENGINE_TEST_PROPERTIES ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")
endif()

# qv_add_test(name SOURCES ... LIBS ... [WEBENGINE filter]): one GoogleTest
# executable per area, sharing the harness main of tests/common. WEBENGINE
# names its tests that open the web engine, as a GoogleTest filter.
#
# The harness main sets the tests' environment itself (zone, locale, offscreen
# Qt, a private home): gtest_discover_tests cannot hand a test a list, such as
# several variables, in its properties.
function(qv_add_test name)
  cmake_parse_arguments(T "" "WEBENGINE" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE qv_testmain ${T_LIBS} GTest::gtest GTest::gmock)
  set(discover DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60)
  qv_test_timeout(300 timeout)
  if(T_WEBENGINE AND QV_SANITIZE)
    gtest_discover_tests(${name} ${discover} TEST_FILTER "-${T_WEBENGINE}" PROPERTIES TIMEOUT ${timeout})
    gtest_discover_tests(${name} ${discover} TEST_FILTER "${T_WEBENGINE}"
      PROPERTIES TIMEOUT ${timeout} ${QV_WEBENGINE_TEST_PROPERTIES})
  else()
    gtest_discover_tests(${name} ${discover} PROPERTIES TIMEOUT ${timeout})
  endif()
endfunction()
