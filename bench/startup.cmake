# Start-up to tray-ready against a bare Qt tray program, and the quick window's activation
# refresh. Figures for people to read; nothing here is asserted or run by CTest.
find_package(benchmark REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Widgets)

# The floor: a Qt program that shows a tray icon and ends.
add_executable(bare_tray ${CMAKE_CURRENT_LIST_DIR}/bare_tray.cpp)
target_link_libraries(bare_tray PRIVATE Qt6::Widgets zelvanta_warnings)

# The Zelvanta side of a start-up: the program's start-up, ended at the first event-loop turn.
add_executable(bench_startup_child ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp)
target_compile_definitions(bench_startup_child PRIVATE ZELVANTA_STARTUP_CHILD)
target_link_libraries(bench_startup_child PRIVATE zelvanta_app zelvanta_warnings)

add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp)
target_link_libraries(bench_startup PRIVATE palmcntl benchmark::benchmark zelvanta_warnings)
target_compile_definitions(bench_startup PRIVATE
  BENCH_BARE_TRAY="$<TARGET_FILE:bare_tray>"
  BENCH_STARTUP_CHILD="$<TARGET_FILE:bench_startup_child>")
add_dependencies(bench_startup bare_tray bench_startup_child)

# The recording double comes with the tests; without them, build its source here.
add_executable(bench_refresh ${CMAKE_CURRENT_LIST_DIR}/bench_refresh.cpp)
if(TARGET test_support)
  target_link_libraries(bench_refresh PRIVATE test_support)
else()
  target_sources(bench_refresh PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/recording_library.cpp)
  target_include_directories(bench_refresh PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
endif()
target_link_libraries(bench_refresh PRIVATE quick palmcntl resources benchmark::benchmark
  zelvanta_warnings)
