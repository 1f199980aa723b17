/*
 * Runs one io_context on a pool of threads; the work guard keeps run() from returning while no
 * task is queued.
 */
#include "lib/runtime.h"

#include <algorithm>

namespace lumo {

Runtime::Runtime(unsigned hilos) : guarda_(boost::asio::make_work_guard(io_)) {
  if (hilos == 0) hilos = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
  for (unsigned i = 0; i < hilos; ++i) hilos_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() {
  guarda_.reset();
  // Tasks still queued are not run; the joins wait for those already running.
  io_.stop();
  for (auto& h : hilos_)
    if (h.joinable()) h.join();
}

}  // namespace lumo
