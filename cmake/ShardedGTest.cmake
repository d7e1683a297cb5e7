# Registers a GoogleTest executable's cases with CTest in shards of a few cases each.
#
# A sanitized test process spends about a second starting and checking for leaks at its end, far more than most
# cases take, so one process per case made process starts most of the suite's time. The cases are listed when
# ctest runs (after the build, so a new case needs no new configure), and GoogleTest's own sharding deals them out
# in turn: the slow cases of one suite land in different shards and still run side by side. Run a single case with
# the executable's --gtest_filter.
#
#   tovarel_add_gtest_shards(TARGET CASES_PER_SHARD n COST c TIMEOUT s ENVIRONMENT var=value...)
function(tovarel_add_gtest_shards target)
    cmake_parse_arguments(arg "" "CASES_PER_SHARD;COST;TIMEOUT" "ENVIRONMENT" ${ARGN})
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_shards_include.cmake")
    set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_shards.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT "\
set(exe [==[$<TARGET_FILE:${target}>]==])
set(tests_file [==[${tests_file}]==])
set(name [==[${target}]==])
if(NOT EXISTS \"\${exe}\")
    add_test(\"\${name}_NOT_BUILT\" \"\${name}_NOT_BUILT\")
    return()
endif()
if(NOT EXISTS \"\${tests_file}\" OR NOT \"\${tests_file}\" IS_NEWER_THAN \"\${exe}\"
   OR NOT \"\${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    execute_process(COMMAND [==[${CMAKE_COMMAND}]==] -E env QT_QPA_PLATFORM=offscreen \"\${exe}\" --gtest_list_tests
        WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
        OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
    if(NOT result EQUAL 0)
        # A test that fails with the listing's own output, so the run says why.
        file(WRITE \"\${tests_file}\" \"add_test([==[\${name}_NOT_LISTED]==] [==[\${exe}]==] --gtest_list_tests)\\n\")
    else()
        string(REPLACE \";\" \"\" listing \"\${listing}\")
        string(REGEX MATCHALL \"\\n  [^ \\n][^\\n]*\" cases \"\\n\${listing}\")
        list(LENGTH cases count)
        math(EXPR shards \"(\${count} + ${arg_CASES_PER_SHARD} - 1) / ${arg_CASES_PER_SHARD}\")
        set(content \"\")
        foreach(index RANGE 1 \${shards})
            if(index GREATER shards)
                break()
            endif()
            math(EXPR shard \"\${index} - 1\")
            set(test \"\${name}:\${index}/\${shards}\")
            string(APPEND content \"add_test([==[\${test}]==] [==[\${exe}]==])\\n\"
                \"set_tests_properties([==[\${test}]==] PROPERTIES WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]\"
                \" TIMEOUT ${arg_TIMEOUT} COST ${arg_COST}\"
                \" ENVIRONMENT [==[${arg_ENVIRONMENT};GTEST_TOTAL_SHARDS=\${shards};GTEST_SHARD_INDEX=\${shard}]==])\\n\")
        endforeach()
        file(WRITE \"\${tests_file}\" \"\${content}\")
    endif()
endif()
include(\"\${tests_file}\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
