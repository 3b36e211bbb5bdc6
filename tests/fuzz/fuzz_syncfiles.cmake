# The result is checked with the tests' own reader of the database format.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/refformat.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
