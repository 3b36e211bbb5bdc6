# The suppressions of tests/lsan.supp compiled in (generated/lsan_suppressions.h), and the object
# library qb_lsan_defaults that gives a program them as LeakSanitizer defaults.
file(READ ${PROJECT_SOURCE_DIR}/tests/lsan.supp QB_LSAN_SUPPRESSIONS)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/lsan.supp)
configure_file(${PROJECT_SOURCE_DIR}/cmake/lsan_suppressions.h.in
  ${PROJECT_BINARY_DIR}/generated/lsan_suppressions.h @ONLY)
add_library(qb_lsan_defaults OBJECT ${PROJECT_SOURCE_DIR}/cmake/lsan_defaults.cpp)
target_include_directories(qb_lsan_defaults PUBLIC ${PROJECT_BINARY_DIR}/generated ${PROJECT_SOURCE_DIR}/cmake)

# qb_with_lsan_defaults(TARGET...): the sanitizer build's leak defaults linked into each program.
function(qb_with_lsan_defaults)
  if(QB_SANITIZE)
    foreach(target ${ARGN})
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:qb_lsan_defaults>)
    endforeach()
  endif()
endfunction()
