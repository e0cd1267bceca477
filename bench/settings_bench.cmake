# The settings store on a normal and a 200 MB file, beside cat and dd.
add_executable(settings_bench settings_bench.cpp)
target_link_libraries(settings_bench PRIVATE platform_system test_kit)
