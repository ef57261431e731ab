# Checks every target of this project is built with (linked in through link_libraries).
option(QUARNEL_WARNINGS_AS_ERRORS "Fail the build on any compiler warning" OFF)
set(QUARNEL_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined or thread), empty for none")

add_library(quarnel_warnings INTERFACE)
target_compile_options(quarnel_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
if(QUARNEL_WARNINGS_AS_ERRORS)
  target_compile_options(quarnel_warnings INTERFACE -Werror)
endif()

if(QUARNEL_SANITIZE)
  add_compile_options(-fsanitize=${QUARNEL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${QUARNEL_SANITIZE})
  # Sanitized code runs several times slower: the tests' time limits grow with it.
  add_compile_definitions(QUARNEL_TEST_TIME_SCALE=10)
endif()
