# The profile list's byte layout.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/import/ldap_profile.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/import)
