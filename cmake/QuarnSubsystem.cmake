# One static library per subsystem folder under src/: every .cpp in the
# folder belongs to it. Subsystem libraries above the foundation may depend
# on each other in cycles (static libraries; CMake repeats them on the link
# line); the foundation depends only on what lies below it.
function(quarn_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER _sources EXCLUDE REGEX ".*/main\\.cpp$")
  if(NOT _sources)
    # A folder whose units all live in sub-libraries so far: it only
    # forwards its dependencies.
    add_library(quarn_${name} INTERFACE)
    target_link_libraries(quarn_${name} INTERFACE quarn_config)
    foreach(dep IN LISTS ARG_DEPENDS)
      target_link_libraries(quarn_${name} INTERFACE quarn_${dep})
    endforeach()
    return()
  endif()
  add_library(quarn_${name} STATIC ${_sources})
  target_link_libraries(quarn_${name} PUBLIC quarn_config)
  # The subsystem libraries call each other in cycles; repeat the cycle on
  # the link line often enough for every reference to resolve.
  set_property(TARGET quarn_${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 6)
  foreach(dep IN LISTS ARG_DEPENDS)
    target_link_libraries(quarn_${name} PUBLIC quarn_${dep})
  endforeach()
endfunction()

# One GoogleTest binary per subsystem folder under tests/.
function(quarn_unit_tests name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(test_${name} ${_sources})
  target_link_libraries(test_${name} PRIVATE quarn_${name} GTest::gtest_main GTest::gmock)
  foreach(dep IN LISTS ARG_DEPENDS)
    target_link_libraries(test_${name} PRIVATE quarn_${dep})
  endforeach()
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(test_${name} PRIVATE
    QUARN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUARN_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  # Each build has its scratch folder for the tests' files: the test names
  # are the same in every build and checkout, and two runs at once on one
  # machine (the one-process and the MPI build, two checkouts) would clear
  # each other's files in a shared /tmp.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-scratch)
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit
    ENVIRONMENT "TEST_TMPDIR=${CMAKE_BINARY_DIR}/test-scratch/")
endfunction()
