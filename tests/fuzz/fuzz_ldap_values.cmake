# The display rules of LDAP values.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/import/ldap_values.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/import)
