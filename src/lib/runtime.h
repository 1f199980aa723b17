#pragma once
// The asynchronous runtime: one io_context run by a small pool of worker threads
// (asynchronous commands, and the work a relay does on a body once it has arrived, such
// as decoding it, kept off the network thread). The proxy runs on the network thread.

#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace lumo {

class Runtime {
 public:
  explicit Runtime(unsigned hilos = 0);
  ~Runtime();  // stops and joins; the normal exit path ends the process without it
  boost::asio::io_context& contexto() { return io_; }

 private:
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guarda_;
  std::vector<std::thread> hilos_;
};

}  // namespace lumo
