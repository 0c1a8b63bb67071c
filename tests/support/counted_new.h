// Every operator new of a test program that links counted_new.cpp, counted: a test of code that
// must not allocate in steady state reads the count before and after.
#pragma once

long CountedAllocations();
