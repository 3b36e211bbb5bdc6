# The number normalisation and the address check are plain C++ of the services layer.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/services/dialingnumber.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/services)
