# With TAMBLIN_SANITIZE every target is built with ASan and UBSan; UBSan reports are fatal
# so that a test run fails on the first one.
if(TAMBLIN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# With TAMBLIN_TSAN every target is built with ThreadSanitizer, for the pages that run on
# several threads at once (the tool's jobs, the bridge's page runs); a race ends the
# program with a failing status.
if(TAMBLIN_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# The fuzz build instruments every library too, so that the fuzzer's coverage feedback
# reaches the code under test and not only the small fuzz entry points.
if(TAMBLIN_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
