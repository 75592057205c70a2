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
    # GCC 12 reports false uninitialised reads inside std::function and
    # std::regex once the sanitizers instrument them.
    -Wno-maybe-uninitialized)
  target_link_options(scandor_options INTERFACE -fsanitize=address,undefined)
endif()
