# The shell: start-up, settings, view and dispatch, page framework, main frame, UI bridge,
# HTTP server. Everything but main.cpp is the library, so tests link the same code.
file(GLOB PHONARIA_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
list(REMOVE_ITEM PHONARIA_SHELL_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/page_registry.cpp)

find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

set(PHONARIA_SHELL_LIBS phonaria_formats PkgConfig::CPPHTTPLIB nlohmann_json::nlohmann_json Threads::Threads)
foreach(optional phonaria_kit phonaria_util)
  if(TARGET ${optional})
    list(APPEND PHONARIA_SHELL_LIBS ${optional})
  endif()
endforeach()
if(TARGET phonaria_sim)
  list(APPEND PHONARIA_SHELL_LIBS phonaria_sim)
endif()
if(TARGET phonaria_phone)
  list(APPEND PHONARIA_SHELL_LIBS phonaria_phone)
endif()

phonaria_library(phonaria_shell SOURCES ${PHONARIA_SHELL_SOURCES} LIBS ${PHONARIA_SHELL_LIBS})
# Where the shell page (web/) and page resources (res/) live when not installed.
target_compile_definitions(phonaria_shell PRIVATE PHONARIA_DATA_DIR="${PROJECT_SOURCE_DIR}")
if(TARGET phonaria_sim)
  target_compile_definitions(phonaria_shell PRIVATE PHONARIA_HAVE_SIM=1)
endif()
if(TARGET phonaria_phone)
  target_compile_definitions(phonaria_shell PRIVATE PHONARIA_HAVE_PHONE=1)
endif()

add_executable(phonaria ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp ${CMAKE_CURRENT_SOURCE_DIR}/page_registry.cpp)
target_compile_options(phonaria PRIVATE ${PHONARIA_WARNINGS})
# Page libraries register in app/page_registry.cpp; add each to this link line.
target_link_libraries(phonaria PRIVATE phonaria_shell)
