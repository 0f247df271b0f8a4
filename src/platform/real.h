#pragma once

namespace vm {

// Every number the program keeps is a single-precision real, counters and
// clock readings included; whole numbers in it are exact, so equality is too.
using Real = float;

}  // namespace vm
