#include "vesk/IR/Region.h"

#include "IRDestroyer.h"

namespace vesk {

Region::~Region() {
  if (blocks.empty()) return;
  detail::IRDestroyer destroyer;
  destroyer.addRegionBlocks(*this);
  destroyer.run();
}

bool Region::isAncestor(const Region* other) const {
  for (const Region* region = other; region; region = region->getParentRegion())
    if (region == this) return true;
  return false;
}

unsigned Region::getRegionNumber() const {
  return static_cast<unsigned>(this - &container->getRegion(0));
}

Block* Region::emplaceBlock() {
  auto* block = Block::create(getContext());
  blocks.push_back(block);
  return block;
}

void Region::takeBody(Region& other) {
  if (&other == this) return;
  if (!blocks.empty()) {
    detail::IRDestroyer destroyer;
    destroyer.addRegionBlocks(*this);
    destroyer.run();
  }
  blocks.splice(blocks.end(), other.blocks);
}

void Region::dropAllReferences() {
  for (Block& block : *this) block.dropAllReferences();
}

}  // namespace vesk
