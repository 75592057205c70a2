# Warnings and sanitizers for the project's own targets only; library headers
# are included as system headers and stay out of the warning set.
add_library(scandor_options INTERFACE)
target_compile_options(scandor_options INTERFACE -Wall -Wextra -Wshadow)
if(SCANDOR_WERROR)
  target_compile_options(scandor_options INTERFACE -Werror)
endif()
# Test code (the targets below tests/, marked SCANDOR_TEST_CODE there) is
# built alike in both builds, at the build type's optimisation with line
# tables only, and never instrumented: the sanitizers watch the programs and
# libraries the tests drive, and instrumenting the tests' own heavy
# translation units nearly tripled their build time.
set(scandor_test_code "$<BOOL:$<TARGET_PROPERTY:SCANDOR_TEST_CODE>>")
target_compile_options(scandor_options INTERFACE "$<${scandor_test_code}:-g1>")
if(SCANDOR_SANITIZE)
  target_compile_options(scandor_options INTERFACE
    "$<$<NOT:${scandor_test_code}>:-fsanitize=address$<COMMA>undefined;-fno-omit-frame-pointer;-fno-sanitize-recover=undefined>"
    # After the build type's own flags, so these win: -O1 is what the
    # sanitizers are made for and, with line tables only, halves the build
    # time of -O2 -g under instrumentation; reports still name file and line.
    "$<$<NOT:${scandor_test_code}>:-O1;-g1>"
    # GCC 12 reports false uninitialised reads inside std::function and
    # std::regex once the sanitizers instrument them.
    -Wno-maybe-uninitialized)
  # Every executable links the runtime, tests too: they hold instrumented code.
  target_link_options(scandor_options INTERFACE -fsanitize=address,undefined)
endif()
