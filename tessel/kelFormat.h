// kelFormat.h -- text of one element value for scripts: integer codes (3, 4, 8, 16) as integers,
// float (5) in the shortest form that reads back as the same float, double (6) likewise as a
// double.  The buffer needs KEL_NUMBER_SPACE bytes.
#pragma once

constexpr int KEL_NUMBER_SPACE = 40;

void kelFormatNumber(char* buf, double v, int code);
