// The level's construction operations: used by level authors through pinflick-levels, never by
// the running game.
#include "engine/core/scene.h"
#include "engine/data/data_error.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "game/playfield/Bomb.h"
#include "game/playfield/Bowling.h"
#include "game/playfield/LevelConfig.h"
#include "game/playfield/ObstacleItem.h"
#include "game/playfield/ObstacleKinds.h"

namespace pinflick {
namespace {

// `name` holds no '/', so Find looks among the direct children only.
engine::GameObject* DirectChild(engine::GameObject& parent, const std::string& name) {
  // A missing child gives null here, which InitGroup takes as the sign to create one.
  engine::Transform* t = parent.transform().Find(name);
  return t ? &t->gameObject() : nullptr;
}

void ResetLocal(engine::Transform& t, const glm::vec3& position) {
  t.SetLocalPosition(position);
  // glm's quaternion constructor takes w first, so this is the identity: no turn at all.
  t.SetLocalRotation(glm::quat(1, 0, 0, 0));
  t.SetLocalScale(glm::vec3(1.0f));
}

// A new instance of `path` under `parent`, in place of `old`: same local pose, then `old` goes.
engine::GameObject* Replace(const std::string& path, engine::Transform& parent, engine::GameObject& old,
                            const std::string& name) {
  // Only the local position, rotation and scale cross over from `old`. Whatever other values the
  // caller wants to keep must be read before this call and set on the returned object.
  engine::GameObject* fresh = engine::Resources::Get().LoadTemplate(path)->Instantiate(&parent);
  fresh->SetName(name);
  engine::Transform& t = fresh->transform();
  t.SetLocalPosition(old.transform().localPosition());
  t.SetLocalRotation(old.transform().localRotation());
  t.SetLocalScale(old.transform().localScale());
  // The old object goes at once, not at the end of the frame, so the caller must not touch it or
  // its components after this.
  engine::DestroyImmediate(&old);
  return fresh;
}

}  // namespace

// Leaves the pins, bombs and obstacles as they are; UpdateLevelData is the one that rebuilds them
// too.
void LevelConfig::InitLevelConfig() { InitGroup(); }

// InitGroup comes first because each of the three updates returns without doing anything while its
// group is unset.
void LevelConfig::UpdateLevelData() {
  InitGroup();
  UpdateBowling();
  UpdateBomb();
  UpdateObstacle();
}

// Works in two steps: it makes sure that the three groups exist, then swaps the ShooterPoint and
// HitZone children for new instances. A group already set is kept with its contents, so the
// operation can be run again on a finished level.
void LevelConfig::InitGroup() {
  engine::GameObject& level = gameObject();
  struct Group {
    engine::Ref<engine::GameObject>* field;
    const char* name;
  };
  for (Group g : {Group{&bowlingAnchor, "BowlingAnchor"}, Group{&obstacleAnchor, "ObstacleAnchor"},
                  Group{&bombAnchor, "BombAnchor"}}) {
    if (*g.field) continue;
    // A group that the level already has under this name is adopted before a new one is made, so
    // its children are not left outside the group.
    engine::GameObject* anchor = DirectChild(level, g.name);
    if (!anchor) {
      anchor = scene().CreateObject(g.name, &level.transform());
      ResetLocal(anchor->transform(), glm::vec3(0.0f));
    }
    *g.field = anchor;
  }

  // Children are collected first and destroyed after the loop, because destroying one inside it
  // would disturb the list that the index is walking.
  std::vector<engine::GameObject*> marked;
  engine::Transform& t = level.transform();
  for (size_t i = 0; i < t.childCount(); ++i) {
    engine::GameObject& child = t.GetChild(i).gameObject();
    if (child.name() == "ShooterPoint") {
      // Read before the old object goes, since the new shooter point is placed here. With no such
      // child, shootPoint keeps the value it had; with several, the last one counts.
      shootPoint = child.transform().localPosition();
      marked.push_back(&child);
    } else if (child.name() == "HitZone") {
      marked.push_back(&child);
    }
  }
  for (engine::GameObject* o : marked) engine::DestroyImmediate(o);

  engine::GameObject* sp = engine::Resources::Get().LoadTemplate(shooterPointTemplate)->Instantiate(&t);
  sp->SetName("ShooterPoint");
  // Only the position is carried over; rotation and scale go back to none and 1.
  ResetLocal(sp->transform(), shootPoint);
  shooterPoint = sp;

  engine::GameObject* zone = engine::Resources::Get().LoadTemplate(hitZoneTemplate)->Instantiate(&t);
  zone->SetName("HitZone");
  // The zone is put at the level's origin, wherever the old one stood.
  ResetLocal(zone->transform(), glm::vec3(0.0f));
}

void LevelConfig::UpdateBowling() {
  if (!bowlingAnchor) return;
  // The pins are listed before the first swap, so the new ones, which are also Bowling components
  // in this group, are not picked up and replaced again.
  std::vector<engine::Ref<Bowling>> pins;
  for (Bowling* b : bowlingAnchor->GetComponentsInChildren<Bowling>(true)) pins.emplace_back(b);
  for (auto& pin : pins) {
    if (pin) Replace(bowlingTemplate, bowlingAnchor->transform(), pin->gameObject(), "Bowling");
  }
}

void LevelConfig::UpdateBomb() {
  if (!bombAnchor) return;
  std::vector<engine::Ref<Bomb>> bombs;
  for (Bomb* b : bombAnchor->GetComponentsInChildren<Bomb>(true)) bombs.emplace_back(b);
  for (auto& bomb : bombs) {
    if (!bomb) continue;
    // Replace copies a local pose, so the new bomb must hang from the same parent to stand where
    // the old one stood.
    engine::Transform* parent = bomb->transform().parent();
    Replace(bombTemplate, *parent, bomb->gameObject(), "Bomb");
  }
}

// Rebuilds each obstacle from the template of its type: the row found for the type gives the path
// and the motion, and the motion decides which tuning values are put back on the new object.
void LevelConfig::UpdateObstacle() {
  if (!obstacleAnchor) return;
  std::vector<engine::Ref<ObstacleItem>> items;
  for (ObstacleItem* o : obstacleAnchor->GetComponentsInChildren<ObstacleItem>(true)) items.emplace_back(o);
  for (auto& item : items) {
    if (!item) continue;
    // The tuning values, before the placeholder goes.
    struct {
      ObstacleType obstacleType;
      float moveSpeed, moveLengthAbs, roateSpeed, moveUpSpeed, moveUpLengthAbs;
    } const old{item->obstacleType, item->moveSpeed,   item->moveLengthAbs,
                item->roateSpeed,   item->moveUpSpeed, item->moveUpLengthAbs};
    const ObstacleKind* kind = FindObstacleKind(old.obstacleType);
    // Thrown before Replace, so this placeholder is still there to be named in the error.
    // Obstacles earlier in the list have been rebuilt by then.
    if (!kind) {
      throw engine::DataError("", item->gameObject().name(), "ObstacleItem.obstacleType",
                              "no obstacle of type " + std::to_string(static_cast<int>(old.obstacleType)));
    }
    // templatePath is a pointer to a member, so the path is read from this level: a MoveWall row
    // gives wallMoveTemplate, by default "Obstacles/Wall_Move".
    const std::string& path = this->*kind->templatePath;
    const std::string name(ObstacleName(kind->type));
    // Taken while the placeholder still exists; Replace destroys it.
    engine::Transform* parent = item->transform().parent();
    engine::GameObject* fresh = Replace(path, *parent, item->gameObject(), name);
    ObstacleItem* made = fresh->GetComponent<ObstacleItem>();
    if (!made) throw engine::DataError("", name, "", "template '" + path + "' has no ObstacleItem");
    switch (kind->motion) {
      case ObstacleMotion::Slide:
        made->moveSpeed = old.moveSpeed;
        made->moveLengthAbs = old.moveLengthAbs;
        break;
      // A turning wall with a roateSpeed of 2 keeps the 2, while its moveSpeed stays as the
      // template has it, since this motion does not read it.
      case ObstacleMotion::Turn:
        made->roateSpeed = old.roateSpeed;
        break;
      case ObstacleMotion::Rise:
        made->moveUpSpeed = old.moveUpSpeed;
        made->moveUpLengthAbs = old.moveUpLengthAbs;
        break;
      case ObstacleMotion::None:
        break;
    }
  }
}

}  // namespace pinflick
