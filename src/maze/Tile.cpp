#include "maze/Tile.h"

#include "maze/LevelsManager.h"
#include "maze/Look.h"
#include "maze/MazeMotion.h"
#include "platform/Particles.h"

namespace pb::maze {

namespace {
GameObject* Overlay(const GameObject* tile) {
    const Transform& t = tile->transform();
    return t.childCount() > 1 ? t.children()[1]->gameObject() : nullptr;
}
}  // namespace

std::string Tile::SpriteFor(bool up, bool down, bool left, bool right) {
    std::string name;
    if (up) name += "up_";
    if (down) name += "down_";
    if (left) name += "left_";
    if (right) name += "right_";
    return name.empty() ? "Materias/TilePics/darty_mat" : "Materias/TilePics/" + name + "mat";
}

void Tile::SetMaterial(const std::string& m) {
    if (auto* look = gameObject()->GetComponent<Look>()) look->material = m;
}

void Tile::Start() {
    if (GameObject* o = Overlay(gameObject()); o && !isDone) o->SetActive(true);
    SetMaterial(clean_mat);
}

void Tile::OnTriggerEnter(Collider* other) {
    if (isDone) return;
    // Only the robot and furniture paint; red envelopes, dirt and cats do not.
    if (other->gameObject()->CompareTag("Player")) {
        Paint();
        // Drawn only: a splash of paint and the tile's pop.
        auto& fx = pb::fx::Effects();
        fx.Start(pb::fx::presets::PaintSplash(), transform().TransformPoint({0, 0.5f, 0}));
        fx.Note("tile_paint", gameObject()->id(), 0.15f);
    } else if (other->gameObject()->CompareTag("Obstacle")) {
        Paint();
    }
}

void Tile::Paint() {
    isDone = true;
    if (GameObject* o = Overlay(gameObject())) {
        motion::ScaleTo(o, {0.05f, 0.05f, 0.05f}, 0.1f, [o] { o->SetActive(false); });
    }
    isClean = true;
    if (LevelsManager::instance) {
        LevelsManager::instance->SubtractRemainingTiles();
        // Painting by contact (furniture, the start tile) happens after the build's refresh:
        // the neighbours' borders follow it too.
        LevelsManager::instance->CheckMat();
    }
}

void Tile::CheckMateral() {
    LevelsManager* lm = LevelsManager::instance;
    if (!lm) return;
    row = lm->width;
    colums = lm->height;
    SetMaterial((x + y) % 2 != 0 ? clean_mat : clean1_mat);
    auto bordered = [&](int nx, int ny) {
        if (nx < 0 || ny < 0 || nx >= row || ny >= colums) return true;
        const Tile* n = lm->TileAt(nx, ny);
        return n == nullptr || n->isClean;
    };
    isUP = bordered(x, y + 1);
    isDown = bordered(x, y - 1);
    isleft = bordered(x - 1, y);
    isright = bordered(x + 1, y);
    // Built afresh each time, so a second refresh does not pile up side names.
    materalName.clear();
    if (isUP) materalName += "up_";
    if (isDown) materalName += "down_";
    if (isleft) materalName += "left_";
    if (isright) materalName += "right_";
    std::string path = SpriteFor(isUP, isDown, isleft, isright);
    if (GameObject* o = Overlay(gameObject())) {
        if (auto* look = o->GetComponent<Look>(); look && look->sprite.path != path)
            look->sprite = Resources::LoadSprite(path);
    }
}

}  // namespace pb::maze
