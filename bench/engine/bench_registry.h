// bench_registry.h — how the engine benchmark files add their cases.
//
//   add("task/who", prepare, run)   `prepare` builds the input outside the timing before
//                                   every run; `run` is timed; best of five is kept
#pragma once

#include <functional>
#include <string>

namespace bench {

void add(const std::string& name, std::function<void()> prepare, std::function<void()> run);
void registerAll();

void registerEngine();
void registerOpenCv();
void registerLeptonica();

}  // namespace bench
