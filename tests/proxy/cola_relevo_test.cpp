#include "proxy/relevo.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumo::proxy {
namespace {

// The relay queue has no lock because both of its sides run on the network thread: a test
// build stops at once when a member is called from any other thread.
TEST(ColaRelevoDeathTest, FueraDelHiloDeRedSeDetiene) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto cola = std::make_shared<ColaRelevo>();
  EXPECT_DEATH(cola->silencio(), "");
  EXPECT_DEATH(cola->poner("datos"), "");
}

}  // namespace
}  // namespace lumo::proxy
