// BenchMain: what the benchmark programs' main functions share.
#pragma once

#include <functional>
#include <optional>

namespace Toveld {

// Runs `run` and returns what it returns; an error it raises is printed to
// standard error as "PROGRAM: message" (a server error with its code) and
// gives 1.
int RunReportingErrors(const char* program, const std::function<int()>& run);

// The process's CPU time so far, every thread's, user and system, in seconds.
double ProcessCpuSeconds();

// The partition count of a command line "PROGRAM A B [--partitions N]":
// 1 without the option, nothing when the line has another form or N is not
// a partition count an index can have.
std::optional<int> PartitionsOfCommandLine(int argc, char** argv);

}  // namespace Toveld
