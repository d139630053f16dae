# The engine-free rule files linked by both the core and the server. They live in game/ and economy/
# but compile without the engine; list them here so the core's glob leaves them to glyph_rules.
set(GLYPH_RULES_SOURCES "")
foreach(f economy/RoomCatalog.cpp game/BoardRules.cpp)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${f})
    list(APPEND GLYPH_RULES_SOURCES ${PROJECT_SOURCE_DIR}/${f})
  endif()
endforeach()
