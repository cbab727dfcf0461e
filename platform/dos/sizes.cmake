# Prints the sizes of a DOS program from its link map: cmake -DMAP=... -DNAME=... -P sizes.cmake
file(READ ${MAP} map)
foreach(symbol __file_size __code_size __data_file_size __bss_size __stack_size __stack_top)
  if(NOT map MATCHES "0x([0-9a-f]+) +${symbol} = ")
    message(FATAL_ERROR "${MAP}: no ${symbol}")
  endif()
  math(EXPR ${symbol} "0x${CMAKE_MATCH_1}")
endforeach()
math(EXPR code_left "65536 - ${__code_size}")
math(EXPR data_left "65536 - ${__stack_top}")
message(STATUS "${NAME}: ${__file_size} bytes; "
  "code segment ${__code_size} bytes (${code_left} free); "
  "data segment ${__stack_top} bytes (${data_left} free): "
  "${__data_file_size} of constants and data, ${__bss_size} of BSS, ${__stack_size} of stack")
