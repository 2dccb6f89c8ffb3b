/*
 * Runs the stored builder to make a node subtree, or throws SetupError when none is set.
 */
#include "platform/core/template.h"

#include "platform/core/node.h"
#include "platform/core/setup_error.h"

namespace eng {

Node& Template::Instantiate(World& world, Node* parent) const {
  if (!builder_) throw SetupError("template" + (name_.empty() ? std::string() : " '" + name_ + "'") + " is not set");
  return builder_(world, parent);
}

}  // namespace eng
