/* Empty on purpose. The DOS target compiles with g++ -m16 against the host's
   libstdc++ headers, which reach glibc's <features.h> and from there this
   file of the 32-bit glibc development package. The DOS target uses none of
   glibc, only the freestanding headers, so an empty stubs file is all that
   the include chain needs. */
