#pragma once
// A scene component that is also the one instance of its type. Instance() takes the component
// found in the scene or, when there is none, makes a hidden object that survives scene changes
// and carries a new one. A second component of the type destroys its own object when created.
#include <cstdlib>
#include <cxxabi.h>
#include <string>
#include <typeinfo>

#include "platform/Engine.h"

std::string DemangledName(const std::type_info& t);

template <typename T>
class ComponentSingleton : public pb::Component {
public:
    static T& Instance() {
        if (!m_Instance) {
            if (T* found = pb::Engine::Get().template FindObjectOfType<T>(true)) {
                m_Instance = found;
            } else {
                pb::GameObject* go = pb::Engine::Get().CreateObject(DemangledName(typeid(T)));
                go->hidden = true;
                go->dontDestroyOnLoad = true;
                go->AddComponent<T>();
            }
        }
        return *m_Instance;
    }
    static bool HasInstance() { return m_Instance != nullptr; }
    // Marks the top-most parent of child to survive scene changes.
    static void DontDestroyChildOnLoad(pb::GameObject* child) {
        if (child) child->transform().root()->gameObject()->dontDestroyOnLoad = true;
    }

protected:
    void InternalCreated() override {
        if (!m_Instance) {
            m_Instance = static_cast<T*>(this);
        } else if (m_Instance != this) {
            engine().Destroy(gameObject());
        }
    }
    void InternalDestroyed() override {
        if (m_Instance == this) m_Instance = nullptr;
    }

private:
    static inline T* m_Instance = nullptr;
};
