# qb_qt_layer(NAME): the static library qb_NAME of a Qt layer, made of every .cpp, .h and .ui
# of the calling folder (an interface library while the folder has no sources yet).
function(qb_qt_layer name)
  set(target qb_${name})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE qb_common)
    return()
  endif()
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  add_library(${target} STATIC ${all})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/include)
  target_link_libraries(${target} PUBLIC qb_engine qb_platform qb_presenter Qt5::Widgets Qt5::Network Qt5::Xml)
  if(NOT name STREQUAL "common")
    target_link_libraries(${target} PUBLIC qb_common)
  endif()
endfunction()
