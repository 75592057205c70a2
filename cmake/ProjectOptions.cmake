# Warnings and sanitizers for the project's own targets only; library headers
# are included as system headers and stay out of the warning set.
add_library(scandor_options INTERFACE)
target_compile_options(scandor_options INTERFACE -Wall -Wextra -Wshadow)
if(SCANDOR_WERROR)
  target_compile_options(scandor_options INTERFACE -Werror)
endif()
if(SCANDOR_SANITIZE)
  target_compile_options(scandor_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
    # After the build type's own flags, so these win: -O1 is what the
    # sanitizers are made for and, with line tables only, halves the build
    # time of -O2 -g under instrumentation; reports still name file and line.
    -O1 -g1
    # GCC 12 reports false uninitialised reads inside std::function and
    # std::regex once the sanitizers instrument them.
    -Wno-maybe-uninitialized)
  target_link_options(scandor_options INTERFACE -fsanitize=address,undefined)
endif()
