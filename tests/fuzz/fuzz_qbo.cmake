# The set-up file's reader and writer, and the model records they make.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/import/pds_wrapper.cpp ${PROJECT_SOURCE_DIR}/import/pds_model.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/import)
