/*
 * Keeps the newest manager in a static pointer, holds a simple game state and calls numbered
 * listeners when the selected character changes.
 */
#include "maze/GameManager.h"

#include <algorithm>

#include "platform/Engine.h"

namespace pb::maze {

void GameManager::Awake() {
    // A newer manager replaces an older one at once.
    if (Instance && Instance != this && engine().IsAlive(Instance->gameObject()))
        engine().DestroyImmediate(Instance->gameObject());
    // Set after the old object is destroyed, because the old manager's OnDestroy clears the
    // pointer.
    Instance = this;
}

void GameManager::Start() {
    engine().time().targetFrameRate = targetFrameRate;
    gameState = GameState::Prepare;
}

void GameManager::OnDestroy() {
    // A manager that has already been replaced must not clear the pointer to its successor.
    if (Instance == this) Instance = nullptr;
}

void GameManager::PlayerDied() {
    gameState = GameState::GameOver;
    ++gamesPlayed;
}

void GameManager::CharacterChanged() {
    // Runs over a copy, since a listener may add or remove listeners and so invalidate the
    // iterators. One removed during the round is still called in it.
    auto copy = characterChanged;
    for (auto& [id, fn] : copy)
        if (fn) fn();
}

// Returns the number to pass to RemoveCharacterListener. Numbers count up from 1 and are not
// reused.
int GameManager::AddCharacterListener(std::function<void()> fn) {
    characterChanged.emplace_back(nextListener_, std::move(fn));
    return nextListener_++;
}

void GameManager::RemoveCharacterListener(int id) {
    characterChanged.erase(
        std::remove_if(characterChanged.begin(), characterChanged.end(), [id](auto& p) { return p.first == id; }),
        characterChanged.end());
}

}  // namespace pb::maze
