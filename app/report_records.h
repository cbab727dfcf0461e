// The records of the report: the format of each formatted print, named
// H1 to H29 for the header and B1, B2 for a planet's block. The report
// writes them (app/report.cpp); whoever reads a report apart takes them from
// here too (the program fuzzer). Code page 866, converted at compile time.
#pragma once

#include "platform/cp866.h"

// clang-format off
// H1: 30 spaces and the maker line
inline constexpr auto record_h1 = cp866<33>("\n                              %s");
// H2 to H18: the other title lines
inline constexpr auto record_title = cp866<3>("\n%s");
// H19 to H25: the names and their planets
inline constexpr auto record_h19 = cp866<58>("\n         И м я                            ┌─────────────┐");
inline constexpr auto record_h20 = cp866<26>("\n       %-34s │ %-11s ├──┐");
inline constexpr auto record_h21 = cp866<78>("\n         О т ч е с т в о                  ├─────────────┤  │  ┌─────────────┐");
inline constexpr auto record_h22 = cp866<37>("\n       %-34s │ %-11s ├──┼──┤ %-11s │");
inline constexpr auto record_h23 = cp866<78>("\n         Ф а м и л и я                    ├─────────────┤  │  └─────────────┘");
inline constexpr auto record_h24 = cp866<26>("\n       %-34s │ %-11s ├──┘");
inline constexpr auto record_h25 = cp866<58>("\n         В p е м я    p о ж д е н и я     └─────────────┘");
// H26: the birth date and hour
inline constexpr auto record_h26 = cp866<48>("\n День %2d    Месяц %2d     Год %4d      Час %2d");
// H27 to H29: the birth-time planet
inline constexpr auto record_h27 = cp866<76>("\n       │          │           │             │               ┌─────────────┐");
inline constexpr auto record_h28 = cp866<70>("\n       └──────────┴───────────┴─────────────┴───────────────┤ %-11s │");
inline constexpr auto record_h29 = cp866<76>("\n                                                            └─────────────┘");
// B1: the heading of the block
inline constexpr auto record_b1 = cp866<10>("\n\n     %s\n");
// B2: one line of the planet's text
inline constexpr auto record_b2 = cp866<8>("     %s\n");
// clang-format on
