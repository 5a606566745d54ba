#pragma once
// A passive companion on the player vehicles: it keeps its own rigid body at hand and the
// vehicle's effect objects, which the scene sets and nothing in the game drives.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class RigidBody;
}

class Player_Car_Collider : public eng::Component {
 public:
  eng::Ref<eng::Object> VfxCheck;
  eng::Ref<eng::Object> VfxPark;
  eng::Ref<eng::Object> VfxDrift;

  eng::RigidBody* rigid_body() const { return thisRigid.get(); }

  void on_start() override;

 private:
  eng::Ref<eng::RigidBody> thisRigid;
};
