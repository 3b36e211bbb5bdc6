# The decipher of the stored phone password is plain C++ of the services layer.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/services/phonecipher.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/services)
