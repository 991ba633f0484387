# The shell: start-up, settings, view and dispatch, page framework, main frame, UI bridge,
# HTTP server. Everything but main.cpp is the library, so tests link the same code.
file(GLOB PHONARIA_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
list(REMOVE_ITEM PHONARIA_SHELL_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)

find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

phonaria_library(phonaria_shell SOURCES ${PHONARIA_SHELL_SOURCES}
  LIBS phonaria_formats phonaria_kit phonaria_util phonaria_http phonaria_settings phonaria_sim phonaria_phone
       PkgConfig::CPPHTTPLIB nlohmann_json::nlohmann_json Threads::Threads)

# The program: the shell with the page table (pages/CMakeLists.txt links it in).
add_executable(phonaria ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_compile_options(phonaria PRIVATE ${PHONARIA_WARNINGS})
target_link_libraries(phonaria PRIVATE phonaria_shell)
