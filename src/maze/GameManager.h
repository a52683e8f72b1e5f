#pragma once
// The second state manager: only the camera follower reads it; the game's flow never calls it.
#include <functional>
#include <vector>

#include "platform/Object.h"

namespace pb::maze {

enum class GameState : int32_t { Prepare = 0, Playing = 1, Paused = 2, PreGameOver = 3, GameOver = 4, Win = 5 };

class GameManager : public Component {
public:
    static inline GameManager* Instance = nullptr;

    int targetFrameRate = 30;
    GameState gameState = GameState::Prepare;
    int gamesPlayed = 0;
    // Listeners of a change of the selected character (the camera follower re-measures).
    std::vector<std::pair<int, std::function<void()>>> characterChanged;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void SetState(GameState s) { gameState = s; }
    // The player died: game over, one more game counted.
    void PlayerDied();
    void CharacterChanged();
    int AddCharacterListener(std::function<void()> fn);
    void RemoveCharacterListener(int id);

private:
    int nextListener_ = 1;
};

}  // namespace pb::maze
