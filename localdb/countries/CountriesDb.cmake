# countries.db: built at build time from the committed country table
# (countries.csv, derived once by derive_countries.py) and served from the
# resources as ":/res/countries.db". Included by res/CMakeLists.txt, so the
# generated file lives in the resource target's binary folder.
add_executable(qv_make_countries_db ${CMAKE_CURRENT_LIST_DIR}/MakeCountriesDb.cpp)
target_link_libraries(qv_make_countries_db PRIVATE SQLite::SQLite3)

set(QV_COUNTRIES_DB ${CMAKE_CURRENT_BINARY_DIR}/countries.db)
add_custom_command(OUTPUT ${QV_COUNTRIES_DB}
  COMMAND qv_make_countries_db ${CMAKE_CURRENT_LIST_DIR}/countries.csv ${QV_COUNTRIES_DB}
  DEPENDS qv_make_countries_db ${CMAKE_CURRENT_LIST_DIR}/countries.csv
  COMMENT "Building countries.db"
  VERBATIM)
set_source_files_properties(${QV_COUNTRIES_DB} PROPERTIES GENERATED TRUE QT_RESOURCE_ALIAS res/countries.db)
qt_add_resources(qv_resources "qv_countries" PREFIX "/" FILES ${QV_COUNTRIES_DB})
