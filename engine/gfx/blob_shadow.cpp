/*
 * Adds the patch's look to the key; a hidden patch adds only its hidden state.
 */
#include "engine/gfx/blob_shadow.h"

#include "engine/core/hash.h"

namespace eng {

bool BlobShadow::add_look(Hash64& key) const {
  key.add(shown);
  if (shown) key.add(centre), key.add(yaw), key.add(size), key.add(opacity);
  return true;
}

}  // namespace eng
