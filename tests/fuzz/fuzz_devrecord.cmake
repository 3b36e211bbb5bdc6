# The record-name parsing, the pairing check and the identifier codec live in the device layer.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/device/devrecord.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/device)
