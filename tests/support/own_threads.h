#pragma once
// The threads of this process found by the name they give themselves, for
// the figures and checks that concern one thread (the audio thread).
#include <string>
#include <vector>

// The /proc/self/task/<tid> folder of each thread named `name`.
std::vector<std::string> ThreadsNamed(const std::string& name);
