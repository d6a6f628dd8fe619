// The game's component types as the runtime and the scene data see them.
#include <gtest/gtest.h>

#include <set>

#include "app/game.hpp"

namespace {

// A controller's table joins the shared operations with its own: a name given twice would make
// the second unreachable by name.
TEST(ComponentTypes, EachOperationHasOneName) {
  for (const plat::ComponentType* t : game::types().all()) {
    std::set<std::string_view> seen;
    for (const plat::Operation& op : t->ops) {
      EXPECT_TRUE(seen.insert(op.name).second) << t->name << "." << op.name << " is listed twice";
    }
  }
}

}  // namespace
