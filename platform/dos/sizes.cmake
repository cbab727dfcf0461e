# Prints the sizes of a DOS program from its link map: cmake -DMAP=... -DNAME=... -P sizes.cmake
# The memory is what DOS must give the program to start it: the PSP (256
# bytes), the file's load image (all but the 32-byte header, counted in the
# header's whole 512-byte pages, as DOSBox's loader counts it) and the extra
# memory the header asks for (the BSS and the stack), which is also all it
# gets. DOS takes a copy of the environment from the same free memory.
file(READ ${MAP} map)
foreach(symbol __file_size __code_size __data_file_size __bss_size __stack_size __stack_top __extra_paragraphs)
  if(NOT map MATCHES "0x([0-9a-f]+) +${symbol} = ")
    message(FATAL_ERROR "${MAP}: no ${symbol}")
  endif()
  math(EXPR ${symbol} "0x${CMAKE_MATCH_1}")
endforeach()
math(EXPR code_left "65536 - ${__code_size}")
math(EXPR data_left "65536 - ${__stack_top}")
math(EXPR memory "256 + (${__file_size} + 511) / 512 * 512 - 32 + ${__extra_paragraphs} * 16")
message(STATUS "${NAME}: ${__file_size} bytes, ${memory} bytes of memory; "
  "code segment ${__code_size} bytes (${code_left} free); "
  "data segment ${__stack_top} bytes (${data_left} free): "
  "${__data_file_size} of constants and data, ${__bss_size} of BSS, ${__stack_size} of stack")
