# The hardening Debian builds its packages with, for the release build: what
# `DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags` gives on Debian 12, without
# its -g -O2 (the build type chooses those). Set here rather than read from
# dpkg-buildflags so that a build without dpkg-dev gets the same program.
# Not for the sanitizer and fuzzing builds: fortified string functions hide accesses
# from AddressSanitizer.
option(MD5TEXT_HARDENING "Build the release with Debian's hardening flags" ON)

# The flags are those of GCC and Clang for ELF systems.
if(MD5TEXT_HARDENING AND UNIX AND NOT APPLE)
  set(release $<CONFIG:Release>)
  # format: printf-style formats checked at compile time.
  # fortify: bounds-checked libc string and memory functions (needs optimisation).
  # stackprotector: a canary in every function with an array or an address taken.
  add_compile_options($<${release}:-Wformat> $<${release}:-Werror=format-security>
                      $<${release}:-fstack-protector-strong>)
  add_compile_definitions($<${release}:_FORTIFY_SOURCE=2>)
  # relro, bindnow: the relocation tables and the whole GOT read-only after start-up.
  add_link_options($<${release}:LINKER:-z,relro> $<${release}:LINKER:-z,now>)
  # pie: the program loads at a random address. Debian's compilers build
  # position-independent executables by default, which dpkg-buildflags relies on too;
  # forcing it here would turn static libraries' code into -fPIC, which keeps GCC from
  # inlining the engine's public functions into each other.
  unset(release)
endif()
