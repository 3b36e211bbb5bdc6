# The update list reader is a QtXml SAX handler: the target needs QtCore and QtXml.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Xml)
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/services/updatelist.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/services)
target_link_libraries(${name} PRIVATE Qt5::Core Qt5::Xml)
